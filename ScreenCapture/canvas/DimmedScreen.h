#pragma once
// The screenshot under black of a given alpha, as the frame shows it around
// the region. It is never kept whole: each draw dims the screenshot's rows
// it needs, a band at a time, on the way into the frame, so that the
// process holds one picture of the screen fewer (a frame at 8K is 133 MB).
#include "platform/Painting.h"

#include <QImage>
#include <QRectF>

namespace zc {

class DimmedScreen {
public:
    // None: draws nothing.
    DimmedScreen() = default;
    // The screenshot (shared, not copied) under black at `alpha`, drawn
    // source-atop: on an opaque picture each channel times (1 - alpha),
    // rounded; the result is opaque.
    DimmedScreen(const QImage& screenshot, float alpha);

    bool isNull() const { return m_source.isNull(); }
    // Changes whenever the picture does.
    qint64 cacheKey() const { return m_source.cacheKey(); }
    qreal devicePixelRatio() const { return m_source.devicePixelRatio(); }
    // Its size in points, the screenshot's.
    QSizeF pointSize() const { return imagePointSize(m_source); }

    // The part `rect` (y-up points, the same in the screenshot and the
    // context) into the context, copied over what it holds there, as
    // GraphicsContext::drawImage copies a whole dimmed picture.
    void draw(GraphicsContext& g, const QRectF& rect) const;
    // The device pixels `pixels` of the dimmed screenshot.
    QImage pixels(const QRect& pixels) const;
    // The whole dimmed picture (a frame of memory), at the screenshot's
    // scale.
    QImage toImage() const;

private:
    // Dims `count` pixels from `in` into `out`.
    void dimRow(const uchar* in, uchar* out, int count) const;
    // The screenshot's pixels `r` dimmed into `out` (at least r's size).
    void dimInto(const QRect& r, QImage& out) const;

    QImage m_source;
    int m_keep = 255; // each channel times m_keep / 255, rounded
    // The band being drawn, kept from one draw to the next: a fresh one
    // each time would fault in its pages every frame.
    mutable QImage m_band;
};

} // namespace zc
