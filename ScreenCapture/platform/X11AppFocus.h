#pragma once
// Focus and global mouse-down on X11, found by polling the server's input
// focus and pointer: X11 tells a client nothing of "another client took the
// focus" unless it watches every window.
#include "platform/Platform.h"

#include <QObject>
#include <QTimer>

#include <xcb/xcb.h>

namespace zc {

class X11AppFocus : public QObject, public AppFocus {
public:
    X11AppFocus();
    void onResignActive(std::function<void()> handler) override;
    void onGlobalLeftMouseDown(std::function<void()> handler) override;
    void watchOnlyWhileShown(bool on) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Polls while a handler is set and, when watching only while shown, a
    // window of ours is.
    void update();
    void poll();

    QTimer m_timer;
    std::function<void()> m_resign;
    std::function<void()> m_mouseDown;
    xcb_window_t m_lastFocus = XCB_NONE;
    bool m_buttonDown = false;
    bool m_onlyWhileShown = false;
};

} // namespace zc
