#include "platform/X11WindowList.h"

#include "platform/X11Connection.h"
#include "platform/X11Screens.h"

#include <QFile>

#include <xcb/xcb.h>

#include <algorithm>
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
        internAtoms(c, {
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
        });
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

// The properties of each window that the detail needs. Which properties a
// window has comes first, in one request per window; only those it has are
// then read, so a window costs two or three requests, not seven.
std::vector<xcb_list_properties_cookie_t> askPropertyLists(xcb_connection_t* c, const std::vector<xcb_window_t>& windows)
{
    std::vector<xcb_list_properties_cookie_t> lists(windows.size());
    for (size_t i = 0; i < windows.size(); ++i)
        lists[i] = xcb_list_properties(c, windows[i]);
    return lists;
}

std::vector<Properties> readProperties(xcb_connection_t* c, const std::vector<xcb_window_t>& windows,
                                       const std::vector<xcb_list_properties_cookie_t>& lists, WindowDetail detail)
{
    const Atoms& a = atoms(c);
    const bool names = detail == WindowDetail::Full;
    const size_t n = windows.size();

    enum { Type, Level, Extents, NetName, Name, Pid, Count };
    struct Asked {
        bool asked[Count] = {};
        xcb_get_property_cookie_t cookie[Count] = {};
    };
    std::vector<Asked> asked(n);
    std::vector<Properties> out(n);
    for (size_t i = 0; i < n; ++i) {
        auto list = owned(xcb_list_properties_reply(c, lists[i], nullptr));
        if (!list)
            continue;
        const xcb_atom_t* atoms = xcb_list_properties_atoms(list.get());
        const int count = xcb_list_properties_atoms_length(list.get());
        Asked& q = asked[i];
        const auto ask = [&](int slot, xcb_atom_t property, xcb_atom_t type, quint32 length) {
            q.asked[slot] = true;
            q.cookie[slot] = xcb_get_property(c, 0, windows[i], property, type, 0, length);
        };
        for (int k = 0; k < count; ++k) {
            const xcb_atom_t p = atoms[k];
            if (p == a.wmState)
                out[i].hasWmState = true;
            else if (p == a.windowType)
                ask(Type, p, XCB_ATOM_ATOM, 32);
            else if (p == a.windowLevel)
                ask(Level, p, XCB_ATOM_CARDINAL, 1);
            else if (p == a.frameExtents)
                ask(Extents, p, XCB_ATOM_CARDINAL, 4);
            else if (names && p == a.netWmName)
                ask(NetName, p, a.utf8String, 4096);
            else if (names && p == XCB_ATOM_WM_NAME)
                ask(Name, p, XCB_ATOM_STRING, 4096);
            else if (names && p == a.netWmPid)
                ask(Pid, p, XCB_ATOM_CARDINAL, 1);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const Asked& q = asked[i];
        Properties& p = out[i];
        Reply<xcb_get_property_reply_t> r[Count] = {
            {nullptr, &free}, {nullptr, &free}, {nullptr, &free}, {nullptr, &free}, {nullptr, &free}, {nullptr, &free}};
        for (int slot = 0; slot < Count; ++slot)
            if (q.asked[slot])
                r[slot] = propertyReply(c, q.cookie[slot]);
        if (r[Type] && r[Type]->format == 32) {
            const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(r[Type].get()));
            p.types.assign(v, v + xcb_get_property_value_length(r[Type].get()) / 4);
        }
        p.hasLevel = cardinals(r[Level].get(), &p.level, 1);
        p.hasExtents = cardinals(r[Extents].get(), p.extents, 4);
        p.hasName = text(r[NetName].get(), false, &p.name) || text(r[Name].get(), true, &p.name);
        p.hasPid = cardinals(r[Pid].get(), &p.pid, 1);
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

// The viewable top-level windows, bottom to top.
std::vector<xcb_window_t> viewableTops(xcb_connection_t* c)
{
    const std::vector<xcb_window_t> tops = childrenOf(c, {rootWindow(c)}).front();
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(tops.size());
    for (xcb_window_t w : tops)
        cookies.push_back(xcb_get_window_attributes(c, w));
    std::vector<xcb_window_t> out;
    for (size_t i = 0; i < tops.size(); ++i) {
        auto a = owned(xcb_get_window_attributes_reply(c, cookies[i], nullptr));
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
            out.push_back(tops[i]);
    }
    return out;
}

// The list's own connection to Qt's display. Qt's event thread reads from
// Qt's connection all the while, and early in the process, when the list is
// read, the two take turns at every reply; on a connection of its own a list
// of hundreds of windows comes in about a third of the time. Qt's
// connection serves where Qt was told of another display than $DISPLAY.
// Without Qt's X platform there is no such contention: the platform's own
// connection serves.
xcb_connection_t* listConnection()
{
    if (!qtConnection())
        return displayConnection();
    static xcb_connection_t* const own = []() -> xcb_connection_t* {
        QFile cmdline(QStringLiteral("/proc/self/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly))
            for (const QByteArray& arg : cmdline.readAll().split('\0'))
                if (arg == "-display" || arg == "--display")
                    return nullptr;
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return nullptr;
        }
        return c;
    }();
    return own && !xcb_connection_has_error(own) ? own : qtConnection();
}

} // namespace

qsizetype X11WindowList::onScreenWindowCount()
{
    xcb_connection_t* c = listConnection();
    return c ? qsizetype(viewableTops(c).size()) : 0;
}

QList<WindowInfo> X11WindowList::onScreenWindows(WindowDetail detail)
{
    QList<WindowInfo> out;
    xcb_connection_t* c = listConnection();
    if (!c)
        return out;
    if (detail == WindowDetail::Readability) {
        // Every X11 window's contents are readable by any client: whether
        // one can be read needs no more than that it is there.
        const std::vector<xcb_window_t> tops = viewableTops(c);
        for (auto w = tops.rbegin(); w != tops.rend(); ++w) {
            WindowInfo info;
            info.windowNumber = *w;
            info.hasSharingState = true;
            info.sharingState = 1;
            out.append(info);
        }
        return out;
    }
    const Atoms& a = atoms(c);
    const std::vector<xcb_window_t> tops = childrenOf(c, {rootWindow(c)}).front();
    const size_t n = tops.size();

    // Step 1: every top-level window's attributes, geometry and the names
    // of its properties.
    std::vector<xcb_get_window_attributes_cookie_t> attrCookies(n);
    std::vector<xcb_get_geometry_cookie_t> geomCookies(n);
    const std::vector<xcb_list_properties_cookie_t> listCookies = askPropertyLists(c, tops);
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
    std::vector<xcb_window_t> windows;
    std::vector<xcb_list_properties_cookie_t> lists;
    // Replies are collected in the order asked (xcb finds a later reply
    // first only by walking the ones before it); the stacking order is
    // bottom to top, the list front to back.
    for (size_t i = 0; i < n; ++i) {
        auto attr = owned(xcb_get_window_attributes_reply(c, attrCookies[i], nullptr));
        auto geom = owned(xcb_get_geometry_reply(c, geomCookies[i], nullptr));
        if (!attr || !geom || attr->map_state != XCB_MAP_STATE_VIEWABLE || attr->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            xcb_discard_reply(c, listCookies[i].sequence);
            continue;
        }
        const int bw = geom->border_width;
        shown.push_back(Shown{tops[i], QRect(geom->x, geom->y, geom->width + 2 * bw, geom->height + 2 * bw), XCB_NONE, {}, {}});
        windows.push_back(tops[i]);
        lists.push_back(listCookies[i]);
    }

    std::reverse(shown.begin(), shown.end());
    std::reverse(windows.begin(), windows.end());
    std::reverse(lists.begin(), lists.end());

    // Step 2: the properties of the shown ones.
    std::vector<Properties> own = readProperties(c, windows, lists, detail);

    // Step 3: the application's window inside each frame.
    std::vector<xcb_window_t> searched;
    std::vector<size_t> searchedAt;
    for (size_t i = 0; i < shown.size(); ++i) {
        shown[i].client = shown[i].window;
        shown[i].own = std::move(own[i]);
        if (!shown[i].own.hasWmState) {
            searched.push_back(shown[i].window);
            searchedAt.push_back(i);
        }
    }
    std::vector<xcb_window_t> clients(searched.size());
    findClients(c, searched, clients);

    // Step 4: the properties of the application windows found inside frames.
    std::vector<xcb_window_t> inside;
    std::vector<size_t> insideAt;
    for (size_t j = 0; j < searched.size(); ++j)
        if (clients[j] != searched[j]) {
            shown[searchedAt[j]].client = clients[j];
            inside.push_back(clients[j]);
            insideAt.push_back(searchedAt[j]);
        }
    std::vector<Properties> ofClients = readProperties(c, inside, askPropertyLists(c, inside), detail);
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i].ofClient = shown[i].own;
    for (size_t j = 0; j < inside.size(); ++j)
        shown[insideAt[j]].ofClient = std::move(ofClients[j]);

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
