// The clipboard's PNG: exactly the pixels QImage decodes from the JPEG,
// whether the JPEG is decoded strip by strip (restart markers at row
// boundaries, at full colour resolution) or in one piece (anything else).
#include "platform/JpegEncoder.h"
#include "platform/PngOfJpeg.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <functional>

namespace zc::test {

namespace {

// Every pixel differs from its neighbours; sizes that are no multiple of
// an MCU leave partial blocks at the right and the bottom.
QImage busy(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) & 0xff, (y * 13) & 0xff, ((x ^ y) * 5) & 0xff));
    return image;
}

// A JPEG written by Qt's own writer (4:2:0 sampling), progressive if asked.
QByteArray qtJpeg(const QImage& image, bool progressive)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return data;
}

QImage rgb(const QByteArray& data, const char* format)
{
    QImage image;
    EXPECT_TRUE(image.loadFromData(data, format)) << format;
    return image.convertToFormat(QImage::Format_RGB888);
}

} // namespace

TEST(PngOfJpeg, HoldsExactlyThePixelsOfTheJpeg)
{
    struct Case {
        const char* name;
        std::function<QByteArray()> jpeg;
    };
    const Case cases[] = {
        {"our strips, 4 of them", [] { return encodeJpeg(busy(1003, 517), 100, 4); }},
        {"our strips, one MCU row each", [] { return encodeJpeg(busy(333, 64), 100, 8); }},
        {"a restart marker every 3 MCU rows", [] { return encodeJpegSerial(busy(250, 100), 100, 3); }},
        {"no restart markers", [] { return encodeJpegSerial(busy(640, 480), 95, 0); }},
        {"one pixel", [] { return encodeJpeg(busy(1, 1), 100); }},
        {"subsampled colour", [] { return qtJpeg(busy(301, 203), false); }},
        {"progressive", [] { return qtJpeg(busy(301, 203), true); }},
        {"grey", [] { return qtJpeg(busy(120, 90).convertToFormat(QImage::Format_Grayscale8), false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray jpeg = c.jpeg();
        ASSERT_FALSE(jpeg.isEmpty());
        const QByteArray png = pngOfJpeg(jpeg);
        ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
        // Qt's PNG reader checks every chunk's CRC and the zlib stream's
        // Adler-32.
        const QImage fromPng = rgb(png, "PNG"), fromJpeg = rgb(jpeg, "JPEG");
        ASSERT_EQ(fromPng.size(), fromJpeg.size());
        EXPECT_TRUE(fromPng == fromJpeg);
    }
}

TEST(PngOfJpeg, KeepsTheJpegsDensity)
{
    QImage image = busy(64, 32);
    image.setDotsPerMeterX(3780); // 96 dots per inch, as the encoder writes
    image.setDotsPerMeterY(3780);
    QImage back;
    ASSERT_TRUE(back.loadFromData(pngOfJpeg(encodeJpeg(image, 100)), "PNG"));
    EXPECT_EQ(back.dotsPerMeterX(), 3780);
    EXPECT_EQ(back.dotsPerMeterY(), 3780);
}

TEST(PngOfJpeg, WhatIsNoJpegGivesNothing)
{
    const QByteArray jpeg = encodeJpeg(busy(40, 40), 100);
    const QByteArray noScan = jpeg.left(jpeg.indexOf("\xff\xda"));
    for (const QByteArray& data : {QByteArray(), QByteArray("not an image"), QByteArray("\xff\xd8\xff", 3), noScan})
        EXPECT_TRUE(pngOfJpeg(data).isEmpty()) << data.size() << " bytes";
}

} // namespace zc::test
