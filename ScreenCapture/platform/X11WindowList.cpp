#include "platform/X11WindowList.h"

#include "platform/X11Connection.h"
#include "platform/X11Screens.h"

#include <QFile>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace zc {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&free)>;
template <typename T> Reply<T> owned(T* r) { return Reply<T>(r, &free); }

struct Atoms {
    xcb_atom_t netWmName, utf8String, netWmPid, wmState, windowLevel, windowType, frameExtents;
    xcb_atom_t typeDesktop, typeDock, typeToolbar, typeMenu, typeUtility, typeSplash, typeDialog, typeDropdown,
        typePopup, typeTooltip, typeNotification, typeCombo, typeDnd, typeNormal;

    explicit Atoms(xcb_connection_t* c)
    {
        struct Name { xcb_atom_t* atom; const char* name; };
        const Name names[] = {
            {&netWmName, "_NET_WM_NAME"}, {&utf8String, "UTF8_STRING"}, {&netWmPid, "_NET_WM_PID"},
            {&wmState, "WM_STATE"}, {&windowLevel, WindowLevelAtomName}, {&windowType, "_NET_WM_WINDOW_TYPE"},
            {&frameExtents, "_GTK_FRAME_EXTENTS"},
            {&typeDesktop, "_NET_WM_WINDOW_TYPE_DESKTOP"}, {&typeDock, "_NET_WM_WINDOW_TYPE_DOCK"},
            {&typeToolbar, "_NET_WM_WINDOW_TYPE_TOOLBAR"}, {&typeMenu, "_NET_WM_WINDOW_TYPE_MENU"},
            {&typeUtility, "_NET_WM_WINDOW_TYPE_UTILITY"}, {&typeSplash, "_NET_WM_WINDOW_TYPE_SPLASH"},
            {&typeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"}, {&typeDropdown, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"},
            {&typePopup, "_NET_WM_WINDOW_TYPE_POPUP_MENU"}, {&typeTooltip, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
            {&typeNotification, "_NET_WM_WINDOW_TYPE_NOTIFICATION"}, {&typeCombo, "_NET_WM_WINDOW_TYPE_COMBO"},
            {&typeDnd, "_NET_WM_WINDOW_TYPE_DND"}, {&typeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
        };
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const Name& n : names)
            cookies.push_back(xcb_intern_atom(c, 0, uint16_t(strlen(n.name)), n.name));
        for (size_t i = 0; i < std::size(names); ++i) {
            auto r = owned(xcb_intern_atom_reply(c, cookies[i], nullptr));
            *names[i].atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
    }

    // The layer of a window of these types; -1 for the desktop, which is
    // left out. The first type we know wins, as the types come in order of
    // preference; ordinary windows and dialogs are at layer 0.
    int layerOfTypes(const std::vector<xcb_atom_t>& types) const
    {
        for (xcb_atom_t t : types) {
            if (t == XCB_ATOM_NONE)
                continue;
            if (t == typeNormal || t == typeDialog)
                return layer::Normal;
            if (t == typeDesktop)
                return -1;
            if (t == typeDock)
                return layer::Dock;
            if (t == typeToolbar || t == typeMenu || t == typeSplash)
                return layer::Floating;
            if (t == typeUtility)
                return layer::Utility;
            if (t == typeNotification)
                return layer::Notification;
            if (t == typeDropdown || t == typePopup || t == typeCombo)
                return layer::PopUpMenu;
            if (t == typeTooltip)
                return layer::Tooltip;
            if (t == typeDnd)
                return layer::Dragging;
        }
        return layer::Normal;
    }
};

const Atoms& atoms(xcb_connection_t* c)
{
    static const Atoms a(c);
    return a;
}

// The properties asked of one window. Every cookie asked is collected.
struct PropertyCookies {
    xcb_get_property_cookie_t wmState{}, type{}, level{}, extents{}, netName{}, name{}, pid{};
    bool askedState = false, askedNames = false;
};

PropertyCookies askProperties(xcb_connection_t* c, xcb_window_t w, WindowDetail detail, bool wmState)
{
    const Atoms& a = atoms(c);
    PropertyCookies p;
    p.askedState = wmState;
    if (wmState)
        p.wmState = xcb_get_property(c, 0, w, a.wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
    p.type = xcb_get_property(c, 0, w, a.windowType, XCB_ATOM_ATOM, 0, 32);
    p.level = xcb_get_property(c, 0, w, a.windowLevel, XCB_ATOM_CARDINAL, 0, 1);
    p.extents = xcb_get_property(c, 0, w, a.frameExtents, XCB_ATOM_CARDINAL, 0, 4);
    p.askedNames = detail == WindowDetail::Full;
    if (p.askedNames) {
        p.netName = xcb_get_property(c, 0, w, a.netWmName, a.utf8String, 0, 4096);
        p.name = xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 4096);
        p.pid = xcb_get_property(c, 0, w, a.netWmPid, XCB_ATOM_CARDINAL, 0, 1);
    }
    return p;
}

struct Properties {
    bool hasWmState = false;
    std::vector<xcb_atom_t> types;
    bool hasLevel = false;
    quint32 level = 0;
    bool hasExtents = false;
    quint32 extents[4] = {}; // left, right, top, bottom
    bool hasName = false;
    QString name;
    bool hasPid = false;
    quint32 pid = 0;
};

Reply<xcb_get_property_reply_t> propertyReply(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    return owned(xcb_get_property_reply(c, cookie, nullptr));
}

bool cardinals(const xcb_get_property_reply_t* r, quint32* out, int n)
{
    if (!r || r->format != 32 || xcb_get_property_value_length(r) < 4 * n)
        return false;
    memcpy(out, xcb_get_property_value(r), size_t(4 * n));
    return true;
}

bool text(const xcb_get_property_reply_t* r, bool latin1, QString* out)
{
    if (!r || r->type == XCB_ATOM_NONE || r->format != 8)
        return false;
    const char* data = static_cast<const char*>(xcb_get_property_value(r));
    const int len = xcb_get_property_value_length(r);
    *out = latin1 ? QString::fromLatin1(data, len) : QString::fromUtf8(data, len);
    return true;
}

Properties collectProperties(xcb_connection_t* c, const PropertyCookies& p)
{
    Properties out;
    if (p.askedState) {
        auto r = propertyReply(c, p.wmState);
        out.hasWmState = r && r->type != XCB_ATOM_NONE;
    }
    if (auto r = propertyReply(c, p.type); r && r->format == 32) {
        const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
        out.types.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
    }
    out.hasLevel = cardinals(propertyReply(c, p.level).get(), &out.level, 1);
    out.hasExtents = cardinals(propertyReply(c, p.extents).get(), out.extents, 4);
    if (p.askedNames) {
        auto netName = propertyReply(c, p.netName);
        auto name = propertyReply(c, p.name);
        out.hasName = text(netName.get(), false, &out.name) || text(name.get(), true, &out.name);
        out.hasPid = cardinals(propertyReply(c, p.pid).get(), &out.pid, 1);
    }
    return out;
}

// The children of each window, asked all at once.
std::vector<std::vector<xcb_window_t>> childrenOf(xcb_connection_t* c, const std::vector<xcb_window_t>& windows)
{
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows)
        cookies.push_back(xcb_query_tree(c, w));
    std::vector<std::vector<xcb_window_t>> out(windows.size());
    for (size_t i = 0; i < cookies.size(); ++i)
        if (auto r = owned(xcb_query_tree_reply(c, cookies[i], nullptr))) {
            const xcb_window_t* kids = xcb_query_tree_children(r.get());
            out[i].assign(kids, kids + xcb_query_tree_children_length(r.get()));
        }
    return out;
}

// Which of the windows carry WM_STATE, asked all at once.
std::vector<bool> haveWmState(xcb_connection_t* c, const std::vector<xcb_window_t>& windows)
{
    const xcb_atom_t wmState = atoms(c).wmState;
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows)
        cookies.push_back(xcb_get_property(c, 0, w, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
    std::vector<bool> out(windows.size());
    for (size_t i = 0; i < cookies.size(); ++i) {
        auto r = propertyReply(c, cookies[i]);
        out[i] = r && r->type != XCB_ATOM_NONE;
    }
    return out;
}

// For each top-level window without WM_STATE, the application's window
// inside it (a window manager's frame): the first child carrying WM_STATE,
// else the first grandchild; the top-level window itself when none does.
void findClients(xcb_connection_t* c, const std::vector<xcb_window_t>& searched, std::vector<xcb_window_t>& clients)
{
    const std::vector<std::vector<xcb_window_t>> kids = childrenOf(c, searched);
    std::vector<xcb_window_t> flat;
    for (const auto& k : kids)
        flat.insert(flat.end(), k.begin(), k.end());
    const std::vector<bool> kidHas = haveWmState(c, flat);
    const std::vector<std::vector<xcb_window_t>> grandkids = childrenOf(c, flat);

    std::vector<xcb_window_t> flatGrand;
    for (size_t i = 0; i < flat.size(); ++i)
        flatGrand.insert(flatGrand.end(), grandkids[i].begin(), grandkids[i].end());
    const std::vector<bool> grandHas = haveWmState(c, flatGrand);

    size_t k = 0, g = 0;
    for (size_t i = 0; i < searched.size(); ++i) {
        xcb_window_t child = XCB_NONE, grandchild = XCB_NONE;
        for (size_t j = 0; j < kids[i].size(); ++j, ++k) {
            if (child == XCB_NONE && kidHas[k])
                child = flat[k];
            for (size_t m = 0; m < grandkids[k].size(); ++m, ++g)
                if (grandchild == XCB_NONE && grandHas[g])
                    grandchild = flatGrand[g];
        }
        clients[i] = child != XCB_NONE ? child : grandchild != XCB_NONE ? grandchild : searched[i];
    }
}

} // namespace

qsizetype X11WindowList::onScreenWindowCount()
{
    xcb_connection_t* c = qtConnection();
    if (!c)
        return 0;
    const std::vector<xcb_window_t> tops = childrenOf(c, {rootWindow(c)}).front();
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(tops.size());
    for (xcb_window_t w : tops)
        cookies.push_back(xcb_get_window_attributes(c, w));
    qsizetype n = 0;
    for (auto& cookie : cookies) {
        auto a = owned(xcb_get_window_attributes_reply(c, cookie, nullptr));
        n += a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    }
    return n;
}

QList<WindowInfo> X11WindowList::onScreenWindows(WindowDetail detail)
{
    QList<WindowInfo> out;
    xcb_connection_t* c = qtConnection();
    if (!c)
        return out;
    const Atoms& a = atoms(c);
    const std::vector<xcb_window_t> tops = childrenOf(c, {rootWindow(c)}).front();
    const size_t n = tops.size();

    // Step 1: every top-level window's attributes and geometry.
    std::vector<xcb_get_window_attributes_cookie_t> attrCookies(n);
    std::vector<xcb_get_geometry_cookie_t> geomCookies(n);
    for (size_t i = 0; i < n; ++i) {
        attrCookies[i] = xcb_get_window_attributes(c, tops[i]);
        geomCookies[i] = xcb_get_geometry(c, tops[i]);
    }
    struct Shown {
        xcb_window_t window;
        QRect rootRect; // root pixels, border included
        xcb_window_t client = XCB_NONE;
        Properties own, ofClient;
    };
    std::vector<Shown> shown;
    for (size_t i = n; i-- > 0;) { // stacking order is bottom to top
        auto attr = owned(xcb_get_window_attributes_reply(c, attrCookies[i], nullptr));
        auto geom = owned(xcb_get_geometry_reply(c, geomCookies[i], nullptr));
        if (!attr || !geom || attr->map_state != XCB_MAP_STATE_VIEWABLE || attr->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        const int bw = geom->border_width;
        shown.push_back(Shown{tops[i], QRect(geom->x, geom->y, geom->width + 2 * bw, geom->height + 2 * bw), XCB_NONE, {}, {}});
    }

    // Step 2: the properties of the shown ones.
    std::vector<PropertyCookies> cookies(shown.size());
    for (size_t i = 0; i < shown.size(); ++i)
        cookies[i] = askProperties(c, shown[i].window, detail, true);
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i].own = collectProperties(c, cookies[i]);

    // Step 3: the application's window inside each frame.
    std::vector<xcb_window_t> searched;
    std::vector<size_t> searchedAt;
    for (size_t i = 0; i < shown.size(); ++i) {
        shown[i].client = shown[i].window;
        if (!shown[i].own.hasWmState) {
            searched.push_back(shown[i].window);
            searchedAt.push_back(i);
        }
    }
    std::vector<xcb_window_t> clients(searched.size());
    findClients(c, searched, clients);
    for (size_t j = 0; j < searched.size(); ++j)
        shown[searchedAt[j]].client = clients[j];

    // Step 4: the properties of the application windows found inside frames.
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].client != shown[i].window)
            cookies[i] = askProperties(c, shown[i].client, detail, false);
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i].ofClient = shown[i].client != shown[i].window ? collectProperties(c, cookies[i]) : shown[i].own;

    const QPointF origin = primaryQtOrigin();
    for (const Shown& s : shown) {
        const Properties& p = s.ofClient;
        const int typeLayer = a.layerOfTypes(p.types);
        if (typeLayer < 0)
            continue; // the desktop
        WindowInfo info;
        info.windowNumber = s.window;
        info.layer = p.hasLevel ? int(p.level) : s.own.hasLevel ? int(s.own.level) : typeLayer;
        QRect r = s.rootRect;
        // A client-side decorated window draws its shadow inside its own
        // geometry: the window the user sees is smaller.
        if (p.hasExtents) {
            const QRect inner = r.adjusted(int(p.extents[0]), int(p.extents[2]), -int(p.extents[1]), -int(p.extents[3]));
            if (p.extents[0] + p.extents[1] < quint32(r.width()) && p.extents[2] + p.extents[3] < quint32(r.height()))
                r = inner;
        }
        info.bounds = QRectF(nativeToQt(r.topLeft()), nativeToQt(r.topLeft() + QPoint(r.width(), r.height())))
                          .translated(-origin);
        if (detail == WindowDetail::Full) {
            // Every X11 window's contents are readable by any client.
            info.hasSharingState = true;
            info.sharingState = 1;
            info.hasName = p.hasName;
            info.name = p.name;
            if (p.hasPid) {
                info.ownerPid = p.pid;
                QFile comm(QStringLiteral("/proc/%1/comm").arg(p.pid));
                if (comm.open(QIODevice::ReadOnly))
                    info.ownerName = QString::fromUtf8(comm.readAll()).trimmed();
            }
        }
        out.append(info);
    }
    return out;
}

} // namespace zc
