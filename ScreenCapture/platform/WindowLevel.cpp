/*
 * Applies Qt's own window settings first, then hands over to the platform's window-level service
 * if one is installed.
 */
#include "platform/WindowLevel.h"

#include "platform/Platform.h"

#include <QWidget>

namespace zc {

void applyStatusWindowLevel(QWidget* window)
{
    // Replaces whatever flags the window had, and comes first because the service expects them
    // set.
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::X11BypassWindowManagerHint);
    if (WindowLevels* levels = platform().windowLevels)
        levels->applyStatusWindowLevel(window);
}

void activate(QWidget* window)
{
    window->raise();
    window->activateWindow();
    if (WindowLevels* levels = platform().windowLevels)
        levels->activate(window);
}

} // namespace zc
