/*
 * Gives the X11 code one connection to work on and the small queries it shares. The connection is
 * chosen anew at each call: Qt's once its X11 application exists, otherwise a process-wide one
 * opened on demand. Functions taking a connection use the one passed in, while isOwnWindow() looks
 * only at Qt's. Batch queries send every request before reading a reply, so a list costs about one
 * round trip.
 */
#include "platform/X11Connection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>

namespace zc {

xcb_connection_t* qtConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Returned by reference, so displayConnection() can fill the slot that openDisplayConnection()
// merely reads.
static xcb_connection_t*& ownConnection()
{
    static xcb_connection_t* own = nullptr;
    return own;
}

int displayScreenNumber()
{
    static const int number = [] {
        char* host = nullptr;
        int display = 0, screen = 0;
        if (!xcb_parse_display(nullptr, &host, &display, &screen))
            screen = 0;
        free(host);
        return screen;
    }();
    return number;
}

xcb_connection_t* displayConnection()
{
    if (xcb_connection_t* c = qtConnection())
        return c;
    xcb_connection_t*& own = ownConnection();
    if (!own) {
        own = xcb_connect(nullptr, nullptr);
        // xcb_connect() returns an object even on failure, which must still be disconnected;
        // resetting to null lets the next call try again.
        if (xcb_connection_has_error(own)) {
            xcb_disconnect(own);
            own = nullptr;
        }
    }
    return own;
}

xcb_connection_t* openDisplayConnection()
{
    if (xcb_connection_t* c = qtConnection())
        return c;
    return ownConnection();
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Kept beforehand, because an exhausted iterator no longer points at a screen: with two
    // screens, ":0.1" steps once to the second, ":0.5" runs out and gets this one.
    const xcb_window_t first = it.data->root;
    for (int i = 0; i < displayScreenNumber() && it.rem; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : first;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

bool internAtoms(xcb_connection_t* c, std::initializer_list<AtomName> names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const AtomName& n : names)
        cookies.push_back(xcb_intern_atom(c, 0, uint16_t(strlen(n.name)), n.name));
    bool all = true;
    size_t i = 0;
    for (const AtomName& n : names) {
        // Replies are read on after a failure, so each cookie is collected and each atom set.
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookies[i++], nullptr);
        *n.atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        all &= r != nullptr;
        free(r);
    }
    return all;
}

bool isOwnWindow(xcb_window_t window)
{
    xcb_connection_t* c = qtConnection();
    if (!c)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The server gives each client an id range: with mask 0x1fffff and base 0x4400000, 0x4400007
    // is ours, 0x4600007 is not.
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

std::vector<std::vector<xcb_window_t>> childrenOf(xcb_connection_t* c, const std::vector<xcb_window_t>& windows)
{
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows)
        cookies.push_back(xcb_query_tree(c, w));
    // Sized up front, so out[i] belongs to windows[i] even when a reply fails.
    std::vector<std::vector<xcb_window_t>> out(windows.size());
    for (size_t i = 0; i < cookies.size(); ++i)
        if (xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, cookies[i], nullptr)) {
            const xcb_window_t* kids = xcb_query_tree_children(r);
            out[i].assign(kids, kids + xcb_query_tree_children_length(r));
            free(r);
        }
    return out;
}

} // namespace zc
