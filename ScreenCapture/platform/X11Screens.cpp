#include "platform/X11Screens.h"

#include "platform/QtScaleRules.h"
#include "platform/X11Connection.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace zc {

namespace {

// RandR's monitors in Qt's terms, when they stand for Qt's screens.
std::optional<QList<QtScreen>>& ownScreens()
{
    static std::optional<QList<QtScreen>> screens;
    return screens;
}

// A screen's root pixels where nothing better is known: its size in points
// scaled back, which a fractional scale's rounding can make a pixel larger.
QRect scaledBack(const QRect& geometry, qreal scale)
{
    return QRect(geometry.topLeft(), geometry.size() * scale);
}

// The rectangles Qt's X platform makes its screens of: RandR's active
// monitors, and the root (its one screen without them), asked at once.
QList<QRect> nativeRects(xcb_connection_t* c)
{
    QList<QRect> rects;
    const xcb_window_t root = rootWindow(c);
    const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(c, root);
    // Qt has announced its RandR version on its connection already; a
    // server below 1.5 answers with an error, which is ours to drop.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        xcb_generic_error_t* error = nullptr;
        if (xcb_randr_get_monitors_reply_t* r =
                xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), &error)) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem; xcb_randr_monitor_info_next(&it))
                rects.append(QRect(it.data->x, it.data->y, it.data->width, it.data->height));
            free(r);
        }
        free(error);
    }
    if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, geometry, nullptr)) {
        rects.append(QRect(0, 0, g->width, g->height));
        free(g);
    }
    return rects;
}

// Qt keeps a screen's root position and gives its size in points, rounded:
// the pixels it stands for are those of the rectangle at that position whose
// size in points comes nearest, within a point.
QRect nearestNative(const QtScreen& s, const QList<QRect>& rects)
{
    QRect best = scaledBack(s.geometry, s.devicePixelRatio);
    qreal bestOff = 1.0;
    for (const QRect& r : rects) {
        if (r.topLeft() != s.geometry.topLeft())
            continue;
        const qreal off = std::max(std::abs(r.width() / s.devicePixelRatio - s.geometry.width()),
                                   std::abs(r.height() / s.devicePixelRatio - s.geometry.height()));
        if (off < bestOff) {
            best = r;
            bestOff = off;
        }
    }
    return best;
}

// Qt's screens on the program's X screen: Qt lists those of the display's
// other X screens too, whose root coordinates overlap ours. Their root
// pixels are read again whenever Qt's screens change.
QList<QtScreen> qtsScreens()
{
    QList<QtScreen> list;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return list;
    const QList<QScreen*> ours = primary->virtualSiblings();
    for (QScreen* s : QGuiApplication::screens()) {
        if (!ours.contains(s))
            continue;
        const QtScreen screen{s->geometry(), QRect(), s->devicePixelRatio()};
        // The desktop's primary screen (RandR's) holds the origin of the
        // editor's global coordinates, wherever it lies on the root.
        if (s == primary)
            list.prepend(screen);
        else
            list.append(screen);
    }
    static QList<std::pair<QRect, qreal>> seenLayout;
    static QList<QRect> rects;
    QList<std::pair<QRect, qreal>> layout;
    for (const QtScreen& s : list)
        layout.append({s.geometry, s.devicePixelRatio});
    if (layout != seenLayout) {
        xcb_connection_t* c = qtConnection();
        rects = c ? nativeRects(c) : QList<QRect>();
        seenLayout = layout;
    }
    for (QtScreen& s : list)
        s.native = nearestNative(s, rects);
    return list;
}

// What the screens are read from: the X resources (the root's
// RESOURCE_MANAGER text), a settings daemon's XSETTINGS and RandR's active
// monitors.
struct DisplayFacts {
    QByteArray resources;
    QByteArray xSettings;
    bool whole = true; // false when a property is too large to be read here
    xcb_randr_get_monitors_reply_t* monitors = nullptr; // none below RandR 1.5
    DisplayFacts() = default;
    DisplayFacts(const DisplayFacts&) = delete;
    DisplayFacts& operator=(const DisplayFacts&) = delete;
    ~DisplayFacts() { free(monitors); }
};

constexpr uint32_t kMaxResourceLongs = 1 << 20; // 4 MiB
constexpr uint32_t kMaxSettingsLongs = 1 << 14; // 64 KiB

// A property's bytes (empty where it is not set), or none when it holds more
// than was asked for.
std::optional<QByteArray> propertyBytes(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
    if (!r)
        return QByteArray();
    std::optional<QByteArray> bytes;
    if (r->bytes_after == 0)
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    free(r);
    return bytes;
}

// Three round trips at most: the resources, the atoms of the settings
// daemon's selection and RandR's presence; then RandR's version and monitors
// with the selection's owner; then, only where a daemon runs, its settings.
void readDisplayFacts(xcb_connection_t* c, DisplayFacts* facts)
{
    const xcb_window_t root = rootWindow(c);
    const xcb_get_property_cookie_t resources =
        xcb_get_property(c, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, kMaxResourceLongs);
    // Looked up, never made: without them no daemon has run.
    const auto existingAtom = [c](const char* name) {
        return xcb_intern_atom(c, 1, uint16_t(strlen(name)), name);
    };
    const xcb_intern_atom_cookie_t selectionAtom = existingAtom("_XSETTINGS_S0");
    const xcb_intern_atom_cookie_t settingsAtom = existingAtom("_XSETTINGS_SETTINGS");
    // A request of an extension the server lacks would close the connection.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    const bool hasRandr = randr && randr->present;
    xcb_randr_query_version_cookie_t version{};
    xcb_randr_get_monitors_cookie_t monitors{};
    if (hasRandr) {
        // The version is announced before the monitors are asked for; a
        // server below 1.5 answers that request with an error.
        version = xcb_randr_query_version(c, 1, 5);
        monitors = xcb_randr_get_monitors(c, root, 1);
    }
    const auto atomOf = [c](xcb_intern_atom_cookie_t cookie) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    };
    const xcb_atom_t selection = atomOf(selectionAtom), settings = atomOf(settingsAtom);
    std::optional<xcb_get_selection_owner_cookie_t> owner;
    if (selection != XCB_ATOM_NONE && settings != XCB_ATOM_NONE)
        owner = xcb_get_selection_owner(c, selection);

    const std::optional<QByteArray> text = propertyBytes(c, resources);
    facts->resources = text.value_or(QByteArray());
    facts->whole = text.has_value();
    if (hasRandr) {
        xcb_randr_query_version_reply_t* v = xcb_randr_query_version_reply(c, version, nullptr);
        const bool atLeast15 = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
        free(v);
        xcb_randr_get_monitors_reply_t* m = xcb_randr_get_monitors_reply(c, monitors, nullptr);
        if (atLeast15)
            facts->monitors = m;
        else
            free(m);
    }
    if (!owner)
        return;
    xcb_get_selection_owner_reply_t* o = xcb_get_selection_owner_reply(c, *owner, nullptr);
    const xcb_window_t daemon = o ? o->owner : xcb_window_t(XCB_NONE);
    free(o);
    if (daemon == XCB_NONE)
        return;
    const std::optional<QByteArray> bytes =
        propertyBytes(c, xcb_get_property(c, 0, daemon, settings, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxSettingsLongs));
    facts->xSettings = bytes.value_or(QByteArray());
    facts->whole = facts->whole && bytes.has_value();
}

// The active monitors as Qt's X platform makes its screens of them: the
// root position kept, the size divided by the scale (Qt multiplies by its
// inverse and rounds), the primary monitor first, or else the first one.
std::optional<QList<QtScreen>> randrScreens(const xcb_randr_get_monitors_reply_t* r, qreal scale)
{
    if (!r)
        return std::nullopt;
    QList<QtScreen> list;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        const QRect native(m->x, m->y, m->width, m->height);
        const QtScreen screen{QRect(native.topLeft(), native.size() * (1.0 / scale)), native, scale};
        if (m->primary)
            list.prepend(screen);
        else
            list.append(screen);
    }
    // Without monitors Qt's X platform makes up a screen of its own.
    if (list.isEmpty())
        return std::nullopt;
    return list;
}

std::optional<QtScreen> screenAtNative(const QPoint& p)
{
    const QList<QtScreen> list = orderedScreens();
    for (const QtScreen& s : list)
        if (s.native.contains(p))
            return s;
    return list.isEmpty() ? std::nullopt : std::optional<QtScreen>(list.first());
}

// The pointer in root pixels; none while it is on another X screen of the
// display (the origin when it cannot be read).
std::optional<QPoint> rootPointer(xcb_connection_t* c)
{
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, rootWindow(c)), nullptr);
    if (!r)
        return QPoint();
    const bool here = r->same_screen;
    const QPoint p(r->root_x, r->root_y);
    free(r);
    return here ? std::optional<QPoint>(p) : std::nullopt;
}

// A point of Qt's global coordinates on none of the screens.
QPoint offScreens(const QList<QtScreen>& list)
{
    QRect all;
    for (const QtScreen& s : list)
        all |= s.geometry;
    return all.topLeft() - QPoint(1, 1);
}

// The root pixel in the screen's points, rounded, as QCursor::pos() gives it.
QPoint pointerInPoints(const QPoint& p)
{
    const std::optional<QtScreen> s = screenAtNative(p);
    if (!s)
        return p;
    const QPoint o = s->geometry.topLeft();
    return o + (p - o) / s->devicePixelRatio;
}

} // namespace

bool readScreensWithoutQt()
{
    xcb_connection_t* c = displayConnection();
    // The settings daemon asked for is the first X screen's.
    if (!c || qtConnection() || displayScreenNumber() != 0)
        return false;
    DisplayFacts facts;
    readDisplayFacts(c, &facts);
    if (!facts.whole)
        return false;
    const std::optional<double> scale = uniformQtScale(processEnvironment, facts.resources, facts.xSettings);
    if (!scale)
        return false;
    ownScreens() = randrScreens(facts.monitors, *scale);
    return ownScreens().has_value();
}

QList<QtScreen> orderedScreens()
{
    return ownScreens() ? *ownScreens() : qtsScreens();
}

QPoint primaryQtOrigin()
{
    const QList<QtScreen> list = orderedScreens();
    return list.isEmpty() ? QPoint() : list.first().geometry.topLeft();
}

std::optional<QtScreen> screenAtQtPoint(const QPointF& p)
{
    const QList<QtScreen> list = orderedScreens();
    for (const QtScreen& s : list)
        if (QRectF(s.geometry).contains(p))
            return s;
    return list.isEmpty() ? std::nullopt : std::optional<QtScreen>(list.first());
}

QPointF nativeToQt(const QPoint& p)
{
    const std::optional<QtScreen> s = screenAtNative(p);
    if (!s)
        return p;
    const QPointF o = s->geometry.topLeft();
    return o + (QPointF(p) - o) / s->devicePixelRatio;
}

QList<ScreenInfo> X11Screens::screens()
{
    QList<ScreenInfo> out;
    const QList<QtScreen> list = orderedScreens();
    if (list.isEmpty())
        return out;
    const QRect p = list.first().geometry;
    for (const QtScreen& s : list) {
        const QRect g = s.geometry;
        ScreenInfo info;
        info.frame = QRectF(g.x() - p.x(), (p.y() + p.height()) - (g.y() + g.height()), g.width(), g.height());
        info.backingScale = s.devicePixelRatio;
        out.append(info);
    }
    return out;
}

QPoint qtPointer()
{
    xcb_connection_t* c = displayConnection();
    if (!c)
        return QPoint();
    const std::optional<QPoint> root = rootPointer(c);
    if (!root)
        return offScreens(orderedScreens());
    // On Qt's X platform, Qt's own reading of it.
    return ownScreens() ? pointerInPoints(*root) : QCursor::pos();
}

QPointF X11Screens::mouseLocation()
{
    const QList<QtScreen> list = orderedScreens();
    const QPoint pos = qtPointer();
    if (list.isEmpty())
        return pos;
    const QRect p = list.first().geometry;
    return QPointF(pos.x() - p.x(), (p.y() + p.height()) - pos.y());
}

QPoint X11Screens::primaryOrigin()
{
    return primaryQtOrigin();
}

} // namespace zc
