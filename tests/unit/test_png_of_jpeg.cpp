// The clipboard's PNG: exactly the pixels QImage decodes from the JPEG,
// whether the JPEG is decoded strip by strip (restart markers at row
// boundaries, at full colour resolution) or in one piece (anything else).
#include "platform/JpegEncoder.h"
#include "platform/PngOfJpeg.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <atomic>
#include <functional>
#include <thread>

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

QImage flat(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(40, 90, 200));
    return image;
}

QImage noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, rng.generate() | 0xff000000u);
    return image;
}

// A desktop-like picture: flat panels, text-like specks, a gradient.
QImage desktop(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool speck = (x / 3 + y / 5) % 7 == 0 && y % 40 > 20;
            image.setPixel(x, y, speck ? qRgb(20, 20, 20) : x < w / 4 ? qRgb(240, 240, 240) : qRgb(x & 0xff, 128, y & 0xff));
        }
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
        {"one pixel wide", [] { return encodeJpeg(busy(1, 300), 100, 3); }},
        {"odd widths", [] { return encodeJpeg(noise(7, 41), 100, 2); }},
        {"odd widths, one piece", [] { return encodeJpegSerial(desktop(997, 33), 90, 0); }},
        {"a single row", [] { return encodeJpeg(busy(2001, 1), 100); }},
        {"a single row, one piece", [] { return encodeJpegSerial(noise(513, 1), 100, 0); }},
        {"flat colour", [] { return encodeJpeg(flat(1920, 200), 100, 6); }},
        {"noise", [] { return encodeJpeg(noise(1280, 300), 100, 5); }},
        {"a desktop", [] { return encodeJpeg(desktop(1366, 300), 90, 7); }},
        {"8K wide", [] { return encodeJpeg(desktop(7680, 48), 100, 3); }},
        {"wider than the deflate window reaches", [] { return encodeJpeg(desktop(11001, 24), 100, 2); }},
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

// Read from the front while it is made, as a paste sends it: the bytes
// read, piece by piece, are the whole PNG, whatever the pieces' sizes.
TEST(PngOfJpeg, ReadWhileMadeGivesTheWholePng)
{
    struct Case {
        const char* name;
        QByteArray jpeg;
        size_t piece;
    };
    const Case cases[] = {
        {"strips, pieces of 64 KiB", encodeJpeg(desktop(3000, 900), 100, 30), 65536},
        {"strips, pieces of 7 bytes", encodeJpeg(noise(300, 200), 100, 10), 7},
        {"one piece", encodeJpegSerial(desktop(1500, 700), 95, 0), 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> told{0};
        PngMaking making(c.jpeg, [&] { ++told; });
        QByteArray read;
        std::vector<char> piece(c.piece);
        // Bounded: every round either reads or finds the making's state changed.
        for (;;) {
            const PngMaking::State state = making.state();
            const size_t n = making.read(size_t(read.size()), piece.data(), piece.size());
            read.append(piece.data(), qsizetype(n));
            if (n == 0 && state != PngMaking::State::Making)
                break;
            if (n == 0)
                std::this_thread::yield();
        }
        ASSERT_EQ(making.state(), PngMaking::State::Done);
        EXPECT_EQ(size_t(read.size()), making.ready());
        EXPECT_GE(told.load(), 1);
        const QByteArray whole = making.whole();
        EXPECT_TRUE(read == whole);
        EXPECT_TRUE(rgb(read, "PNG") == rgb(c.jpeg, "JPEG"));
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
