// The mosaic picture: block colours taken from each block's top-left pixel,
// the last row and column left as they are, one pixel per point.
#include "editor/MosaicImage.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace zc {
namespace {

// Pixel (row, column) of the source carries its own position: every pixel
// differs, and an output pixel tells which source pixel it came from.
QRgb cell(int row, int column) { return qRgb(row * 20, column * 20, 7); }

QImage numbered(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            img.setPixel(c, r, cell(r, c));
    return img;
}

// The 10 x 10, block 4 example, written out: each output pixel as the
// "row column" of the source pixel it shows. Rows 0-3 and 4-7 form blocks at
// columns 0-3, 4-7 and 8; row 8 forms one-row blocks; row 9 and column 9 keep
// their own pixels.
const char* const expected10x10[10] = {
    "00 00 00 00 04 04 04 04 08 09",
    "00 00 00 00 04 04 04 04 08 19",
    "00 00 00 00 04 04 04 04 08 29",
    "00 00 00 00 04 04 04 04 08 39",
    "40 40 40 40 44 44 44 44 48 49",
    "40 40 40 40 44 44 44 44 48 59",
    "40 40 40 40 44 44 44 44 48 69",
    "40 40 40 40 44 44 44 44 48 79",
    "80 80 80 80 84 84 84 84 88 89",
    "90 91 92 93 94 95 96 97 98 99",
};

void expectExample(const QImage& out)
{
    ASSERT_EQ(out.size(), QSize(10, 10));
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const char* code = expected10x10[r] + c * 3;
            const QRgb want = cell(code[0] - '0', code[1] - '0');
            EXPECT_EQ(out.pixel(c, r), want) << "row " << r << " column " << c;
        }
}

TEST(Mosaic, tenByTenBlockFourExample)
{
    const QImage out = generateMosaic(numbered(10, 10), 10, 10, 4);
    expectExample(out);
    EXPECT_EQ(out.devicePixelRatio(), 1.0);
    EXPECT_FALSE(out.hasAlphaChannel());
}

TEST(Mosaic, screenOfScaleTwoWorksInPoints)
{
    // 20 x 20 pixels, 10 x 10 points: each point is a 2 x 2 square of one
    // colour, so scaling to one pixel per point gives the numbered picture.
    QImage hidpi(20, 20, QImage::Format_RGB32);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c)
            hidpi.setPixel(c, r, cell(r / 2, c / 2));
    hidpi.setDevicePixelRatio(2.0);
    expectExample(generateMosaic(hidpi, 10, 10, 4));
}

TEST(Mosaic, resultIsOpaqueWhateverTheFourthByteHeld)
{
    // X servers leave the padding byte of 24-bit pixels at 0.
    QImage grab(10, 10, QImage::Format_RGB32);
    for (int r = 0; r < 10; ++r) {
        auto* line = reinterpret_cast<quint32*>(grab.scanLine(r));
        for (int c = 0; c < 10; ++c)
            line[c] = cell(r, c) & 0x00ffffffu;
    }
    const QImage out = generateMosaic(grab, 10, 10, 4);
    for (int r = 0; r < 10; ++r) {
        const auto* line = reinterpret_cast<const quint32*>(out.constScanLine(r));
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(line[c] >> 24, 0xffu) << r << "," << c;
    }
    expectExample(out);
}

struct BlockCase {
    int w, h, block;
};

class MosaicBlocks : public ::testing::TestWithParam<BlockCase> {};

// Every pixel against the rule, for sizes that do and do not divide by the
// block, and degenerate sizes.
TEST_P(MosaicBlocks, eachPixelFollowsTheRule)
{
    const BlockCase k = GetParam();
    const QImage in = numbered(k.w, k.h);
    const QImage out = generateMosaic(in, k.w, k.h, k.block);
    ASSERT_EQ(out.size(), QSize(k.w, k.h));
    for (int r = 0; r < k.h; ++r)
        for (int c = 0; c < k.w; ++c) {
            const bool visited = r < k.h - 1 && c < k.w - 1;
            const QRgb want = visited ? in.pixel(c - c % k.block, r - r % k.block) : in.pixel(c, r);
            ASSERT_EQ(out.pixel(c, r), want) << "row " << r << " column " << c;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MosaicBlocks,
                         ::testing::Values(BlockCase{10, 10, 4}, BlockCase{12, 9, 4}, BlockCase{13, 13, 3},
                                           BlockCase{9, 12, 1}, BlockCase{1, 1, 4}, BlockCase{1, 7, 4},
                                           BlockCase{7, 1, 4}));

TEST(Mosaic, noScreenshotGivesBlack)
{
    const QImage out = generateMosaic(QImage(), 6, 5, 4);
    ASSERT_EQ(out.size(), QSize(6, 5));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(out.pixel(c, r), qRgb(0, 0, 0));
}

TEST(Mosaic, emptySizeGivesNoImage)
{
    EXPECT_TRUE(generateMosaic(numbered(4, 4), 0, 4, 4).isNull());
    EXPECT_TRUE(generateMosaic(numbered(4, 4), 4, -1, 4).isNull());
}

} // namespace
} // namespace zc
