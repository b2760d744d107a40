#include "platform/X11Screens.h"

#include "platform/QtScaleRules.h"
#include "platform/X11Connection.h"
#include "platform/X11ScreensQuery.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// The rectangles Qt's screens were made of, asked again whenever Qt's
// screens change.
const QList<QRect>& nativeRectsOf(const QList<QtScreen>& list)
{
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
    return rects;
}

// Qt's screens on the program's X screen (Qt lists those of the display's
// other X screens too, whose root coordinates overlap ours), with the root
// pixels of each.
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
    const QList<QRect>& rects = nativeRectsOf(list);
    for (QtScreen& s : list)
        s.native = nearestNative(s, rects);
    return list;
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

void forgetScreensWithoutQt()
{
    ownScreens().reset();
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
