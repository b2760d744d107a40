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

QByteArray rootResources(xcb_connection_t* c)
{
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootWindow(c), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 20), nullptr);
    QByteArray text;
    if (r) {
        text = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        free(r);
    }
    return text;
}

// The active monitors as Qt's X platform makes its screens of them: the
// root position kept, the size divided by the scale (Qt multiplies by its
// inverse and rounds), the primary monitor first, or else the first one.
std::optional<QList<QtScreen>> randrScreens(xcb_connection_t* c, qreal scale)
{
    xcb_randr_query_version_reply_t* v =
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr);
    const bool monitors = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
    free(v);
    if (!monitors)
        return std::nullopt;
    xcb_randr_get_monitors_reply_t* r =
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, rootWindow(c), 1), nullptr);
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
    free(r);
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
    const std::optional<double> scale = uniformQtScale(processEnvironment, rootResources(c));
    if (!scale)
        return false;
    ownScreens() = randrScreens(c, *scale);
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
