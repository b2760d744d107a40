// The JPEG encoder: full colour resolution, strips that join into the bytes
// of a serial encoding with the same restart interval, and libjpeg's errors
// reported as an empty result instead of ending the process.
#include "EditorFixture.h"

#include "platform/JpegEncoder.h"

#include <QPainter>

#include <cmath>

namespace zc::test {

namespace {

// Peak signal-to-noise ratio over the three colour channels, in dB.
double psnr(const QImage& a, const QImage& b)
{
    double squares = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                squares += double(d) * d;
        }
    const double mse = squares / (3.0 * a.width() * a.height());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// What a screenshot holds that subsampled colour smears: one-pixel coloured
// lines on white and coloured text.
QImage sharpColours(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < w; x += 2)
        for (int y = 0; y < h; ++y)
            image.setPixel(x, y, x % 4 == 0 ? qRgb(230, 20, 20) : qRgb(20, 40, 230));
    for (int y = 0; y < h; y += 5)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(20, 200, 40));
    QPainter painter(&image);
    painter.setPen(QColor(200, 0, 200));
    painter.fillRect(QRect(0, h / 2, w, h / 2), Qt::white);
    for (int y = h / 2 + 12; y < h; y += 14)
        painter.drawText(2, y, QStringLiteral("Coloured text 0123456789 abcdefghij"));
    return image;
}

// Noise: at the best quality its JPEG is larger than its raw pixels, so
// each strip outgrows the room set aside for it in the joined image.
QImage noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, 0xFF000000u | (state >> 8));
        }
    return image;
}

// The sampling factors of the frame's components, as the SOF0 segment says.
std::vector<int> samplingFactors(const QByteArray& jpeg)
{
    const auto* d = reinterpret_cast<const unsigned char*>(jpeg.constData());
    for (qsizetype i = 2; i + 9 < jpeg.size() && d[i] == 0xFF;) {
        const int len = (d[i + 2] << 8) | d[i + 3];
        if (d[i + 1] == 0xC0) {
            std::vector<int> factors;
            for (int c = 0; c < d[i + 9]; ++c)
                factors.push_back(d[i + 11 + 3 * c]);
            return factors;
        }
        i += 2 + len;
    }
    return {};
}

} // namespace

TEST(JpegEncoder, StripsJoinIntoTheSerialBytes)
{
    // An MCU is 8 rows high at full colour resolution.
    struct Case { int w, h, strips, restartRows; };
    const Case cases[] = {
        {1000, 999, 7, 18}, // 125 MCU rows in 7 strips of 18, the last one short
        {1001, 640, 4, 20}, // odd width, strips of 20 MCU rows
        {333, 40, 2, 3},    // 5 MCU rows: strips of 3 and 2
        {64, 16, 3, 1},     // 2 MCU rows: 2 strips of 1
        {64, 8, 3, 0},      // one MCU row: one strip whatever was asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.strips);
        for (const QImage& picture : {patternImage(c.w, c.h, 1.0), sharpColours(c.w, c.h), noise(c.w, c.h)}) {
            const QByteArray parallel = encodeJpeg(picture, 100, c.strips);
            ASSERT_FALSE(parallel.isEmpty());
            EXPECT_EQ(parallel, encodeJpegSerial(picture, 100, c.restartRows));
            const QImage decoded = QImage::fromData(parallel, "JPEG").convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(decoded.size(), picture.size());
        }
        const QImage sharp = sharpColours(c.w, c.h);
        const QImage decoded = QImage::fromData(encodeJpeg(sharp, 100, c.strips), "JPEG").convertToFormat(QImage::Format_RGB32);
        EXPECT_GT(psnr(decoded, sharp), 45.0);
    }
}

TEST(JpegEncoder, KeepsFullColourResolution)
{
    const QImage sharp = sharpColours(1280, 720);
    for (int strips : {1, 6}) {
        SCOPED_TRACE(strips);
        const QByteArray jpeg = encodeJpeg(sharp, 100, strips);
        // Each of Y, Cb and Cr sampled 1x1: 4:4:4.
        EXPECT_EQ(samplingFactors(jpeg), (std::vector<int>{0x11, 0x11, 0x11}));
        const QImage decoded = QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(decoded.size(), sharp.size());
        // Subsampled colour (4:2:0) gives about 15 dB here; 4:4:4 about 55.
        EXPECT_GT(psnr(decoded, sharp), 45.0);
        // A one-pixel red line stays red beside a blue one.
        EXPECT_TRUE(near(decoded.pixelColor(4, 1), QColor(230, 20, 20), 12));
        EXPECT_TRUE(near(decoded.pixelColor(6, 1), QColor(20, 40, 230), 12));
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
}

TEST(JpegEncoder, FailureIsAnEmptyResultWithItsReason)
{
    struct Case { const char* what; QSize size; int strips; };
    const Case cases[] = {
        {"no image", QSize(0, 0), 0},
        // libjpeg refuses in every strip's thread at once.
        {"wider than JPEG allows, in strips", QSize(kJpegMaxDimension + 500, 64), 8},
        {"wider than JPEG allows, serial", QSize(kJpegMaxDimension + 1, 8), 1},
        {"taller than JPEG allows", QSize(2, kJpegMaxDimension + 1), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image;
        if (!c.size.isEmpty()) {
            image = QImage(c.size, QImage::Format_RGB32);
            image.fill(Qt::gray);
        }
        QString error;
        EXPECT_TRUE(encodeJpeg(image, 100, c.strips, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
        QString serialError;
        EXPECT_TRUE(encodeJpegSerial(image, 100, 0, &serialError).isEmpty());
        EXPECT_FALSE(serialError.isEmpty());
    }
    // The largest size JPEG allows still encodes, and a failure leaves
    // nothing behind that spoils the next encoding.
    QImage widest(kJpegMaxDimension, 8, QImage::Format_RGB32);
    widest.fill(Qt::gray);
    const QImage decoded = QImage::fromData(encodeJpeg(widest, 100, 1), "JPEG");
    EXPECT_EQ(decoded.size(), widest.size());
}

} // namespace zc::test
