/*
 * Gives editor tests a capture canvas in a known state, draws it offscreen and reads colours back
 * as plain numbers. A test freezes a screenshot into a canvas, renders it into an image, then
 * samples points and compares them with expected colours worked out by the same dimming or
 * blending arithmetic. Canvas points count y upward while image rows count downward, so sampling
 * needs the height of the space. The toolbar helpers work as a pair: bars built on a window stay
 * there until they are dropped.
 */
#include "EditorFixture.h"

#include "canvas/EditorConstants.h"

#include "editor/controls/NSMyPopUpButton.h"
#include "editor/controls/SpecialNSButton.h"
#include "platform/Painting.h"

#include <cmath>

namespace zc::test {

void EditorTest::SetUp()
{
    // The base set-up runs first because window is read right after it. A null canvas ends this
    // function at the assertion, before the reset.
    PlatformTest::SetUp();
    view = window->myView;
    ASSERT_NE(view, nullptr);
    // The canvas as a grab's reset leaves it.
    window->reset();
}

std::unique_ptr<CaptureView> canvasOnScreen(FakePlatform& fake, qreal width, qreal height)
{
    fake.screenList = {ScreenInfo{QRectF(0, 0, width, height), 1.0}};
    auto view = std::make_unique<CaptureView>(QRectF());
    view->setScreenRect(QRectF(0, 0, width, height));
    return view;
}

void buildBars(CaptureWindow& window)
{
    // These four sizes live outside the window, so they keep their values after dropBars.
    g_nToolbarWidth = 384;
    g_nToolbarHeight = 36;
    g_nColorbarWidth = 312;
    g_nColorbarHeight = 36;
    window.initToolbarNew(QPointF());
    window.showToolbar(false);
    window.txtSizeButton->selectItemAtIndex(3);
    window.setColorbarShow(false);
}

void dropBars(CaptureWindow& window)
{
    // Deleting a null pointer does nothing, so a window whose bars were already dropped can pass
    // through here again.
    delete window.toolGroundView;
    delete window.colorGroundView;
    delete window.textView;
    window.toolGroundView = window.colorGroundView = window.textView = nullptr;
    // The canvas has a textView pointer of its own, which must not outlive the deleted view
    // either.
    window.myView->textView = nullptr;
    // The buttons are not deleted one by one here; their pointers are just cleared, so no later
    // code reaches them through the window.
    for (SpecialNSButton** b :
         {&window.rectButton, &window.ellipseButton, &window.arrowButton, &window.brushButton, &window.glitterButton,
          &window.mosaicButton, &window.textButton, &window.undoButton, &window.saveButton, &window.cancelButton,
          &window.okButton, &window.littleButton, &window.midButton, &window.bigButton, &window.logoBtn,
          &window.splitLine, &window.splitLine2})
        *b = nullptr;
    window.txtSizeButton = nullptr;
    window.currentColorView = nullptr;
    window.textSizeShow = nullptr;
    window.colorArr.clear();
}

QImage patternImage(int widthPx, int heightPx, qreal scale)
{
    QImage image(widthPx, heightPx, QImage::Format_RGB32);
    for (int y = 0; y < heightPx; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The remainders keep the channels at or below 239, 239 and 249, so nothing overflows. Red
        // climbs by 7 per column and wraps: x = 28 gives 40 + 196 = 236, x = 29 gives 40 + 3 = 43.
        // Red never falls below 40, so no pattern pixel can equal the sentinel.
        for (int x = 0; x < widthPx; ++x)
            line[x] = qRgb(40 + (x * 7) % 200, 30 + (y * 11) % 210, 20 + ((x + y) * 5) % 230);
    }
    image.setDevicePixelRatio(scale);
    return image;
}

std::vector<QPointF> scribble(int n, const QPointF& centre, qreal radius)
{
    // No randomness, so equal arguments give equal points. The first point is (centre.x, centre.y
    // + radius), and none lies further than radius from the centre on either axis.
    std::vector<QPointF> points;
    for (int k = 0; k < n; ++k) {
        const qreal t = k * 0.21;
        points.emplace_back(centre.x() + radius * std::sin(t * 3.1) * std::cos(t * 0.7),
                            centre.y() + radius * std::cos(t * 2.3));
    }
    return points;
}

QImage dimmedImage(const QImage& image)
{
    QImage dark = image.copy();
    dark.setDevicePixelRatio(image.devicePixelRatio());
    const QSizeF size = imagePointSize(dark);
    GraphicsContext g(&dark, size.height());
    g.setColor(QColor::fromRgbF(0, 0, 0, 0.33f));
    // White comes out near 255 × 0.67, about 171 per channel.
    g.fillRect(QRectF(QPointF(0, 0), size), CompositingOperation::SourceAtop);
    return dark;
}

void freeze(CaptureView& view, const QImage& screenshot)
{
    view.originImage = screenshot;
    // currentImage gets its own pixels, while originImage and colorImage share the screenshot's
    // until one is written to.
    view.currentImage = screenshot.copy();
    view.currentImage.setDevicePixelRatio(screenshot.devicePixelRatio());
    view.darkImage = dimmedImage(screenshot);
    view.colorImage = screenshot;
}

QImage render(CaptureView& view, qreal scale)
{
    const QSizeF size = view.rectScreen.size();
    QImage image(qRound(size.width() * scale), qRound(size.height() * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(kSentinel);
    image.setDevicePixelRatio(scale);
    {
        // The inner scope ends the context before the image is returned.
        GraphicsContext g(&image, size.height());
        view.drawRect(view.rectScreen);
    }
    return image;
}

QColor pixelAt(const QImage& image, const QPointF& p, qreal spaceHeight)
{
    const qreal s = image.devicePixelRatio();
    const int x = int(std::floor(p.x() * s));
    // Flips y: in a space 100 high at scale 2, the point (10, 30) is pixel (20, 140). A y of 0
    // lands one row past the bottom, so points need a y above 0.
    const int y = int(std::floor((spaceHeight - p.y()) * s));
    return image.pixelColor(x, y);
}

::testing::AssertionResult near(const QColor& a, const QColor& e, int tolerance)
{
    // The limit is inclusive and alpha is not compared.
    if (std::abs(a.red() - e.red()) <= tolerance && std::abs(a.green() - e.green()) <= tolerance
        && std::abs(a.blue() - e.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << a.red() << ", " << a.green() << ", " << a.blue()
                                         << ") is not near (" << e.red() << ", " << e.green() << ", " << e.blue()
                                         << ")";
}

QColor scaled(const QColor& c, double f)
{
    // The result is opaque whatever the alpha of c. The factor must keep each channel within 0 to
    // 255, or the colour is invalid.
    return QColor(qRound(c.red() * f), qRound(c.green() * f), qRound(c.blue() * f));
}

QColor blend(const QColor& over, const QColor& under)
{
    const double a = over.alphaF();
    return QColor(qRound(over.red() * a + under.red() * (1 - a)), qRound(over.green() * a + under.green() * (1 - a)),
                  qRound(over.blue() * a + under.blue() * (1 - a)));
}

std::string cursorName(const CaptureWindow& window)
{
    const QCursor c = window.cursor();
    if (c.shape() != Qt::BitmapCursor)
        return c.shape() == Qt::ArrowCursor ? "arrow" : "shape " + std::to_string(int(c.shape()));
    const std::pair<const QCursor*, const char*> named[] = {
        {&window.cursorCross, "cross"},
        {&window.cursorMove, "move"},
        {&window.cursorLeftRight, "leftRight"},
        {&window.cursorTopBottom, "topBottom"},
        {&window.cursorLeftTop, "leftTop"},
        {&window.cursorLeftBottom, "leftBottom"},
        {&window.cursorMosaicSmall, "mosaicSmall"},
        {&window.cursorMosaicMiddle, "mosaicMiddle"},
        {&window.cursorMosaicBig, "mosaicBig"},
    };
    // Matches by pixmap identity, not by picture: copies of a cursor share the cache key, while an
    // identical image built separately does not. The first match in the list wins.
    for (const auto& [cursor, name] : named)
        if (cursor->pixmap().cacheKey() == c.pixmap().cacheKey())
            return name;
    return "unknown bitmap";
}

void chooseRegionOnWhite(FakePlatform& fake, CaptureWindow& window, const QSizeF& screen, qreal scale,
                         const QRectF& region)
{
    CaptureView& view = *window.myView;
    fake.screenList = {ScreenInfo{QRectF(QPointF(0, 0), screen), scale}};
    fake.mouse = QPointF(20, 20);
    window.reset();
    window.setFrame(window.rectScreen, false);
    QImage white(int(screen.width() * scale), int(screen.height() * scale), QImage::Format_RGB32);
    white.fill(Qt::white);
    white.setDevicePixelRatio(scale);
    freeze(view, white);
    // Pen, state and region are set after the reset, so it cannot overwrite them.
    view.currShape.m_penColor = QColor(255, 0, 0);
    view.currShape.m_penSize = 2;
    view.captureState = kStateChosen;
    window.myView->keepRegion(region);
    view.setDrawImageRect(region);
    view.setDrawDragPoints(true);
    render(view, 1); // the outline the "inside" test uses
    buildBars(window);
}

std::vector<std::vector<int>> jpegQuantTables(const QByteArray& jpeg)
{
    std::vector<std::vector<int>> tables;
    // Reading past the end yields -1, which matches no marker byte, so empty data gives no tables.
    const auto byte = [&](qsizetype i) { return i < jpeg.size() ? int(uchar(jpeg[i])) : -1; };
    // Marker segments from the start of image to the start of scan.
    qsizetype i = 2;
    while (byte(i) == 0xFF && byte(i + 1) != 0xDA && byte(i + 1) >= 0) {
        const int marker = byte(i + 1);
        const qsizetype length = byte(i + 2) << 8 | byte(i + 3);
        if (marker == 0xDB) {
            // One segment may hold several tables. The length counts its own two bytes but not the
            // marker: a single 8-bit table has length 2 + 1 + 64 = 67, so t goes from i + 4 to i +
            // 69 and stops.
            for (qsizetype t = i + 4; t < i + 2 + length;) {
                const bool wide = byte(t) >> 4; // 16-bit values
                std::vector<int> values;
                for (int k = 0; k < 64; ++k)
                    values.push_back(wide ? byte(t + 1 + 2 * k) << 8 | byte(t + 2 + 2 * k) : byte(t + 1 + k));
                tables.push_back(values);
                t += 1 + 64 * (wide ? 2 : 1);
            }
        }
        i += 2 + length;
    }
    return tables;
}

} // namespace zc::test
