#include "editor/PrepareWindow.h"

namespace zc {

PrepareWindow::PrepareWindow()
    : QWidget(nullptr, Qt::FramelessWindowHint)
{
    resize(280, 185);
}

PrepareWindow* PrepareWindow::shareInstance()
{
    static PrepareWindow* instance = new PrepareWindow;
    return instance;
}

void PrepareWindow::showPrepare()
{
    show();
}

} // namespace zc
