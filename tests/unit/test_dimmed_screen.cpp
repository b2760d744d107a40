// The dimmed screen is made band by band as it is drawn: its pixels are
// those of black at 0.33 laid over the screenshot, and a frame drawn from it
// is the frame a whole dimmed picture gives, wherever the rectangle lies
// (fractional edges, across bands, past the screen) and at any scale.
#include "EditorFixture.h"

#include "canvas/DimmedScreen.h"

namespace zc::test {

namespace {

// A frame of the screen's size at the scale, filled with the sentinel, with
// `paint` drawn into it.
template <typename Paint>
QImage frameOf(const QSizeF& points, qreal scale, Paint paint)
{
    QImage frame(qRound(points.width() * scale), qRound(points.height() * scale), QImage::Format_ARGB32_Premultiplied);
    frame.fill(kSentinel);
    frame.setDevicePixelRatio(scale);
    {
        GraphicsContext g(&frame, points.height());
        paint(g);
    }
    return frame;
}

} // namespace

TEST(DimmedScreenTest, PixelsAreBlackAtAThirdOverTheScreenshot)
{
    // Every channel value, with the fourth byte as an X grab leaves it (0).
    QImage shot(256, 3, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x) {
        reinterpret_cast<quint32*>(shot.scanLine(0))[x] = quint32(x) << 16;
        reinterpret_cast<quint32*>(shot.scanLine(1))[x] = quint32(x) << 8;
        reinterpret_cast<quint32*>(shot.scanLine(2))[x] = quint32(x) | quint32(255 - x) << 16;
    }
    const QImage dimmed = DimmedScreen(shot, 0.33f).toImage();
    QImage opaque = shot.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage expected = dimmedImage(opaque);
    ASSERT_EQ(dimmed.size(), shot.size());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(dimmed.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
}

TEST(DimmedScreenTest, DrawnAsAWholeDimmedPictureIs)
{
    // Wide enough that a band is a few hundred rows: the screen is three.
    constexpr int kPixelsW = 2400, kPixelsH = 990;
    for (const qreal scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage shot = patternImage(kPixelsW, kPixelsH, scale);
        const QSizeF points = imagePointSize(shot);
        const DimmedScreen dim(shot, 0.33f);
        const QImage whole = dim.toImage();
        const qreal W = points.width(), H = points.height();
        const QRectF rects[] = {
            {0, 0, W, H},                         // the whole screen
            {-1, 0, 301.5, 40.25},                // the bottom strip, past the left edge
            {0, 20.5, 100.75, H - 20.5},          // a tall left strip, fractional
            {W - 200.3, 10.7, 200.3, H - 30.1},   // a right strip
            {50.5, H / 2 - 3.25, W - 101, 6.5},   // thin, where two bands meet
        };
        for (const QRectF& r : rects) {
            SCOPED_TRACE(QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString());
            const QImage expected = frameOf(points, scale, [&](GraphicsContext& g) {
                g.drawImage(whole, r, r, CompositingOperation::Copy, 1.0);
            });
            const QImage drawn = frameOf(points, scale, [&](GraphicsContext& g) { dim.draw(g, r); });
            EXPECT_TRUE(drawn == expected);
        }
    }
}

TEST(DimmedScreenTest, NoneDrawsNothing)
{
    const QImage frame = frameOf(QSizeF(40, 30), 1, [](GraphicsContext& g) { DimmedScreen().draw(g, {0, 0, 40, 30}); });
    EXPECT_EQ(frame.pixelColor(20, 15), kSentinel);
    EXPECT_TRUE(DimmedScreen(QImage(), 0.33f).isNull());
}

} // namespace zc::test
