// The strip-parallel JPEG encoder gives the bytes of a serial encoding with
// the same restart interval, and decodes to the picture.
#include "EditorFixture.h"

#include "platform/JpegEncoder.h"

namespace zc::test {

TEST(JpegEncoder, StripsJoinIntoTheSerialBytes)
{
    struct Case { int w, h, strips, restartRows; };
    const Case cases[] = {
        {1000, 999, 7, 9},  // 63 MCU rows in 7 strips of 9, the last one short
        {1001, 640, 4, 10}, // odd width, strips of 10 MCU rows
        {333, 40, 2, 2},    // 3 MCU rows: strips of 2 and 1
        {64, 16, 3, 1},     // one MCU row: one strip whatever was asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.strips);
        const QImage picture = patternImage(c.w, c.h, 1.0);
        const QByteArray parallel = encodeJpeg(picture, 100, c.strips);
        // A smooth picture, so that the subsampled colour stays close.
        QImage smooth(c.w, c.h, QImage::Format_RGB32);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                smooth.setPixel(x, y, qRgb(x * 255 / c.w, y * 255 / c.h, 128));
        const int rows = (c.h + 15) / 16;
        const QByteArray serial = encodeJpegSerial(picture, 100, rows <= 1 ? 0 : c.restartRows);
        ASSERT_FALSE(parallel.isEmpty());
        EXPECT_EQ(parallel, serial);
        const QImage decoded = QImage::fromData(encodeJpeg(smooth, 100, c.strips), "JPEG");
        ASSERT_EQ(decoded.size(), smooth.size());
        for (const QPoint p : {QPoint(0, 0), QPoint(c.w / 2, c.h / 2), QPoint(c.w - 1, c.h - 1)})
            EXPECT_TRUE(near(decoded.pixelColor(p), smooth.pixelColor(p), 6));
    }
}

TEST(JpegEncoder, FlatColoursSurviveAtBestQuality)
{
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 90));
    const QImage decoded = QImage::fromData(encodeJpeg(picture, 100), "JPEG");
    ASSERT_EQ(decoded.size(), picture.size());
    for (const QPoint p : {QPoint(0, 0), QPoint(960, 540), QPoint(1919, 1079), QPoint(5, 1070)})
        EXPECT_TRUE(near(decoded.pixelColor(p), QColor(200, 30, 90), 2));
    EXPECT_TRUE(encodeJpeg(QImage(), 100).isEmpty());
}

} // namespace zc::test
