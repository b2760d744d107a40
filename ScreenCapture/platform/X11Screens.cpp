#include "platform/X11Screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

namespace zc {

QList<QScreen*> orderedScreens()
{
    QList<QScreen*> list = QGuiApplication::screens();
    // The desktop's primary screen (RandR's) holds the origin of the
    // editor's global coordinates, wherever it lies on the root.
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary && list.removeOne(primary))
        list.prepend(primary);
    return list;
}

QPoint primaryQtOrigin()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().topLeft() : QPoint();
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

QPoint X11Screens::primaryOrigin()
{
    return primaryQtOrigin();
}

} // namespace zc
