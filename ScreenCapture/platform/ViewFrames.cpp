/*
 * Converts between y-up frames and Qt's y-down geometry. Windows flip within the primary screen's
 * height and shift by its origin; views flip within their parent's height, with no shift. Height
 * and origin are read from the platform at each conversion, and count as zero when it has no
 * screen service.
 */
#include "platform/ViewFrames.h"

#include "platform/Geometry.h"
#include "platform/Platform.h"

#include <QWidget>

namespace zc {

qreal primaryScreenHeight()
{
    if (!platform().screens)
        return 0;
    const QList<ScreenInfo> screens = platform().screens->screens();
    return screens.isEmpty() ? 0 : screens.first().frame.height();
}

static QPoint primaryOrigin()
{
    return platform().screens ? platform().screens->primaryOrigin() : QPoint();
}

QRect qtGeometryForFrame(const QRectF& r)
{
    const QRectF g = flipRect(r, primaryScreenHeight()).translated(primaryOrigin());
    const int left = qRound(g.left()), top = qRound(g.top());
    // The size comes from rounded edges: 10.4 to 20.6 becomes 10 to 21, and a neighbour starting
    // at 20.6 also starts at 21.
    return QRect(left, top, qRound(g.left() + g.width()) - left, qRound(g.top() + g.height()) - top);
}

QRectF frameFromQtGeometry(const QRect& g)
{
    return flipRect(QRectF(g.translated(-primaryOrigin())), primaryScreenHeight());
}

QRectF windowFrame(const QWidget* window)
{
    return frameFromQtGeometry(window->geometry());
}

void setWindowFrame(QWidget* window, const QRectF& frame)
{
    window->setGeometry(qtGeometryForFrame(frame));
}

static qreal spaceHeight(const QWidget* view)
{
    return view->parentWidget() ? view->parentWidget()->height() : view->height();
}

QRectF viewFrame(const QWidget* view)
{
    return flipRect(QRectF(view->geometry()), spaceHeight(view));
}

void setViewFrame(QWidget* view, const QRectF& frame)
{
    // Without a parent the new height is used, as view->height() is still the old one; a frame at
    // y = 0 then stays at 0.
    const qreal h = view->parentWidget() ? view->parentWidget()->height() : frame.height();
    view->setGeometry(flipRect(frame, h).toAlignedRect());
}

} // namespace zc
