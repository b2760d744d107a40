#include "platform/X11Screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

namespace zc {

QList<QScreen*> orderedScreens()
{
    QList<QScreen*> list = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    // A screen at the root's origin leads, as the editor expects the screen
    // at (0, 0) first; without one, the desktop's primary screen leads.
    for (QScreen* s : list)
        if (s->geometry().topLeft() == QPoint(0, 0)) { primary = s; break; }
    if (primary && list.removeOne(primary))
        list.prepend(primary);
    return list;
}

QScreen* screenAtQtPoint(const QPointF& p)
{
    for (QScreen* s : orderedScreens())
        if (QRectF(s->geometry()).contains(p))
            return s;
    return QGuiApplication::primaryScreen();
}

static QScreen* screenAtNative(const QPoint& p)
{
    for (QScreen* s : orderedScreens()) {
        const QRect g = s->geometry();
        const qreal dpr = s->devicePixelRatio();
        if (QRect(g.topLeft(), g.size() * dpr).contains(p))
            return s;
    }
    return QGuiApplication::primaryScreen();
}

QPointF nativeToQt(const QPoint& p)
{
    QScreen* s = screenAtNative(p);
    if (!s)
        return p;
    const QPointF o = s->geometry().topLeft();
    return o + (QPointF(p) - o) / s->devicePixelRatio();
}

QList<ScreenInfo> X11Screens::screens()
{
    QList<ScreenInfo> out;
    const QList<QScreen*> list = orderedScreens();
    if (list.isEmpty())
        return out;
    const QRect p = list.first()->geometry();
    for (QScreen* s : list) {
        const QRect g = s->geometry();
        ScreenInfo info;
        info.frame = QRectF(g.x() - p.x(), (p.y() + p.height()) - (g.y() + g.height()), g.width(), g.height());
        info.backingScale = s->devicePixelRatio();
        out.append(info);
    }
    return out;
}

QPointF X11Screens::mouseLocation()
{
    const QList<QScreen*> list = orderedScreens();
    const QPoint pos = QCursor::pos();
    if (list.isEmpty())
        return pos;
    const QRect p = list.first()->geometry();
    return QPointF(pos.x() - p.x(), (p.y() + p.height()) - pos.y());
}

} // namespace zc
