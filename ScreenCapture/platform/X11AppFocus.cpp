#include "platform/X11AppFocus.h"

#include "platform/X11Connection.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace zc {

// Whether a top-level window is one of ours or a window manager's frame
// around one of ours: the application's window sits at most a few levels
// down in the frame (a wrapper or two between).
static bool holdsOwnWindow(xcb_connection_t* c, xcb_window_t top)
{
    std::vector<xcb_window_t> level{top};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        for (xcb_window_t w : level)
            if (isOwnWindow(w))
                return true;
        std::vector<xcb_window_t> next;
        for (const std::vector<xcb_window_t>& kids : childrenOf(c, level))
            next.insert(next.end(), kids.begin(), kids.end());
        level = std::move(next);
    }
    return false;
}

static xcb_window_t inputFocus(xcb_connection_t* c)
{
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    xcb_window_t w = r ? r->focus : XCB_NONE;
    free(r);
    return w;
}

X11AppFocus::X11AppFocus()
{
    m_timer.setInterval(50);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
}

void X11AppFocus::onResignActive(std::function<void()> handler)
{
    m_resign = std::move(handler);
    update();
}

void X11AppFocus::onGlobalLeftMouseDown(std::function<void()> handler)
{
    m_mouseDown = std::move(handler);
    update();
}

void X11AppFocus::watchOnlyWhileShown(bool on)
{
    if (on == m_onlyWhileShown)
        return;
    m_onlyWhileShown = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    update();
}

bool X11AppFocus::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Qt sends these once the window's visibility has changed. The focus
    // the capture window takes from here on is measured from what it was
    // before it showed.
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->isWindow())
        update();
    return false;
}

static bool anyWindowShown()
{
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->isVisible(); });
}

void X11AppFocus::update()
{
    xcb_connection_t* c = qtConnection();
    const bool wanted = c && (m_resign || m_mouseDown) && (!m_onlyWhileShown || anyWindowShown());
    if (wanted == m_timer.isActive())
        return;
    if (!wanted) {
        m_timer.stop();
        return;
    }
    // A change of focus counts from now on.
    m_lastFocus = inputFocus(c);
    m_timer.start();
}

void X11AppFocus::poll()
{
    xcb_connection_t* c = qtConnection();
    if (!c)
        return;
    const xcb_window_t now = inputFocus(c);
    if (now != m_lastFocus) {
        m_lastFocus = now;
        // None and PointerRoot are nobody's window.
        if (now != XCB_NONE && now != XCB_INPUT_FOCUS_POINTER_ROOT && !isOwnWindow(now) && m_resign)
            m_resign();
    }
    if (!m_mouseDown)
        return;
    xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, rootWindow(c)), nullptr);
    if (!p)
        return;
    const bool down = p->mask & XCB_BUTTON_MASK_1;
    const xcb_window_t under = p->child;
    free(p);
    const bool pressed = down && !m_buttonDown;
    m_buttonDown = down;
    // Over another client's window (the bare root is nobody's); our own
    // windows are ours wherever a window manager has framed them.
    if (pressed && under != XCB_NONE && !holdsOwnWindow(c, under))
        m_mouseDown();
}

} // namespace zc
