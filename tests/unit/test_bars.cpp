// The toolbar and the colour bar: the element table walked with the running
// x, the placement beside the region with every flip, the custom controls'
// visual states, and the tool, pen, colour and size handlers on the built
// bars.
#include "EditorFixture.h"
#include "canvas/MosaicPattern.h"

#include "editor/BarsLayout.h"
#include "editor/EditorValues.h"
#include "editor/controls/NSColorButton.h"
#include "editor/controls/NSMyPopUpButton.h"
#include "editor/controls/SpecialNSButton.h"
#include "platform/NamedImages.h"
#include "platform/ViewFrames.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QTextEdit>

namespace zc::test {

namespace {

// A key counts as shown when its setting is on and the test's own list does not name it, so a case
// can take one element out without changing the settings that the other cases read.
bool shownKeys(const QString& key, const QStringList& hidden)
{
    return IsToolEnabled(key) && !hidden.contains(key);
}

// The left edges in layout order. Comparing the whole list checks the number of elements and their
// order together with the positions.
QList<qreal> elementXs(const ToolbarLayout& layout)
{
    QList<qreal> xs;
    for (const PlacedElement& e : layout.elements)
        xs << e.frame.x();
    return xs;
}

} // namespace

class BarsLayoutTest : public EditorTest {};

// The running x starts at 16. An icon moves it on by 32 (16 wide and a gap of 16), the separator
// by 17 (1 wide and the same gap): 240 leads to 257. After the last icon at 353 it stands at 385,
// and a margin of 16 gives the width of 401.
TEST_F(BarsLayoutTest, DefaultToolbarWithHighlighterAndMosaic)
{
    SetToolEnabled(QStringLiteral("glitter"), 1);
    SetToolEnabled(QStringLiteral("mosaic"), 1);
    const ToolbarLayout layout = layoutToolbar([](const QString& k) { return IsToolEnabled(k); });
    EXPECT_EQ(elementXs(layout), (QList<qreal>{16, 48, 80, 112, 144, 176, 208, 240, 257, 289, 321, 353}));
    EXPECT_EQ(layout.width, 401);
    const std::vector<ToolbarElement>& table = toolbarElements();
    // A placed element carries only its index into the table, so its key and kind are looked up
    // there. Both kinds centre on y 18, the middle of a bar 36 high: 12 + 12 / 2 for a separator,
    // 10 + 16 / 2 for an icon. The x is compared with itself because the list above has already
    // checked it.
    for (const PlacedElement& e : layout.elements) {
        const bool separator = table[size_t(e.index)].separator;
        EXPECT_EQ(e.frame, separator ? QRectF(e.frame.x(), 12, 1, 12) : QRectF(e.frame.x(), 10, 16, 16))
            << table[size_t(e.index)].key.toStdString();
    }
    EXPECT_EQ(table[size_t(layout.elements[7].index)].key, QStringLiteral("barsplit1"));
    EXPECT_EQ(table[size_t(layout.elements[8].index)].key, QStringLiteral("undo"));
    EXPECT_EQ(table[size_t(layout.elements[11].index)].key, QStringLiteral("finish"));
}

// A hidden element must not advance the running x, or the bar would show a hole. With the circle
// out, the elements after it move 32 to the left and the width drops from 401 to 369.
TEST_F(BarsLayoutTest, HiddenElementsTakeNoRoom)
{
    SetToolEnabled(QStringLiteral("glitter"), 1);
    SetToolEnabled(QStringLiteral("mosaic"), 1);
    struct Case {
        const char* name;
        std::function<bool(const QString&)> shown;
        int width;
        QList<qreal> xs;
    };
    // The widths follow from the margins and the steps: nothing shown leaves 16 + 16 = 32, a
    // single icon makes 16 + 32 + 16 = 64, and one more icon than the default makes 401 + 32 =
    // 433.
    const Case cases[] = {
        {"nothing shown", [](const QString&) { return false; }, 32, {}},
        {"only the rectangle", [](const QString& k) { return k == QLatin1String("rectangle"); }, 64, {16}},
        {"circle hidden", [](const QString& k) { return shownKeys(k, {QStringLiteral("circle")}); }, 369,
         {16, 48, 80, 112, 144, 176, 208, 225, 257, 289, 321}},
        {"an extension shown after undo",
         [](const QString& k) { return IsToolEnabled(k) || k == QLatin1String("extbtn2"); }, 433,
         {16, 48, 80, 112, 144, 176, 208, 240, 257, 289, 321, 353, 385}},
    };
    for (const Case& c : cases) {
        const ToolbarLayout layout = layoutToolbar(c.shown);
        EXPECT_EQ(layout.width, c.width) << c.name;
        EXPECT_EQ(elementXs(layout), c.xs) << c.name;
    }
}

// The y axis points up here, so "below" means a smaller y. The toolbar ends 3 points short of the
// region's right edge, 500 + 600 - 401 - 3 = 696, and 3 points under its bottom, 300 - 36 - 3 =
// 261. The colour bar shares its x and lies another 39 further out, at 222.
TEST(BarsPlacement, FlipsAtTheScreenEdges)
{
    const BarSizes sizes{401, 36, 312, 36};
    constexpr double H = 900;
    struct Case {
        const char* name;
        QRectF region;
        bool colorbar;
        int narrow;
        QRectF toolbar;
        QRectF colorbar_;
    };
    // Each limit is tested from both sides. Alone, a bottom at 39 puts the toolbar exactly at y 0,
    // while 38 would make it negative and sends it above, to 38 + 200 + 3 = 241. A region ending
    // at x 110 would put the bar at -294, which is held at 0. A narrowed colour bar is centred on
    // its full width: 696 + (312 - 126) / 2 = 789. Fractions are cut only after adding: 500.9 +
    // 600.6 - 404 = 697.5 becomes 697.
    const Case cases[] = {
        {"below, alone", {500, 300, 600, 200}, false, 0, {696, 261, 401, 36}, {}},
        {"alone, bottom at 39 stays below", {500, 39, 600, 200}, false, 0, {696, 0, 401, 36}, {}},
        {"alone, bottom at 38 goes above", {500, 38, 600, 200}, false, 0, {696, 241, 401, 36}, {}},
        {"alone, full screen: inside under the top", {0, 0, 1440, 900}, false, 0, {1036, 861, 401, 36}, {}},
        // Flipped above, the bar keeps 3 points to the screen's top: a top
        // at 858 leaves it at 861 (861 + 36 + 3 = 900); at 859 to 861 it
        // goes inside, 3 under the region's top.
        {"alone, above with 3 points left under the screen top", {500, 20, 600, 838}, false, 0, {696, 861, 401, 36}, {}},
        {"alone, above would leave 2 points: inside", {500, 20, 600, 839}, false, 0, {696, 820, 401, 36}, {}},
        {"alone, above would leave 0 points: inside", {500, 20, 600, 841}, false, 0, {696, 822, 401, 36}, {}},
        {"both, bottom at 114: below", {500, 114, 600, 200}, true, 0, {696, 75, 401, 36}, {696, 36, 312, 36}},
        {"both, bottom at 113: above", {500, 113, 600, 200}, true, 0, {696, 316, 401, 36}, {696, 355, 312, 36}},
        // Both above keep 3 points to the screen's top too (top at 819:
        // the colour bar at 861, 861 + 36 + 3 = 900); a point more: inside.
        {"both, above with 3 points left", {500, 20, 600, 799}, true, 0, {696, 822, 401, 36}, {696, 861, 312, 36}},
        {"both, above would leave 2 points: inside", {500, 20, 600, 800}, true, 0, {696, 781, 401, 36}, {696, 742, 312, 36}},
        {"both, full screen: inside", {0, 0, 1440, 900}, true, 0, {1036, 861, 401, 36}, {1036, 822, 312, 36}},
        {"narrow at the left edge: x 0", {10, 400, 100, 100}, false, 0, {0, 361, 401, 36}, {}},
        {"mosaic: narrowed and centred", {500, 300, 600, 200}, true, 126, {696, 261, 401, 36}, {789, 222, 126, 36}},
        {"fractions truncate", {500.9, 300.7, 600.6, 200.8}, true, 0, {697, 261, 401, 36}, {697, 222, 312, 36}},
    };
    // The cases without a colour bar leave its expected rectangle default-constructed, so they
    // also check that the placement returns an empty one instead of a leftover position.
    for (const Case& c : cases) {
        const BarPlacement placed = placeBars(c.region, H, sizes, c.colorbar, c.narrow);
        EXPECT_EQ(placed.toolbar, c.toolbar) << c.name;
        EXPECT_EQ(placed.colorbar, c.colorbar_) << c.name;
    }
}

// Leading blanks are skipped, a sign is taken, and reading stops at the first character that is no
// digit. A text without leading digits gives 0 instead of an error, so a caller cannot tell "pt"
// from a real zero.
TEST(BarsText, LeadingNumberOfATitle)
{
    const std::pair<const char*, int> cases[] = {
        {"12pt ", 12}, {"12pt  ", 12}, {"16pt", 16}, {"48pt", 48}, {"", 0}, {"pt", 0}, {" 7x", 7}, {"-3", -3},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(intValue(QString::fromLatin1(text)), value) << text;
}

// --- The custom controls ----------------------------------------------------

namespace {

QImage solid(const QColor& color, int w = 16, int h = 16)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Calls the drawing routine directly on a transparent image, with no window and no paint event
// involved. A pixel that the button leaves alone keeps alpha 0, which lets the tests tell "not
// drawn" from any colour.
QImage paint(SpecialNSButton& b)
{
    QImage out(b.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    b.drawRect(p);
    return out;
}

// No two of these colours are equal, so one pixel is enough to name the layer that ended on top.
const QColor kFore(255, 0, 0), kHoverFore(0, 255, 0), kDisabled(0, 0, 255), kHover(255, 255, 0),
    kPush(0, 255, 255), kFill(128, 0, 128);

} // namespace

class ControlsTest : public EditorTest {};

TEST_F(ControlsTest, ButtonStatesDrawInTheirOrder)
{
    // A 20 x 20 button: background images over the whole of it, the icon at
    // (4, 4, 12, 12); (1, 1) shows the background, (10, 10) the icon.
    struct Case {
        const char* name;
        bool disabled, disabledImage, selected, hover, push, hoverIcon;
        QColor corner, centre;
    };
    // Fully transparent: the expected corner when a disabled button draws its disabled icon and no
    // background at all.
    const QColor none(0, 0, 0, 0);
    // What the rows establish together: selection wins over hovering for the background, and a
    // selected button without a push image falls back to the plain fill, not to the hover image.
    // Selected or hovered, the icon is the hover icon if there is one. A disabled button with no
    // disabled icon draws by its other states as if it were enabled.
    const Case cases[] = {
        {"normal", false, true, false, false, true, true, kFill, kFore},
        {"hovered", false, true, false, true, true, true, kHover, kHoverFore},
        {"selected", false, true, true, false, true, true, kPush, kHoverFore},
        {"selected and hovered", false, true, true, true, true, true, kPush, kHoverFore},
        {"selected without a push image", false, true, true, true, false, true, kFill, kHoverFore},
        {"hovered without a hover icon", false, true, false, true, true, false, kHover, kFore},
        {"disabled with a disabled icon", true, true, true, true, true, true, none, kDisabled},
        {"disabled without one", true, false, false, true, true, true, kHover, kHoverFore},
    };
    for (const Case& c : cases) {
        // A new button for each row, because images and states set for one row would otherwise
        // carry over into the next.
        SpecialNSButton b(QRectF(0, 0, 20, 20));
        b.setForImage(solid(kFore), QRectF(0, 0, 16, 16), QRectF(4, 4, 12, 12));
        if (c.hoverIcon)
            b.setForeHoverImage(solid(kHoverFore));
        if (c.disabledImage)
            b.setDisableImage(solid(kDisabled));
        // A null push image stands for "none given". The background images cover all 20 x 20
        // points, so the corner pixel at (1, 1) shows them wherever they are drawn.
        b.setHoverAndPushImage(solid(kHover, 20, 20), c.push ? solid(kPush, 20, 20) : QImage(),
                               QRectF(0, 0, 20, 20), QRectF(0, 0, 20, 20));
        // The fill lies under the hover and push images, so it shows in the corner only when
        // neither of them is drawn.
        b.setBkDrawColor(kFill);
        b.setDisabled(c.disabled);
        b.setSelected(c.selected);
        b.setIsHover(c.hover);
        const QImage out = paint(b);
        EXPECT_EQ(out.pixelColor(1, 1), c.corner) << c.name;
        EXPECT_EQ(out.pixelColor(10, 10), c.centre) << c.name;
    }
}

// Qt's enabled flag and the button's own isDisabled are separate. Turning off the first changes
// neither the second nor the drawing. Qt sends no mouse events to a disabled widget, so the hover
// is set by hand here.
TEST_F(ControlsTest, PlatformDisabledButtonStillDrawsAndHovers)
{
    SpecialNSButton b(QRectF(0, 0, 16, 16));
    b.setForImage(solid(kFore), QRectF(0, 0, 16, 16), QRectF(0, 0, 16, 16));
    b.setForeHoverImage(solid(kHoverFore));
    b.setEnabled(false);
    EXPECT_FALSE(b.isDisabled);
    EXPECT_EQ(paint(b).pixelColor(8, 8), kFore);
    b.setIsHover(true);
    EXPECT_EQ(paint(b).pixelColor(8, 8), kHoverFore);
}

// The 8 middle columns of the image, 6 to 13, are stretched over the 48 columns between the caps,
// 6 to 53 of the button. The destination rectangle starts at x 30 on purpose: if the drawing
// honoured that origin, the caps would not be found at 0 to 5 and 54 to 59.
TEST_F(ControlsTest, ThreeSliceKeepsSixPointCapsFromTheOrigin)
{
    // A 20-wide hover image: red caps of 6, a green middle; the button is 60
    // wide, its destination rectangle placed away from the origin.
    QImage slices(20, 10, QImage::Format_ARGB32_Premultiplied);
    slices.fill(QColor(0, 255, 0));
    for (int y = 0; y < 10; ++y)
        for (int x : {0, 1, 2, 3, 4, 5, 14, 15, 16, 17, 18, 19})
            slices.setPixelColor(x, y, QColor(255, 0, 0));
    SpecialNSButton b(QRectF(0, 0, 60, 10));
    b.setHoverAndPushImage(slices, slices, QRectF(0, 0, 20, 10), QRectF(30, 0, 60, 10));
    b.setIsNineCorner(true);
    b.setIsHover(true);
    const QImage out = paint(b);
    for (int x : {0, 5, 54, 59})
        EXPECT_EQ(out.pixelColor(x, 5), QColor(255, 0, 0)) << x;
    for (int x : {6, 30, 53})
        EXPECT_EQ(out.pixelColor(x, 5), QColor(0, 255, 0)) << x;
}

TEST_F(ControlsTest, CaptionRightOfTheIconExceptWhenDisabled)
{
    // Lists the columns holding at least one pixel that is neither empty nor icon-coloured. The
    // break adds a column once at most, and the outer loop runs from left to right, so the first
    // entry is the caption's left edge.
    const auto captionColumns = [](const QImage& out) {
        QList<int> xs;
        for (int x = 0; x < out.width(); ++x)
            for (int y = 0; y < out.height(); ++y)
                if (out.pixelColor(x, y).alpha() > 0 && out.pixelColor(x, y) != kFore) {
                    xs << x;
                    break;
                }
        return xs;
    };
    SpecialNSButton b(QRectF(0, 0, 80, 20));
    b.setForImage(solid(kFore), QRectF(0, 0, 16, 16), QRectF(0, 0, 16, 16));
    b.setDisableImage(solid(kDisabled));
    b.setDrawTitle(QStringLiteral("WW"));
    const QList<int> xs = captionColumns(paint(b));
    ASSERT_FALSE(xs.isEmpty());
    // The icon ends at x 16, and 16 + 5 = 21. The test asks for at least that much because a glyph
    // may begin a little to the right of its origin.
    EXPECT_GE(xs.first(), 21) << "5 points right of the icon";
    b.setDisabled(true);
    const QImage disabled = paint(b);
    EXPECT_EQ(disabled.pixelColor(8, 8), kDisabled);
    EXPECT_EQ(disabled.pixelColor(xs.first(), 8).alpha(), 0);
    // Goes over the columns that the caption filled while the button was enabled, at full height,
    // so a faint or shifted rest of the text would be found too.
    for (int x : xs)
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ(disabled.pixelColor(x, y).alpha(), 0) << "no caption while disabled";
}

// The pointer is compared, not the contents: a second button that built equal attributes anew
// would pass a comparison by value. The first button is made before the pointer is read so that
// the attributes exist even when this test runs alone.
TEST_F(ControlsTest, CaptionAttributesAreMadeOnce)
{
    SpecialNSButton first(QRectF(0, 0, 10, 10));
    const TitleAttributes* made = g_dicTitleAttributes.get();
    ASSERT_NE(made, nullptr);
    SpecialNSButton second(QRectF(0, 0, 10, 10));
    EXPECT_EQ(g_dicTitleAttributes.get(), made);
    EXPECT_EQ(made->font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(made->font.pixelSize(), 13);
    EXPECT_EQ(made->color, QColor(56, 88, 130));
}

TEST_F(ControlsTest, HoverFollowsEnterAndLeaveInTheKeyWindowOverItsFirstBounds)
{
    QWidget top;
    top.resize(100, 100);
    SpecialNSButton b(QRectF(10, 10, 20, 20), &top);
    top.show();
    top.activateWindow();
    // activateWindow only asks the window system, which may answer late or not at all. Setting the
    // active window in the application makes the state certain before the first event is sent.
    QApplication::setActiveWindow(&top);
    ASSERT_TRUE(top.isActiveWindow());
    // sendEvent delivers at once, so the flag can be read right after the call. The event takes
    // the position in the button, in the window and on the screen, hence the two mappings.
    const auto enter = [&](QPointF at) {
        QEnterEvent e(at, b.mapTo(&top, at), b.mapToGlobal(at));
        QCoreApplication::sendEvent(&b, &e);
    };
    const auto leave = [&] {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(&b, &e);
    };
    enter({5, 5});
    EXPECT_TRUE(b.isHover);
    leave();
    EXPECT_FALSE(b.isHover);
    // Grown after creation: the new part is no hover area.
    b.resize(40, 20);
    // x 30 lies inside the button's new width of 40 but outside the 20 it was created with, and
    // the hover area stays at the first size.
    enter({30, 5});
    EXPECT_FALSE(b.isHover);
    leave();
    // Not the key window: enter and leave do nothing.
    QApplication::setActiveWindow(nullptr);
    // The same point turned the hover on earlier, so only the missing active window can explain
    // the different result.
    enter({5, 5});
    EXPECT_FALSE(b.isHover);
}

TEST_F(ControlsTest, ColourButtonFillAndFrame)
{
    NSColorButton b(QRectF(0, 0, 20, 20));
    b.setBkColor(QColor(10, 20, 30));
    EXPECT_EQ(b.getBkColor(), QColor(10, 20, 30));
    // Draws in the given state, checks that the fill at the centre is the same in both, and
    // returns a pixel of the top edge, where the frame runs. The painter is ended before the image
    // is read.
    const auto frameColour = [&](bool hover) {
        b.isHover = hover;
        QImage out(b.size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        b.drawRect(p);
        p.end();
        EXPECT_EQ(out.pixelColor(10, 10), QColor(10, 20, 30));
        return out.pixelColor(10, 0);
    };
    EXPECT_EQ(frameColour(true), QColor(115, 174, 231));
    EXPECT_EQ(frameColour(false), QColor(181, 199, 206));
}

// Item zero holds the text shown on the closed control, so setTitle overwrites it and adds
// nothing: the count stays 4 although item 3 already reads "16pt". The first two titles differ
// only by a trailing blank, which makes the check at index 1 prove that the second one was picked.
TEST_F(ControlsTest, PullDownTitleIsItemZero)
{
    NSMyPopUpButton p(QRectF(0, 0, 54, 18), true);
    for (const char* t : {"12pt ", "12pt  ", "14pt", "16pt"})
        p.addItemWithTitle(QString::fromLatin1(t));
    p.selectItemAtIndex(3);
    p.setTitle(QStringLiteral("16pt"));
    EXPECT_EQ(p.title(), QStringLiteral("16pt"));
    EXPECT_EQ(p.numberOfItems(), 4);
    EXPECT_EQ(p.selectedItemTitle(), QStringLiteral("16pt"));
    p.selectItemAtIndex(1);
    EXPECT_EQ(p.selectedItemTitle(), QStringLiteral("12pt  "));
}

TEST(Artwork, EveryNamedImageAtItsSizeAndScale)
{
    const std::pair<const char*, QSize> images[] = {
        {"Rectangle", {16, 16}}, {"Circle", {16, 16}},  {"Arrow", {16, 16}},      {"Brush", {16, 16}},
        {"glitter", {16, 16}},   {"mosaic", {16, 16}},  {"Text", {16, 16}},       {"Undo", {16, 16}},
        {"Save", {16, 16}},      {"Exit", {16, 16}},    {"Finish", {16, 16}},     {"split", {1, 12}},
        {"pointsmall", {6, 6}},  {"pointmiddle", {10, 10}}, {"point_big", {14, 14}}, {"red", {12, 12}},
        {"yellow", {12, 12}},    {"blue", {12, 12}},    {"green", {12, 12}},      {"black", {12, 12}},
        {"gray", {12, 12}},      {"white", {12, 12}},   {"color_selected", {16, 16}}, {"logo", {80, 40}},
        {"Undo_disable", {16, 16}},
    };
    const char* const withHover[] = {"Rectangle", "Circle", "Arrow", "Brush", "glitter", "mosaic", "Text",
                                     "Undo", "Save", "Exit", "Finish", "pointsmall", "pointmiddle", "point_big"};
    // At scale 2 an image has twice the pixels and a device pixel ratio of 2, so it covers the
    // same points: "Rectangle" is 32 x 32 pixels but is still drawn 16 x 16. A missing image stops
    // the test at once, as its other checks would say nothing.
    for (const auto& [name, size] : images) {
        for (qreal scale : {1.0, 2.0}) {
            const QImage image = imageNamed(QString::fromLatin1(name), scale);
            ASSERT_FALSE(image.isNull()) << name;
            EXPECT_EQ(image.size(), size * scale) << name << " at " << scale;
            EXPECT_EQ(image.devicePixelRatio(), scale) << name;
        }
    }
    for (const char* name : withHover)
        EXPECT_FALSE(imageNamed(QString::fromLatin1(name) + QStringLiteral("_h")).isNull()) << name;
}

// --- The built bars and their handlers ----------------------------------------

class BarsTest : public EditorTest {
protected:
    // The order matters. The two optional tools are switched on and the region is kept before the
    // bars are built, because the toolbar's width of 401, its place and the size label all depend
    // on them. Scale 1 makes one pixel equal one point, which the mosaic test relies on.
    void SetUp() override
    {
        EditorTest::SetUp();
        fake.screenList = {ScreenInfo{QRectF(0, 0, 1440, 900), 1.0}};
        fake.mouse = QPointF(20, 20);
        window->reset();
        window->setFrame(window->rectScreen, false);
        freeze(*view, patternImage(1440, 900, 1));
        SetToolEnabled(QStringLiteral("glitter"), 1);
        SetToolEnabled(QStringLiteral("mosaic"), 1);
        // The pen that the first test finds again on the built bars: a red colour box and the
        // middle pen button.
        view->currShape.m_penColor = QColor(255, 0, 0);
        view->currShape.m_penSize = 2;
        // The region released: state 2 with the bars built and placed.
        view->captureState = 2;
        window->myView->keepRegion(kRegion);
        buildBars(*window);
    }
    // The bars go first, while the base fixture's window still exists.
    void TearDown() override
    {
        // The next test builds its own bars.
        dropBars(*window);
        EditorTest::TearDown();
    }
    // The pointers are read from the window at each call, so the list stays right after the bars
    // have been dropped and built again.
    QList<SpecialNSButton*> tools() const
    {
        return {window->rectButton, window->ellipseButton, window->arrowButton, window->brushButton,
                window->glitterButton, window->mosaicButton, window->textButton};
    }
    // Adds up the flags as 0 or 1. A test that finds its own button selected and a count of 1
    // knows that the others were cleared.
    int selectedCount(const QList<SpecialNSButton*>& buttons) const
    {
        int n = 0;
        for (SpecialNSButton* b : buttons)
            n += b->isSelected;
        return n;
    }
    QList<SpecialNSButton*> pens() const { return {window->littleButton, window->midButton, window->bigButton}; }
    QList<SpecialNSButton*> swatches() const { return window->colorArr; }

    // The region of the first placement case, so the bars stand where that table says: the toolbar
    // at (696, 261) and the colour bar at (696, 222).
    static inline const QRectF kRegion{500, 300, 600, 200};
};

TEST_F(BarsTest, BuiltOnceWithTheirInitialSelection)
{
    EXPECT_EQ(g_nToolbarWidth, 401);
    EXPECT_EQ(viewFrame(window->toolGroundView), QRectF(696, 261, 401, 36));
    EXPECT_EQ(window->m_toolbarRect, QRectF(696, 261, 401, 36));
    EXPECT_EQ(viewFrame(window->undoButton), QRectF(257, 10, 16, 16));
    EXPECT_EQ(viewFrame(window->okButton), QRectF(353, 10, 16, 16));
    EXPECT_TRUE(window->okButton->needNineCornerDraw && window->cancelButton->needNineCornerDraw);
    EXPECT_TRUE(window->undoButton->isDisabled) << "nothing to undo";
    EXPECT_EQ(window->colorArr.size(), 7);
    EXPECT_EQ(selectedCount(swatches()), 1);
    EXPECT_TRUE(window->colorArr[0]->isSelected);
    EXPECT_EQ(window->colorArr[2]->getBkColor(), QColor(17, 129, 254));
    // The swatches start at x 95 and follow every 24 points, which puts the last of the seven at
    // 239.
    EXPECT_EQ(viewFrame(window->colorArr[6]), QRectF(95 + 24 * 6, 10, 16, 16));
    EXPECT_TRUE(window->midButton->isSelected);
    EXPECT_EQ(selectedCount(pens()), 1);
    EXPECT_EQ(window->txtSizeButton->title(), QStringLiteral("16pt"));
    EXPECT_EQ(window->txtSizeButton->numberOfItems(), 10);
    // The box takes the pen's colour even while it is hidden, so it is right whenever it is shown.
    EXPECT_EQ(window->currentColorView->getBkColor(), QColor(255, 0, 0));
    EXPECT_TRUE(window->currentColorView->isHidden());
    EXPECT_EQ(window->textSizeShow->text(), QStringLiteral("600 x 200"));
    EXPECT_EQ(window->textSizeShow->toolTip(), QStringLiteral("Halvern"));
    ASSERT_NE(window->textView, nullptr);
    // Window and view must point to the same text box. With two boxes, the bar's handlers would
    // change one while the view used the other.
    EXPECT_EQ(view->textView, window->textView);
    EXPECT_TRUE(window->textView->isHidden());

    QWidget* toolbar = window->toolGroundView;
    window->initToolbarNew(QPointF());
    EXPECT_EQ(window->toolGroundView, toolbar) << "never rebuilt";
}

TEST_F(BarsTest, ToolHandlersSetTheStateAndTheColourBar)
{
    struct Case {
        const char* name;
        void (*handler)(CaptureWindow*);
        int state;
        SpecialNSButton* CaptureWindow::*button;
        const char* log;
        bool text;
        bool mosaic;
    };
    // The rows run on one window, each starting from what the row before left behind. The last
    // returns to the rectangle to show that the swatches, the logo and the full width come back
    // after the mosaic. A null log entry means that the handler must log nothing.
    const Case cases[] = {
        {"rectangle", [](CaptureWindow* w) { w->onRect(); }, 11, &CaptureWindow::rectButton, nullptr, false, false},
        {"ellipse", [](CaptureWindow* w) { w->onEllipse(); }, 10, &CaptureWindow::ellipseButton, nullptr, false, false},
        {"arrow", [](CaptureWindow* w) { w->onArrow(); }, 9, &CaptureWindow::arrowButton, "onArrow", false, false},
        {"brush", [](CaptureWindow* w) { w->onBrush(); }, 7, &CaptureWindow::brushButton, "onBrush", false, false},
        {"highlighter", [](CaptureWindow* w) { w->onGlitter(); }, 6, &CaptureWindow::glitterButton, "onGlitter", false, false},
        {"mosaic", [](CaptureWindow* w) { w->onMosaic(); }, 8, &CaptureWindow::mosaicButton, "onMosaic", false, true},
        {"text", [](CaptureWindow* w) { w->onText(); }, 5, &CaptureWindow::textButton, "onText", true, false},
        {"rectangle after the mosaic", [](CaptureWindow* w) { w->onRect(); }, 11, &CaptureWindow::rectButton, nullptr, false, false},
    };
    for (const Case& c : cases) {
        fake.logLines.clear();
        // Switched on before each handler, so the check below fails unless the handler itself
        // turns the drag points off.
        view->setDrawDragPoints(true);
        c.handler(window);
        EXPECT_EQ(view->captureState, c.state) << c.name;
        EXPECT_TRUE((window->*c.button)->isSelected) << c.name;
        EXPECT_EQ(selectedCount(tools()), 1) << c.name;
        EXPECT_FALSE(view->drawDragPoints) << c.name;
        EXPECT_EQ(fake.logLines, c.log ? QStringList{QString::fromLatin1(c.log)} : QStringList{}) << c.name;
        EXPECT_TRUE(window->m_isColorbarShow) << c.name;
        // The text size and the pen sizes take turns: the text tool shows the pull-down and hides
        // the pen buttons, and the other tools do the reverse.
        EXPECT_EQ(window->txtSizeButton->isHidden(), !c.text) << c.name;
        EXPECT_EQ(window->midButton->isHidden(), c.text) << c.name;
        for (SpecialNSButton* s : swatches())
            EXPECT_EQ(s->isHidden(), c.mosaic) << c.name;
        EXPECT_EQ(viewFrame(window->logoBtn).topLeft(), QPointF(c.mosaic ? 86 : 280, 6)) << c.name;
        // Mosaic: 126 wide, centred on the full bar; else 312 at the toolbar's x.
        EXPECT_EQ(window->m_colorbarRect,
                  c.mosaic ? QRectF(696 + 93, 222, 126, 36) : QRectF(696, 222, 312, 36)) << c.name;
        EXPECT_EQ(viewFrame(window->colorGroundView), window->m_colorbarRect) << c.name;
    }
}

TEST_F(BarsTest, MosaicImageBuiltOncePerGrab)
{
    g_pScreenImage = view->originImage; // the grab's screenshot, which the mosaic is made of
    window->onMosaic();
    // This copy keeps the first image alive after the window lets go of its own, so its cache key
    // can still be compared at the end.
    const QImage first = view->mosaicImage;
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(view->mosaicColor.style(), Qt::TexturePattern);
    // The tool's blocks are 4 points: each pixel shows its block's top-left
    // pixel of the screenshot (one pixel per point here).
    // It is kept a texel a block; read as the whole picture it stands for.
    const MosaicReader blocks(first);
    ASSERT_TRUE(blocks.isValid());
    ASSERT_EQ(blocks.size(), QSize(1440, 900));
    const QImage& origin = view->originImage;
    // Points inside blocks and on their edges. For example, (9, 5) must read the screenshot at (8,
    // 4), and (1001, 602) at (1000, 600).
    for (const QPoint p : {QPoint(3, 3), QPoint(4, 0), QPoint(7, 7), QPoint(9, 5), QPoint(15, 13), QPoint(1001, 602)})
        EXPECT_EQ(blocks.at(p.x(), p.y()), origin.pixel(p.x() - p.x() % 4, p.y() - p.y() % 4)) << p.x() << "," << p.y();
    // Leaves the tool and comes back. An image built again would have another cache key even if
    // its pixels were equal, so the key shows the reuse where a pixel comparison could not.
    window->onRect();
    window->onMosaic();
    EXPECT_EQ(view->mosaicImage.cacheKey(), first.cacheKey()) << "reused in the same grab";
    window->reset();
    EXPECT_TRUE(view->mosaicImage.isNull());
    freeze(*view, patternImage(1440, 900, 1));
    window->myView->keepRegion(kRegion);
    window->onMosaic();
    EXPECT_FALSE(view->mosaicImage.isNull());
    EXPECT_NE(view->mosaicImage.cacheKey(), first.cacheKey()) << "built again after a new grab";
}

TEST_F(BarsTest, PenColourAndSizeCarryOnTheCurrentShape)
{
    // The tool is chosen first, so the later checks can show that changing the pen's size or
    // colour neither leaves it nor clears its button.
    window->onRect();
    window->onBig();
    EXPECT_EQ(view->currShape.m_penSize, 6);
    EXPECT_TRUE(window->bigButton->isSelected);
    EXPECT_EQ(selectedCount(pens()), 1);
    window->onLittle();
    EXPECT_EQ(view->currShape.m_penSize, 1);
    EXPECT_EQ(selectedCount(pens()), 1);
    EXPECT_EQ(view->captureState, 11) << "the tool stays";
    EXPECT_TRUE(window->rectButton->isSelected);

    // The swatch's position in the array becomes the shape's colour index, and its fill becomes
    // the pen colour. The selection moves along, so the count stays at 1.
    window->onChangeColorEx(window->colorArr[3]);
    EXPECT_EQ(view->currShape.m_penColor, QColor(29, 172, 29));
    EXPECT_EQ(view->currShape.m_colorIndex, 3);
    EXPECT_EQ(window->currentColorView->getBkColor(), QColor(29, 172, 29));
    EXPECT_EQ(selectedCount(swatches()), 1);
    EXPECT_TRUE(window->colorArr[3]->isSelected);
    EXPECT_EQ(view->captureState, 11);
}

TEST_F(BarsTest, OpenTextTakesColourAndSizeAtOnce)
{
    auto* box = qobject_cast<QTextEdit*>(window->textView);
    ASSERT_NE(box, nullptr);
    window->onText();
    // The box is opened by hand, since the colour and size handlers are to act here on text that
    // already exists.
    box->show();
    box->setPlainText(QStringLiteral("Hello"));
    window->onChangeColorEx(window->colorArr[2]);
    QTextCursor c(box->document());
    // A cursor's character format is that of the character before it. At position 0 there is none,
    // so one step forward makes it report the "H".
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(17, 129, 254));
    EXPECT_EQ(box->palette().color(QPalette::Text), QColor(17, 129, 254)) << "the caret too";
    EXPECT_EQ(box->viewport()->palette().color(QPalette::Text), QColor(17, 129, 254)) << "where it is drawn";

    fake.logLines.clear();
    // Selecting an item does not run the handler, so the test calls it afterwards. The handler
    // logs the index, puts the item's title on the closed control and reads the size from that
    // title: "12pt  " gives 12.
    window->txtSizeButton->selectItemAtIndex(1);
    window->handlePopBtn(window->txtSizeButton);
    EXPECT_EQ(fake.logLines, QStringList{QStringLiteral("1")});
    EXPECT_EQ(window->txtSizeButton->title(), QStringLiteral("12pt  "));
    EXPECT_EQ(view->currShape.m_textSize, 12);
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.charFormat().font().pixelSize(), 12);
    EXPECT_EQ(box->font().family(), QStringLiteral("Arial"));

    window->onText();
    EXPECT_FALSE(box->isHidden()) << "the text tool keeps an open box";
}

TEST_F(BarsTest, TransparentIsFixedAtTheBuild)
{
    // Rendering without flags leaves out the window background and the child widgets, so only the
    // bar's own painting arrives. The point (8, 18) lies left of the first icon at x 16, on bare
    // bar.
    const auto barPixel = [&] {
        QImage bar(window->toolGroundView->size(), QImage::Format_ARGB32_Premultiplied);
        bar.fill(Qt::transparent);
        window->toolGroundView->render(&bar, QPoint(), QRegion(), QWidget::RenderFlags());
        return bar.pixelColor(8, 18);
    };
    EXPECT_EQ(barPixel(), QColor(24, 24, 24)) << "opaque by default";
    // The built bars are dropped and only the base set-up runs again. This fixture's own SetUp
    // would build them before Transparent is changed, and a later change has no effect on built
    // bars.
    TearDown();
    EditorTest::SetUp();
    fake.screenList = {ScreenInfo{QRectF(0, 0, 1440, 900), 1.0}};
    window->reset();
    view->captureParam.Transparent = 0;
    g_nToolbarWidth = 384;
    g_nToolbarHeight = g_nColorbarHeight = 36;
    g_nColorbarWidth = 312;
    window->initToolbarNew(QPointF());
    EXPECT_EQ(barPixel().alpha(), 0) << "no background";
    EXPECT_EQ(window->colorArr[0]->bkColorDraw.alpha(), 0);
    // The second call finds the toolbar already there and leaves it alone, so the swatch keeps the
    // background it got with the value 0.
    view->captureParam.Transparent = 255;
    window->initToolbarNew(QPointF());
    EXPECT_EQ(window->colorArr[0]->bkColorDraw.alpha(), 0) << "kept as built";
}

TEST_F(BarsTest, UndoButtonFollowsTheShapeList)
{
    EXPECT_TRUE(window->undoButton->isDisabled);
    DrawShape shape;
    shape.m_eType = 1;
    // Appending to the list does not touch the button. It changes only with setUndoState, which
    // also clears the hover set here beforehand.
    view->arrayShapes.append(shape);
    window->undoButton->setIsHover(true);
    window->setUndoState();
    EXPECT_FALSE(window->undoButton->isDisabled);
    EXPECT_FALSE(window->undoButton->isHover);
    // Undo takes the last shape away and refreshes the button itself, so the test needs no further
    // call to find it disabled.
    window->onUndoButton();
    EXPECT_TRUE(view->arrayShapes.isEmpty());
    EXPECT_TRUE(window->undoButton->isDisabled);
}

TEST_F(BarsTest, TooltipsFromTheTableAtEveryPlacement)
{
    // The entries are added after the bars were built. They reach the buttons because choosing a
    // tool places the bars again, and each placement reads the table anew.
    window->m_dicTooltips.insert(QStringLiteral("rectangle"), QStringLiteral("矩形"));
    window->m_dicTooltips.insert(QStringLiteral("finish"), QStringLiteral("完成"));
    window->onRect();
    EXPECT_EQ(window->rectButton->toolTip(), QStringLiteral("矩形"));
    EXPECT_EQ(window->okButton->toolTip(), QStringLiteral("完成"));
    EXPECT_EQ(window->ellipseButton->toolTip(), QString()) << "no entry clears it";
    EXPECT_EQ(window->logoBtn->toolTip(), QStringLiteral("Halvern"));
}

} // namespace zc::test
