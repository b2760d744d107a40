#include "platform/X11AppFocus.h"

#include "platform/X11Connection.h"

#include <cstdlib>

namespace zc {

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
    start();
}

void X11AppFocus::onGlobalLeftMouseDown(std::function<void()> handler)
{
    m_mouseDown = std::move(handler);
    start();
}

void X11AppFocus::start()
{
    xcb_connection_t* c = qtConnection();
    if (!c || m_timer.isActive())
        return;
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
    const bool overOther = p->child != XCB_NONE && !isOwnWindow(p->child);
    free(p);
    if (down && !m_buttonDown && overOther)
        m_mouseDown();
    m_buttonDown = down;
}

} // namespace zc
