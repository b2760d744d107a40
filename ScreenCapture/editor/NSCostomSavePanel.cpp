/*
 * Shows a non-modal save dialog with a message above the file browser and reports the outcome
 * through a callback. The constructor rebuilds the dialog's grid to make room for the message and
 * ties the finished signal to the stored handler. beginWithCompletionHandler stores that handler
 * and shows the dialog, which places itself by the rectangle from setScreenRect, so that has to be
 * set first. dismiss closes without reporting.
 */
#include "editor/NSCostomSavePanel.h"

#include "platform/WindowLevel.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QShowEvent>

namespace zc {

NSCostomSavePanel::NSCostomSavePanel(QWidget* parent) : QFileDialog(parent)
{
    // The grid used below needs Qt's own dialog; a native panel has no widget layout to take the
    // label.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setModal(false);

    // The message goes above the browser: move the dialog's rows down by one
    // and put the label in the first.
    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("savePanelMessage"));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->hide();
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        struct Placed { QLayoutItem* item; int row, column, rowSpan, columnSpan; };
        QList<Placed> placed;
        // All positions are read before anything is taken out, since takeAt renumbers the
        // remaining items.
        for (int i = 0; i < grid->count(); ++i) {
            Placed p{grid->itemAt(i), 0, 0, 1, 1};
            grid->getItemPosition(i, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
            placed << p;
        }
        while (grid->count() > 0)
            grid->takeAt(0);
        const int columns = grid->columnCount();
        for (const Placed& p : placed)
            grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
        grid->addWidget(m_messageLabel, 0, 0, 1, columns);
    }

    connect(this, &QDialog::finished, this, [this](int result) {
        if (!m_completion)
            return;
        auto completion = std::move(m_completion);
        // Emptied before the call, so a handler that starts the panel again does not have its new
        // callback wiped.
        m_completion = nullptr;
        // Accepted without a file counts as cancelled: 0 and an empty path.
        const bool confirmed = result == QDialog::Accepted && !selectedFiles().isEmpty();
        completion(confirmed ? 1 : 0, confirmed ? selectedFiles().first() : QString());
    });
}

void NSCostomSavePanel::setScreenRect(const QRectF& rect)
{
    screenRect = rect;
}

void NSCostomSavePanel::center()
{
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    const QRect frame = frameGeometry();
    const qreal w = frame.width(), h = frame.height();
    // Centred in x, 30 short of the far y edge: a 600 x 400 frame in a 1440 x 900 rectangle at the
    // origin goes to (420, 470).
    const QRectF placed(screenRect.x() + (screenRect.width() - w) * 0.5,
                        screenRect.y() + screenRect.height() - h - 30, w, h);
    move(qtGeometryForFrame(placed).topLeft());
}

void NSCostomSavePanel::setNameFieldStringValue(const QString& name)
{
    selectFile(name);
}

QString NSCostomSavePanel::nameFieldStringValue() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : QFileInfo(files.first()).fileName();
}

void NSCostomSavePanel::setMessage(const QString& message)
{
    m_messageLabel->setText(message);
    m_messageLabel->setVisible(!message.isEmpty());
}

QString NSCostomSavePanel::message() const
{
    return m_messageLabel->text();
}

void NSCostomSavePanel::setExtensionHidden(bool hidden)
{
    // Without a default suffix the name field shows the name exactly as
    // proposed or typed; the caller appends the extension.
    m_extensionHidden = hidden;
}

QRectF NSCostomSavePanel::frameRect() const
{
    return frameFromQtGeometry(frameGeometry());
}

void NSCostomSavePanel::beginWithCompletionHandler(std::function<void(int result, QString path)> handler)
{
    m_completion = std::move(handler);
    show();
    raise();
    activateWindow();
}

void NSCostomSavePanel::dismiss()
{
    // Dropped first, because closing a visible dialog emits finished, which would otherwise call
    // it with 0.
    m_completion = nullptr;
    close();
}

void NSCostomSavePanel::showEvent(QShowEvent* event)
{
    QFileDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore, and must not move a
    // window the user has placed.
    if (!event->spontaneous())
        center();
}

} // namespace zc
