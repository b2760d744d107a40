// The watermarks: where the picture copies and text boxes go, the picture
// drawn over the image (checked against laying every copy over the last),
// the loading of the picture with its bounds and cache, and the turned text.
#include "EditorFixture.h"

#include "canvas/Watermark.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <cmath>

namespace zc::test {

using namespace watermark;

namespace {

WatermarkPictureStr pictureSettings(int showType, int offset = 20, int stepX = 60, int stepY = 60)
{
    WatermarkPictureStr s;
    s.initDefaultValue();
    s.nShowType = showType;
    s.nShowOffset = offset;
    s.nWidthInterval = stepX;
    s.nHeightInterval = stepY;
    s.strWatermarkFilepath = QStringLiteral("x");
    return s;
}

// The lower left corners of the single copies of a placement kind.
QList<QPoint> singleCorners(const WatermarkPictureStr& s, const QRectF& region, QSize m)
{
    const WholeRegion r = wholeRegion(region);
    QList<QPoint> out;
    for (int anchor : pictureAnchors(s, r.W, r.H)) {
        const QPoint d = anchorOffset(anchor, r.W, r.H, m.width(), m.height(), s.nShowOffset);
        out.append(QPoint(r.L + d.x(), r.B + d.y()));
    }
    return out;
}

QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The CRC of a PNG chunk (type and data).
quint32 pngCrc(const QByteArray& bytes)
{
    quint32 c = 0xffffffffu;
    for (char ch : bytes) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xffffffffu;
}

// A well-formed PNG whose header announces other dimensions than its data.
QByteArray pngAnnouncing(quint32 width, quint32 height)
{
    QByteArray bytes = png(solid(4, 4, Qt::red));
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = char(width >> (24 - 8 * i));
        bytes[20 + i] = char(height >> (24 - 8 * i));
    }
    const quint32 crc = pngCrc(bytes.mid(12, 17)); // "IHDR" and its 13 bytes
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = char(crc >> (24 - 8 * i));
    return bytes;
}

} // namespace

TEST(WatermarkPlacement, PictureCopiesAtTheAnchors)
{
    const QRectF region(10, 10, 300, 200);
    struct Case {
        int showType;
        QRectF region;
        QSize picture;
        QList<QPoint> corners;
    };
    const Case cases[] = {
        {1, region, {100, 40}, {{110, 90}}},
        {2, region, {100, 40}, {{190, 150}}},
        {1, region, {400, 300}, {{10, 10}}}, // larger than the region: from its lower left
        {2, region, {400, 300}, {{10, 10}}},
        {1, {10.9, 10.9, 300.9, 200.9}, {100, 40}, {{110, 90}}}, // whole points, truncated
        {3, {0, 0, 599, 700}, {100, 40}, {{249, 330}}},
        {3, {0, 0, 600, 600}, {100, 40}, {{250, 280}, {20, 20}, {480, 20}, {20, 540}, {480, 540}}},
        {0, region, {100, 40}, {}},
        {5, region, {100, 40}, {}},
        {4, region, {100, 40}, {}}, // tiled: its own grid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.showType << " picture " << c.picture.width());
        EXPECT_EQ(singleCorners(pictureSettings(c.showType), c.region, c.picture), c.corners);
    }
    EXPECT_EQ(anchorOffset(9, 300, 200, 10, 10, 20), QPoint(0, 0));
    EXPECT_EQ(anchorOffset(4, 300, 200, 290, 190, 20), QPoint(0, 0)); // negative offsets become 0
    // Any offset a request can carry.
    EXPECT_EQ(anchorOffset(2, 300, 200, 100, 40, INT_MIN), QPoint(kFarAway, 0));
    EXPECT_EQ(anchorOffset(3, 300, 200, 100, 40, INT_MAX), QPoint(kFarAway, 0));
    EXPECT_EQ(anchorOffset(4, INT_MAX, INT_MAX, INT_MIN, INT_MIN, INT_MIN), QPoint(kFarAway, kFarAway));
}

TEST(WatermarkPlacement, TilingGridAndItsBounds)
{
    const WholeRegion r = wholeRegion(QRectF(100, 100, 200, 130));
    const TileGrid g = tileGrid(pictureSettings(4, 20, 60, 60), r);
    const QList<QPoint> expected = {{120, 120}, {120, 180}, {120, 240}, {180, 120}, {180, 180}, {180, 240},
                                    {240, 120}, {240, 180}, {240, 240}, {300, 120}, {300, 180}, {300, 240}};
    EXPECT_EQ(gridCorners(g), expected);

    // A step of 0 or less tiles nothing.
    for (auto [sx, sy] : {std::pair{0, 60}, {60, 0}, {-5, 60}, {60, -1}, {0, 0}})
        EXPECT_TRUE(tileGrid(pictureSettings(4, 20, sx, sy), r).isEmpty()) << sx << "," << sy;
    // A step of one point: at most one copy per point of the region.
    const WholeRegion big = wholeRegion(QRectF(0, 0, 3840, 2160));
    const TileGrid tiny = tileGrid(pictureSettings(4, 20, 1, 1), big);
    EXPECT_EQ(tiny.count(), 3840LL * 2160);
    EXPECT_EQ(tileGrid(pictureSettings(4, 20, 1, 1), wholeRegion(QRectF(0, 0, 0, 50))).count(), 0);
}

TEST(WatermarkPlacement, PictureWantedFromTheSmallestRegion)
{
    WatermarkPictureStr s;
    s.initDefaultValue();
    s.strWatermarkFilepath = QStringLiteral("/p.png");
    EXPECT_FALSE(pictureWanted(s, wholeRegion(QRectF(0, 0, 59, 500))));
    EXPECT_FALSE(pictureWanted(s, wholeRegion(QRectF(0, 0, 59.9, 500))));
    EXPECT_TRUE(pictureWanted(s, wholeRegion(QRectF(0, 0, 60, 0.5)))); // any height
    s.strWatermarkFilepath.clear();
    EXPECT_FALSE(pictureWanted(s, wholeRegion(QRectF(0, 0, 600, 600))));
}

TEST(WatermarkPlacement, TextBoxes)
{
    WatermarkTextStr s;
    s.initDefaultValue();
    s.strText = QStringLiteral("mark");
    const WholeRegion r = wholeRegion(QRectF(0, 0, 800, 600));
    EXPECT_TRUE(textWanted(s, r));
    EXPECT_EQ(textBoxCorners(s, r), (QList<QPoint>{{300, 20}, {300, 170}, {300, 320}, {300, 470}, {300, 620}}));
    // The first box of a column comes in any case.
    EXPECT_EQ(textBoxCorners(s, wholeRegion(QRectF(10, 10, 200, 10))), (QList<QPoint>{{10, 30}}));

    s.nShowType = 1;
    EXPECT_EQ(textBoxCorners(s, r), (QList<QPoint>{{300, 275}}));
    s.nShowType = 2;
    EXPECT_EQ(textBoxCorners(s, wholeRegion(QRectF(10, 10, 300, 200))), (QList<QPoint>{{90, 140}}));
    s.nShowType = 4;
    const QList<QPoint> grid = textBoxCorners(s, wholeRegion(QRectF(0, 0, 300, 150)));
    // Columns 20, 170, 320 (< 300 + 60); rows 20, 170 (< 150 + 60).
    EXPECT_EQ(grid, (QList<QPoint>{{20, 20}, {20, 170}, {170, 20}, {170, 170}, {320, 20}, {320, 170}}));
    s.nShowType = 0;
    EXPECT_TRUE(textBoxCorners(s, r).isEmpty());
    for (int kind : {3, 4}) {
        s.nShowType = kind;
        s.nVerticalInterval = 0;
        EXPECT_TRUE(textBoxCorners(s, r).isEmpty()) << kind;
        s.nVerticalInterval = 150;
    }

    s.nShowType = 3;
    EXPECT_FALSE(textWanted(s, wholeRegion(QRectF(0, 0, 800, 59))));
    s.strText.clear();
    EXPECT_FALSE(textWanted(s, r));
}

namespace {

// A reference: every copy drawn whole by a painter, source-over, in order,
// at the image's scale.
QImage paintCopies(QImage target, const QImage& picture, const TileGrid& g)
{
    const qreal H = imagePointSize(target).height();
    const QSize m = picturePointSize(picture);
    GraphicsContext ctx(&target, H);
    for (const QPoint& p : gridCorners(g))
        ctx.drawImage(picture, QRectF(p, QSizeF(m)), QRectF(QPointF(0, 0), QSizeF(m)),
                      CompositingOperation::SourceOver, 1.0);
    return target;
}

// The exact reference at scale 1: each copy laid over the pixel in order,
// in doubles, from the picture's premultiplied pixels.
QImage layeredCopies(const QImage& target, const QImage& picture, const TileGrid& g)
{
    const QImage pic = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QList<QPoint> corners = gridCorners(g);
    QImage out = target.copy();
    const int H = target.height();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < target.width(); ++x) {
            const QRgb under = target.pixel(x, y);
            double rgb[3] = {qRed(under) / 255.0, qGreen(under) / 255.0, qBlue(under) / 255.0};
            const int Y = H - 1 - y; // y-up
            for (const QPoint& c : corners) {
                const int u = x - c.x(), v = Y - c.y();
                if (u < 0 || v < 0 || u >= pic.width() || v >= pic.height())
                    continue;
                const QRgb p = pic.pixel(u, pic.height() - 1 - v);
                const double keep = 1 - qAlpha(p) / 255.0;
                rgb[0] = qRed(p) / 255.0 + rgb[0] * keep;
                rgb[1] = qGreen(p) / 255.0 + rgb[1] * keep;
                rgb[2] = qBlue(p) / 255.0 + rgb[2] * keep;
            }
            out.setPixel(x, y, qRgb(qRound(rgb[0] * 255), qRound(rgb[1] * 255), qRound(rgb[2] * 255)));
        }
    return out;
}

// The most any channel of two images differs by.
int largestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

// A picture with a different colour in every 2 x 2 block, some of it
// half transparent and some fully transparent.
QImage patchwork(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int alpha = (x / 2 + y / 2) % 3 == 0 ? 255 : (x / 2 + y / 2) % 3 == 1 ? 128 : 0;
            img.setPixel(x, y, qRgba(40 * (x / 2) % 256, 30 * (y / 2) % 256, 200, alpha));
        }
    return img;
}

} // namespace

// Copies apart give exactly what a painter gives drawing each over the
// image; overlapping ones, however many lie over a pixel, what laying each
// over the last gives, to the rounding of one channel step.
TEST(WatermarkDraw, EachCopyLaidOverTheImageAndTheCopiesBefore)
{
    struct Case {
        const char* what;
        int x0, y0, stepX, stepY, columns, rows;
        QSize picture;
    };
    const Case cases[] = {
        {"apart", 20, 20, 60, 60, 4, 3, {30, 30}},
        {"one copy", 30, 40, 1, 1, 1, 1, {40, 20}},
        {"one copy larger than the image", -30, -10, 1, 1, 1, 1, {260, 170}},
        {"overlapping", 5, 7, 3, 4, 20, 15, {10, 9}},
        {"partly off the bottom left", -8, -6, 11, 7, 12, 12, {16, 12}},
        {"one-point steps, off the top right", 150, 100, 1, 1, 40, 40, {12, 10}},
        {"overlapping across only", 10, 10, 5, 40, 9, 3, {23, 30}},
        {"overlapping up only", 10, 10, 40, 5, 3, 9, {30, 23}},
        {"two copies deep, blocks of two", 3, 3, 7, 6, 17, 19, {12, 11}},
        {"more layers than copies", 50, 30, 2, 3, 3, 4, {40, 30}},
    };
    const QImage screen = patternImage(200, 140, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage picture = patchwork(c.picture.width(), c.picture.height());
        const TileGrid g{c.x0, c.y0, c.stepX, c.stepY, c.columns, c.rows};
        QImage mine = screen.copy();
        drawPictureGrid(mine, picture, g);
        ASSERT_EQ(mine.format(), QImage::Format_RGB32);
        EXPECT_LE(largestDifference(mine, layeredCopies(screen, picture, g)), 1);
        const bool apart = c.stepX >= c.picture.width() && c.stepY >= c.picture.height();
        if (apart || g.count() == 1) {
            EXPECT_EQ(largestDifference(mine, paintCopies(screen.copy(), picture, g)), 0);
        }
    }
}

TEST(WatermarkDraw, AtScaleTwoTheCopyCoversItsPointsInPixels)
{
    QImage target = patternImage(400, 300, 2); // 200 x 150 points
    const QImage picture = solid(30, 20, QColor(10, 200, 30));
    const TileGrid g{50, 40, 60, 60, 2, 1};
    drawPictureGrid(target, picture, g);
    // Points (50..80, 40..60) and (110..140, 40..60): pixels 100..160, 180..220 from the top.
    for (const QPointF& p : {QPointF(50.25, 40.25), QPointF(79.75, 59.75), QPointF(110.25, 50), QPointF(139.75, 40.25)})
        EXPECT_EQ(pixelAt(target, p, 150), QColor(10, 200, 30)) << p.x() << "," << p.y();
    for (const QPointF& p : {QPointF(49.75, 45), QPointF(80.25, 45), QPointF(60, 60.25), QPointF(60, 39.75)})
        EXPECT_NE(pixelAt(target, p, 150), QColor(10, 200, 30)) << p.x() << "," << p.y();
}

// One-point steps over a 4K region: every point under up to 64 x 64
// copies. A half transparent blue laid n times over white leaves white at
// 0.5^n: the work stays bounded and the layers are all there.
TEST(WatermarkDraw, TinyStepOverA4KRegionStaysBoundedAndLaysEveryCopy)
{
    QImage target(3840, 2160, QImage::Format_RGB32);
    target.fill(Qt::white);
    const QImage picture = solid(64, 64, QColor(0, 0, 255, 128));
    const TileGrid g = tileGrid(pictureSettings(4, 20, 1, 1), wholeRegion(QRectF(0, 0, 3840, 2160)));
    drawPictureGrid(target, picture, g);
    const double alpha = 128 / 255.0;
    const auto expected = [&](int layers) {
        const double white = std::pow(1 - alpha, layers);
        return QColor(qRound(255 * white), qRound(255 * white), 255);
    };
    struct Probe { QPointF at; int layers; };
    const Probe probes[] = {
        {{20.5, 20.5}, 1}, {{21.5, 20.5}, 2}, {{22.5, 21.5}, 6}, {{20.5, 1000}, 64}, {{3839.5, 2159.5}, 64 * 64},
    };
    for (const Probe& p : probes) {
        const QColor seen = pixelAt(target, p.at, 2160), want = expected(p.layers);
        EXPECT_NEAR(seen.red(), want.red(), 1) << p.layers << " layers";
        EXPECT_EQ(seen.blue(), 255);
    }
    EXPECT_EQ(pixelAt(target, QPointF(19.5, 1000), 2160), QColor(Qt::white));
}

class WatermarkLoadTest : public EditorTest {
protected:
    TempDir dir;
};

TEST_F(WatermarkLoadTest, PictureFromAFileOrBase64AndBadSourcesGiveNone)
{
    const QByteArray good = png(solid(20, 10, QColor(255, 0, 0)));
    const QString goodFile = dir.write(QStringLiteral("good.png"), good);
    EXPECT_EQ(loadPicture(goodFile, false).size(), QSize(20, 10));
    EXPECT_EQ(loadPicture(QString::fromLatin1(good.toBase64()), true).size(), QSize(20, 10));
    // At most 8192 pixels a side, whatever the other side.
    EXPECT_EQ(loadPicture(dir.write(QStringLiteral("wide.png"), png(solid(8192, 8, Qt::red))), false).size(),
              QSize(8192, 8));
    EXPECT_EQ(loadPicture(dir.write(QStringLiteral("tall.png"), png(solid(8, 8192, Qt::red))), false).size(),
              QSize(8, 8192));

    // A header that announces 30000 x 30000: the rest is never allocated.
    const QByteArray huge = pngAnnouncing(30000, 30000);
    // A 50 MB file whose start is a good picture.
    QByteArray fifty = good;
    fifty.append(QByteArray(50 * 1024 * 1024, '\0'));
    const struct {
        const char* what;
        QString source;
        bool base64;
    } bad[] = {
        {"truncated", dir.write(QStringLiteral("cut.png"), good.left(good.size() / 2)), false},
        {"8193 wide", dir.write(QStringLiteral("wider.png"), png(solid(8193, 8, Qt::red))), false},
        {"8193 high", dir.write(QStringLiteral("taller.png"), png(solid(8, 8193, Qt::red))), false},
        {"30000 x 30000", dir.write(QStringLiteral("huge.png"), huge), false},
        {"50 MB", dir.write(QStringLiteral("fifty.png"), fifty), false},
        {"not a picture", dir.write(QStringLiteral("text.png"), "hello"), false},
        {"missing", dir.path(QStringLiteral("none.png")), false},
        {"a folder", dir.path(QString()), false},
        {"a device", QStringLiteral("/dev/zero"), false},
        {"bad base64", QStringLiteral("%%%not base64%%%"), true},
        {"base64 of text", QString::fromLatin1(QByteArray("hello world").toBase64()), true},
        {"base64 of a cut picture", QString::fromLatin1(good.left(good.size() - 20).toBase64()), true},
        {"a path as base64", goodFile, true},
    };
    for (const auto& b : bad)
        EXPECT_TRUE(loadPicture(b.source, b.base64).isNull()) << b.what;
}

TEST_F(WatermarkLoadTest, PictureIsCachedAndAFailedSourceIsTriedAgain)
{
    view->setScreenRect(QRectF(0, 0, 400, 300));
    freeze(*view, patternImage(400, 300, 1));
    const QString file = dir.path(QStringLiteral("late.png"));
    g_pWatermarkPicture->strWatermarkFilepath = file;
    view->drawWatermark(QRectF(0, 0, 400, 300), false);
    EXPECT_TRUE(g_pWatermarkPicture->pWatermarkImage.isNull());

    dir.write(QStringLiteral("late.png"), png(solid(20, 10, QColor(255, 0, 0))));
    view->drawWatermark(QRectF(0, 0, 400, 300), false);
    EXPECT_EQ(g_pWatermarkPicture->pWatermarkImage.size(), QSize(20, 10));
    // Centred: (190, 145).
    EXPECT_EQ(pixelAt(view->currentImage, QPointF(195, 150), 300), QColor(255, 0, 0));

    // The cached picture is drawn even when the file has changed.
    dir.write(QStringLiteral("late.png"), png(solid(20, 10, QColor(0, 0, 255))));
    freeze(*view, patternImage(400, 300, 1));
    view->drawWatermark(QRectF(0, 0, 400, 300), false);
    EXPECT_EQ(pixelAt(view->currentImage, QPointF(195, 150), 300), QColor(255, 0, 0));
}

// The picture lies over the image: transparent parts show the image, half
// transparent ones blend with it.
TEST_F(WatermarkLoadTest, PictureDrawnOverTheImage)
{
    view->setScreenRect(QRectF(0, 0, 400, 300));
    QImage white(400, 300, QImage::Format_RGB32);
    white.fill(Qt::white);
    struct Case { const char* what; QColor fill; QColor seen; };
    const Case cases[] = {
        {"transparent", QColor(0, 0, 0, 0), QColor(Qt::white)},
        {"half transparent red", QColor(255, 0, 0, 128), QColor(255, 127, 127)},
        {"opaque red", QColor(255, 0, 0), QColor(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freeze(*view, white);
        QImage picture(20, 10, QImage::Format_ARGB32);
        picture.fill(c.fill);
        g_pWatermarkPicture->pWatermarkImage = QImage();
        g_pWatermarkPicture->strWatermarkFilepath = QString::fromLatin1(png(picture).toBase64());
        view->drawWatermark(QRectF(0, 0, 400, 300), true);
        // Centred: (190, 145) to (210, 155).
        EXPECT_EQ(pixelAt(view->currentImage, QPointF(195, 150), 300), c.seen);
        EXPECT_EQ(pixelAt(view->currentImage, QPointF(185, 150), 300), QColor(Qt::white));
    }
}

namespace {

// Whether a y-up point lies in a box of tw x th turned by `degrees`
// counter-clockwise about its lower left corner.
bool inTurnedBox(const QPointF& p, const QPoint& corner, qreal tw, qreal th, qreal degrees, qreal slack)
{
    const qreal a = degrees * M_PI / 180;
    const qreal dx = p.x() - corner.x(), dy = p.y() - corner.y();
    const qreal u = dx * std::cos(a) + dy * std::sin(a);
    const qreal v = -dx * std::sin(a) + dy * std::cos(a);
    return u >= -slack && u <= tw + slack && v >= -slack && v <= th + slack;
}

} // namespace

TEST_F(WatermarkLoadTest, TextBoxesTurnAboutTheirLowerLeftCorners)
{
    view->setScreenRect(QRectF(0, 0, 800, 700));
    QImage white(800, 700, QImage::Format_RGB32);
    white.fill(Qt::white);
    freeze(*view, white);
    // Long enough to be wrapped and cut at the box.
    g_pWatermarkText->strText = QStringLiteral("WWWW WWWW WWWW WWWW WWWW WWWW WWWW WWWW WWWW WWWW WWWW WWWW");
    view->drawWaterText(QRectF(0, 0, 800, 600));
    const QList<QPoint> corners = {{300, 20}, {300, 170}, {300, 320}, {300, 470}, {300, 620}};
    QList<int> ink(corners.size(), 0);
    int stray = 0;
    const QImage& img = view->currentImage;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            const QPointF p(x + 0.5, 700 - y - 0.5);
            bool placed = false;
            for (int i = 0; i < corners.size(); ++i)
                if (inTurnedBox(p, corners[i], 200, 50, 30, 1.5)) {
                    ++ink[i];
                    placed = true;
                    break;
                }
            stray += !placed;
        }
    EXPECT_EQ(stray, 0) << "ink outside the turned boxes";
    for (int i = 0; i < corners.size(); ++i)
        EXPECT_GT(ink[i], 200) << "box " << i;
    // The text is grey (0.2) at alpha 0.4 over white: never darker than that.
    int darkest = 255;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            darkest = std::min(darkest, qRed(img.pixel(x, y)));
    EXPECT_NEAR(darkest, 255 - 0.4 * (255 - 51), 3);

    // Kinds 1 and 2 are not turned.
    freeze(*view, white);
    g_pWatermarkText->nShowType = 1;
    view->drawWaterText(QRectF(0, 0, 800, 600));
    int inBox = 0, outside = 0;
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 800; ++x)
            if (view->currentImage.pixel(x, y) != qRgb(255, 255, 255))
                (inTurnedBox(QPointF(x + 0.5, 700 - y - 0.5), QPoint(300, 275), 200, 50, 0, 1) ? inBox : outside)++;
    EXPECT_GT(inBox, 200);
    EXPECT_EQ(outside, 0);
}

} // namespace zc::test
