#include "platform/X11Screens.h"

#include "platform/QtScaleRules.h"
#include "platform/X11Connection.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>

#include <cstdlib>
#include <optional>

namespace zc {

namespace {

// RandR's monitors in Qt's terms, when they stand for Qt's screens.
std::optional<QList<QtScreen>>& ownScreens()
{
    static std::optional<QList<QtScreen>> screens;
    return screens;
}

QList<QtScreen> qtsScreens()
{
    QList<QtScreen> list;
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* s : QGuiApplication::screens()) {
        const QtScreen screen{s->geometry(), s->devicePixelRatio()};
        // The desktop's primary screen (RandR's) holds the origin of the
        // editor's global coordinates, wherever it lies on the root.
        if (s == primary)
            list.prepend(screen);
        else
            list.append(screen);
    }
    return list;
}

// What the screens are read from: the X resources (the root's
// RESOURCE_MANAGER text) and RandR's active monitors, asked at once.
struct DisplayFacts {
    QByteArray resources;
    xcb_randr_get_monitors_reply_t* monitors = nullptr; // none below RandR 1.5
    DisplayFacts() = default;
    DisplayFacts(const DisplayFacts&) = delete;
    DisplayFacts& operator=(const DisplayFacts&) = delete;
    ~DisplayFacts() { free(monitors); }
};

void readDisplayFacts(xcb_connection_t* c, DisplayFacts* facts)
{
    const xcb_window_t root = rootWindow(c);
    const xcb_get_property_cookie_t resources =
        xcb_get_property(c, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 20);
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
    if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, resources, nullptr)) {
        facts->resources =
            QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        free(r);
    }
    if (!hasRandr)
        return;
    xcb_randr_query_version_reply_t* v = xcb_randr_query_version_reply(c, version, nullptr);
    const bool atLeast15 = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
    free(v);
    xcb_randr_get_monitors_reply_t* m = xcb_randr_get_monitors_reply(c, monitors, nullptr);
    if (atLeast15)
        facts->monitors = m;
    else
        free(m);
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
        const QtScreen screen{QRect(QPoint(m->x, m->y), QSize(m->width, m->height) * (1.0 / scale)), scale};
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
        if (QRect(s.geometry.topLeft(), s.geometry.size() * s.devicePixelRatio).contains(p))
            return s;
    return list.isEmpty() ? std::nullopt : std::optional<QtScreen>(list.first());
}

// The pointer as QCursor::pos() gives it: the root pixel in the screen's
// points, rounded.
QPoint ownPointer()
{
    xcb_connection_t* c = displayConnection();
    if (!c)
        return QPoint();
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, rootWindow(c)), nullptr);
    if (!r)
        return QPoint();
    const QPoint p(r->root_x, r->root_y);
    free(r);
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
    // The platform layer reads the first X screen's root, where Qt would
    // take the one $DISPLAY names.
    if (!c || qtConnection() || ownConnectionScreen() != 0)
        return false;
    DisplayFacts facts;
    readDisplayFacts(c, &facts);
    const std::optional<double> scale = uniformQtScale(processEnvironment, facts.resources);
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
    return ownScreens() ? ownPointer() : QCursor::pos();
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
