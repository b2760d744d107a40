#include "platform/QtAlerts.h"

#include <QMessageBox>
#include <QPushButton>

namespace zc {

int QtAlerts::runModal(const AlertSpec& spec)
{
    QMessageBox box(QMessageBox::Warning, QString(), spec.messageText);
    box.setInformativeText(spec.informativeText);
    QPushButton* first = box.addButton(spec.firstButton, QMessageBox::AcceptRole);
    if (!spec.secondButton.isEmpty())
        box.addButton(spec.secondButton, QMessageBox::RejectRole);
    box.setDefaultButton(first);
    box.exec();
    return box.clickedButton() == first ? FirstButtonReturn : SecondButtonReturn;
}

} // namespace zc
