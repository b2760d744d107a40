#include "platform/X11WindowList.h"

#include "platform/X11Connection.h"
#include "platform/X11Screens.h"

#include <QFile>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace zc {

namespace {

struct Atoms {
    xcb_atom_t netWmName, utf8String, netWmPid, wmState, windowLevel;
    explicit Atoms(xcb_connection_t* c)
        : netWmName(internAtom(c, "_NET_WM_NAME")), utf8String(internAtom(c, "UTF8_STRING")),
          netWmPid(internAtom(c, "_NET_WM_PID")), wmState(internAtom(c, "WM_STATE")),
          windowLevel(internAtom(c, WindowLevelAtomName)) {}
};

const Atoms& atoms(xcb_connection_t* c)
{
    static const Atoms a(c);
    return a;
}

QString propertyText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, bool* found)
{
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 4096), nullptr);
    QString text;
    *found = false;
    if (r && r->type != XCB_ATOM_NONE && r->format == 8) {
        *found = true;
        const char* data = static_cast<const char*>(xcb_get_property_value(r));
        const int len = xcb_get_property_value_length(r);
        text = type == XCB_ATOM_STRING ? QString::fromLatin1(data, len) : QString::fromUtf8(data, len);
    }
    free(r);
    return text;
}

bool propertyCardinal(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, quint32* value)
{
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    bool ok = r && r->format == 32 && xcb_get_property_value_length(r) >= 4;
    if (ok)
        *value = *static_cast<const quint32*>(xcb_get_property_value(r));
    free(r);
    return ok;
}

bool hasProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop)
{
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    bool has = r && r->type != XCB_ATOM_NONE;
    free(r);
    return has;
}

std::vector<xcb_window_t> children(xcb_connection_t* c, xcb_window_t w)
{
    std::vector<xcb_window_t> out;
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (r) {
        xcb_window_t* kids = xcb_query_tree_children(r);
        out.assign(kids, kids + xcb_query_tree_children_length(r));
    }
    free(r);
    return out;
}

// The application's own window inside a window manager's frame: the one
// carrying WM_STATE, at most two levels down.
xcb_window_t clientOf(xcb_connection_t* c, xcb_window_t top)
{
    const Atoms& a = atoms(c);
    if (hasProperty(c, top, a.wmState))
        return top;
    for (xcb_window_t k : children(c, top)) {
        if (hasProperty(c, k, a.wmState))
            return k;
        for (xcb_window_t kk : children(c, k))
            if (hasProperty(c, kk, a.wmState))
                return kk;
    }
    return top;
}

} // namespace

qsizetype X11WindowList::onScreenWindowCount()
{
    xcb_connection_t* c = qtConnection();
    if (!c)
        return 0;
    const std::vector<xcb_window_t> tops = children(c, rootWindow(c));
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (xcb_window_t w : tops)
        cookies.push_back(xcb_get_window_attributes(c, w));
    qsizetype n = 0;
    for (auto& cookie : cookies) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, cookie, nullptr);
        n += a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        free(a);
    }
    return n;
}

QList<WindowInfo> X11WindowList::onScreenWindows()
{
    QList<WindowInfo> out;
    xcb_connection_t* c = qtConnection();
    if (!c)
        return out;
    const Atoms& a = atoms(c);
    std::vector<xcb_window_t> tops = children(c, rootWindow(c));

    // One round trip for every window's attributes and geometry.
    std::vector<xcb_get_window_attributes_cookie_t> attrCookies;
    std::vector<xcb_get_geometry_cookie_t> geomCookies;
    for (xcb_window_t w : tops) {
        attrCookies.push_back(xcb_get_window_attributes(c, w));
        geomCookies.push_back(xcb_get_geometry(c, w));
    }
    for (size_t i = tops.size(); i-- > 0;) { // stacking order is bottom to top
        xcb_get_window_attributes_reply_t* attr = xcb_get_window_attributes_reply(c, attrCookies[i], nullptr);
        xcb_get_geometry_reply_t* geom = xcb_get_geometry_reply(c, geomCookies[i], nullptr);
        const bool visible = attr && geom && attr->map_state == XCB_MAP_STATE_VIEWABLE
            && attr->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        if (visible) {
            WindowInfo info;
            info.windowNumber = tops[i];
            const int bw = geom->border_width;
            const QPointF tl = nativeToQt(QPoint(geom->x, geom->y));
            const QPointF br = nativeToQt(QPoint(geom->x + geom->width + 2 * bw, geom->y + geom->height + 2 * bw));
            info.bounds = QRectF(tl, br);
            const xcb_window_t client = clientOf(c, tops[i]);
            bool found = false;
            info.name = propertyText(c, client, a.netWmName, a.utf8String, &found);
            if (!found)
                info.name = propertyText(c, client, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, &found);
            info.hasName = found;
            // Every X11 window's contents are readable by any client.
            info.hasSharingState = true;
            info.sharingState = 1;
            quint32 v = 0;
            if (propertyCardinal(c, client, a.netWmPid, &v)) {
                info.ownerPid = v;
                QFile comm(QStringLiteral("/proc/%1/comm").arg(v));
                if (comm.open(QIODevice::ReadOnly))
                    info.ownerName = QString::fromUtf8(comm.readAll()).trimmed();
            }
            if (propertyCardinal(c, client, a.windowLevel, &v) || propertyCardinal(c, tops[i], a.windowLevel, &v))
                info.layer = int(v);
            out.append(info);
        }
        free(attr);
        free(geom);
    }
    return out;
}

} // namespace zc
