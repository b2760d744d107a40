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

QRectF windowFrame(const QWidget* window)
{
    return flipRect(QRectF(window->geometry()), primaryScreenHeight());
}

void setWindowFrame(QWidget* window, const QRectF& frame)
{
    window->setGeometry(flipRect(frame, primaryScreenHeight()).toAlignedRect());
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
    const qreal h = view->parentWidget() ? view->parentWidget()->height() : frame.height();
    view->setGeometry(flipRect(frame, h).toAlignedRect());
}

} // namespace zc
