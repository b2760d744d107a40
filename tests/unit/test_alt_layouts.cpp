// The standard and the dark-grey layouts of the bars: where the elements
// stand, the width with and without the size label, the sixteen swatches,
// a hovered button's look, and what the placement does differently.
#include "EditorFixture.h"

#include "canvas/EditorConstants.h"
#include "editor/AltBarsLayout.h"
#include "editor/controls/NSColorButton.h"
#include "editor/controls/NSMyPopUpButton.h"
#include "editor/controls/SpecialNSButton.h"
#include "platform/NamedImages.h"
#include "platform/ViewFrames.h"

#include <QLabel>

namespace zc::test {

namespace {

// Pairs a layout's value for layoutAltToolbar with the member function that builds its bars, so
// that one loop can check the computed and the built result of both layouts.
struct LayoutCase {
    const char* name;
    AltLayout layout;
    void (CaptureWindow::*build)(const QPointF&);
};
const LayoutCase kLayouts[] = {
    {"standard", AltLayout::Standard, &CaptureWindow::initToolbar},
    {"dark-grey", AltLayout::DarkGrey, &CaptureWindow::initToolbarOldBlack},
};

void showEveryKey()
{
    for (const QString& key : g_toolKeys)
        SetToolEnabled(key, 1);
}

QList<qreal> xsOf(const AltToolbarLayout& layout, int count)
{
    QList<qreal> xs;
    // mid() stops at the end of the list, so a layout with too few elements gives a shorter list
    // and a failed comparison, not a read past the end.
    for (const AltToolbarElement& e : layout.elements.mid(0, count))
        xs << e.frame.x();
    return xs;
}

qreal xOf(const AltToolbarLayout& layout, const char* key)
{
    for (const AltToolbarElement& e : layout.elements)
        if (e.key == QLatin1String(key))
            return e.frame.x();
    // No expected position is negative, so a missing key fails the comparison that uses it.
    return -1;
}

} // namespace

class AltLayoutsTest : public EditorTest {};

TEST_F(AltLayoutsTest, IconsStandAtTheRunningX)
{
    showEveryKey();
    const auto all = [](const QString& k) { return IsToolEnabled(k); };
    const auto noFirstSplit = [](const QString& k) { return IsToolEnabled(k) && k != QLatin1String("barsplit1"); };
    struct Case { AltLayout layout; qreal undoWithoutSplit; };
    for (const Case c : {Case{AltLayout::Standard, 187}, Case{AltLayout::DarkGrey, 192}}) {
        const AltToolbarLayout layout = layoutAltToolbar(c.layout, all);
        // Seven icons 22 wide stand 27 apart, from 3 to 3 + 6 * 27 = 165. The separator follows at
        // the last icon's right edge, 165 + 22 = 187, without the gap of 5, and is 14 wide, which
        // puts undo at 201.
        EXPECT_EQ(xsOf(layout, 9), (QList<qreal>{3, 30, 57, 84, 111, 138, 165, 187, 201}));
        EXPECT_EQ(layout.elements[7].key, QStringLiteral("barsplit1"));
        EXPECT_EQ(layout.elements[7].frame, QRectF(187, 4, 14, 23));
        EXPECT_EQ(layout.elements[8].frame, QRectF(201, 5, 22, 22));
        EXPECT_EQ(layout.elements.constLast().key, QStringLiteral("barsplit2"));
        // Finish is 66 wide and moves x on by 66.
        const qreal finish = xOf(layout, "finish");
        EXPECT_EQ(xOf(layout, "barsplitext"), finish + 66);
        // With the separator left out the layouts differ: the standard one puts undo right at the
        // icon's edge, 187, the dark-grey one keeps the usual step, 165 + 27 = 192.
        EXPECT_EQ(xOf(layoutAltToolbar(c.layout, noFirstSplit), "undo"), c.undoWithoutSplit);
    }
}

TEST_F(AltLayoutsTest, WidthWithAndWithoutTheSizeLabel)
{
    // The default tools with the highlighter and the mosaic: seven icons,
    // the first separator, undo, save, exit, finish, the last separator.
    window->setCaptureParam(Request());
    const auto shown = [](const QString& k) { return IsToolEnabled(k); };
    // Takes out just the size label, so that a change in width can come from nothing else.
    const auto noSize = [](const QString& k) { return IsToolEnabled(k) && k != QLatin1String("rectsize"); };
    for (const LayoutCase& c : kLayouts) {
        const AltToolbarLayout with = layoutAltToolbar(c.layout, shown);
        // Undo, save and exit stand at 201, 228 and 255, so finish is at 282. Its 66 lead to the
        // separator at 348, and the separator's 14 to the label at 362. The label's 80 and a
        // margin of 5 make the width 447; without the label it is 362 + 5 = 367.
        EXPECT_EQ(xOf(with, "finish"), 282) << c.name;
        EXPECT_EQ(xOf(with, "barsplit2"), 348) << c.name;
        EXPECT_EQ(with.sizeLabel, QRectF(362, 7, 80, 19)) << c.name;
        EXPECT_TRUE(with.sizeLabelShown);
        EXPECT_EQ(with.width, 447) << c.name;
        const AltToolbarLayout without = layoutAltToolbar(c.layout, noSize);
        EXPECT_FALSE(without.sizeLabelShown);
        EXPECT_EQ(without.width, 367) << c.name;
    }

    // Built: the toolbar takes the width, the label stays visible at its end.
    for (const bool rectsize : {true, false}) {
        for (const LayoutCase& c : kLayouts) {
            // A new window for each case, because a window keeps the first bars it builds.
            std::unique_ptr<CaptureWindow> w = CaptureWindow::create();
            w->setCaptureParam(Request());
            // After setCaptureParam, so that the choice made here has the last word over what the
            // request sets.
            SetToolEnabled(QStringLiteral("rectsize"), rectsize ? 1 : 0);
            ((*w).*c.build)(QPointF());
            EXPECT_EQ(g_nToolbarWidth, rectsize ? 447 : 367) << c.name;
            EXPECT_EQ(viewFrame(w->toolGroundView), QRectF(0, 0, g_nToolbarWidth, kAltToolbarHeight)) << c.name;
            // The label keeps its place when it is switched off, even though the bar then ends at
            // 367.
            EXPECT_EQ(viewFrame(w->textSizeShow), QRectF(362, 7, 80, 19)) << c.name;
            // The toolbar itself need not be on screen: isVisibleTo asks whether the label would
            // show if the toolbar did.
            EXPECT_EQ(w->textSizeShow->isVisibleTo(w->toolGroundView), rectsize) << c.name;
            EXPECT_EQ(w->textSizeShow->palette().color(QPalette::WindowText),
                      c.layout == AltLayout::Standard ? QColor(56, 88, 130) : QColor(Qt::white));
        }
    }
}

TEST_F(AltLayoutsTest, SixteenSwatchesInTwoRows)
{
    // In the order of the tags, which start at 2: entry 0 belongs to tag 2, entry 15 to tag 17.
    const QColor palette[16] = {
        {255, 255, 255}, {76, 76, 76}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 255},
        {0, 255, 255},   {0, 0, 0},    {125, 125, 125}, {125, 0, 0}, {125, 125, 0}, {0, 125, 0}, {0, 0, 125},
        {125, 0, 125},   {0, 125, 125},
    };
    struct Rows { qreal side, top, bottom; };
    for (const LayoutCase& c : kLayouts) {
        // The layouts share the columns and differ in the side of a swatch and the height of its
        // rows.
        const Rows rows = c.layout == AltLayout::Standard ? Rows{15, 4, 20} : Rows{12, 7, 23};
        std::unique_ptr<CaptureWindow> w = CaptureWindow::create();
        ((*w).*c.build)(QPointF());
        // An assertion, because the loop below indexes the list up to 15.
        ASSERT_EQ(w->colorArrAlt.size(), 16) << c.name;
        EXPECT_TRUE(w->colorArr.isEmpty());
        for (int i = 0; i < 16; ++i) {
            NSColorButton* s = w->colorArrAlt[i];
            const int tag = i + 2;
            EXPECT_EQ(s->property("tag").toInt(), tag);
            EXPECT_EQ(s->getBkColor(), palette[i]) << c.name << " tag " << tag;
            // Eight to a row, 18 apart: swatch 10 is the third of the second row, at x = 132 + 18
            // * 2 = 168.
            EXPECT_EQ(viewFrame(s), QRectF(132 + 18 * (i % 8), i < 8 ? rows.top : rows.bottom, rows.side, rows.side))
                << c.name << " tag " << tag;
        }
        // A swatch gives the pen its colour and its tag as the colour index.
        w->colorArrAlt[10]->click();
        // Swatch 10 is the dark red of the palette and carries tag 10 + 2 = 12.
        EXPECT_EQ(w->myView->currShape.m_penColor, QColor(125, 0, 0));
        EXPECT_EQ(w->myView->currShape.m_colorIndex, 12);
        EXPECT_EQ(w->currentColorView->getBkColor(), QColor(125, 0, 0));

        EXPECT_EQ(w->shortStartPos, 91);
        EXPECT_EQ(w->fullStartPos, 278);
        EXPECT_EQ(viewFrame(w->logoBtn), QRectF(278, 1, 80, 40));
        EXPECT_EQ(viewFrame(w->currentColorView),
                  c.layout == AltLayout::Standard ? QRectF(91, 5, 29, 29) : QRectF(91, 7, 28, 28));
        EXPECT_EQ(viewFrame(w->txtSizeButton), QRectF(27, 9, 50, 22));
        EXPECT_EQ(w->txtSizeButton->title(), QStringLiteral("16pt"));
        EXPECT_EQ(w->txtSizeButton->needDraw, c.layout == AltLayout::DarkGrey);
        // The same title sits at a different index in each layout's list, so the title and the
        // index are checked separately.
        EXPECT_EQ(w->txtSizeButton->indexOfSelectedItem(), c.layout == AltLayout::Standard ? 1 : 4);
        ASSERT_NE(w->txtView, nullptr);
        EXPECT_EQ(viewFrame(w->txtView), QRectF(5, 10, 18, 18));
        // Built last: the middle pen size.
        EXPECT_TRUE(w->midButton->isSelected);
        EXPECT_EQ(w->myView->currShape.m_penSize, kPenMiddle);

        // Hiding the swatches hides the colour box with them.
        w->setColorShow(true);
        EXPECT_TRUE(w->colorArrAlt[0]->isHidden());
        EXPECT_TRUE(w->currentColorView->isHidden());
        w->setColorShow(false);
        EXPECT_FALSE(w->colorArrAlt[15]->isHidden());
        EXPECT_FALSE(w->currentColorView->isHidden());
    }
}

// The rectangle button hovered, on its bar: the layout's hover background
// shows at its left edge, where the icon does not reach.
TEST_F(AltLayoutsTest, AHoveredButtonDrawsItsLayoutsBackground)
{
    struct Look { QColor plain; QColor hovered; };
    const QColor standardBar(234, 238, 245), darkBar(58, 57, 75);
    // The standard hover colour is opaque. The dark one has alpha 217 of 255, about 0.85, so the
    // bar shines through: (90, 90, 112) over (58, 57, 75) gives about (85, 85, 106).
    const Look looks[] = {
        {standardBar, QColor(0xdb, 0xe7, 0xf5)},
        {darkBar, blend(QColor(0x5a, 0x5a, 0x70, 217), darkBar)},
    };
    for (int i = 0; i < 2; ++i) {
        const LayoutCase& c = kLayouts[i];
        std::unique_ptr<CaptureWindow> w = CaptureWindow::create();
        ((*w).*c.build)(QPointF());
        SpecialNSButton* rect = w->rectButton;
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(viewFrame(rect), QRectF(3, 5, 22, 22));
        w->toolGroundView->resize(w->toolGroundView->size());
        // Three pixels in from the left and halfway down the 22 high button. geometry() is in the
        // toolbar's own coordinates with y down, as the grabbed image is, whereas viewFrame gives
        // the frame with y up.
        const QPoint at = rect->geometry().topLeft() + QPoint(3, 11);
        // grab() draws the widget into a pixmap without showing it; the hover state needs a second
        // grab, as the first is a finished picture.
        const QColor before = w->toolGroundView->grab().toImage().pixelColor(at);
        EXPECT_TRUE(near(before, looks[i].plain, 2)) << c.name << " " << before.name().toStdString();
        rect->setIsHover(true);
        const QColor after = w->toolGroundView->grab().toImage().pixelColor(at);
        EXPECT_TRUE(near(after, looks[i].hovered, 3)) << c.name << " " << after.name().toStdString();
        // The standard pull-down: white with a light grey border.
        if (c.layout == AltLayout::Standard) {
            const QImage bar = w->colorGroundView->grab().toImage();
            const QRect pull = w->txtSizeButton->geometry();
            // The left edge at half height is the border, clear of the corners; three pixels in
            // from the top left corner is already the white inside. The border colour is
            // translucent, hence the blend over white.
            EXPECT_TRUE(near(bar.pixelColor(pull.left(), pull.center().y()), blend(QColor(199, 199, 199, 204), Qt::white), 3));
            EXPECT_TRUE(near(bar.pixelColor(pull.left() + 3, pull.top() + 3), Qt::white, 1));
        }
        // The dark-grey layout also swaps in the hover icon; the standard has none.
        EXPECT_EQ(rect->hoverForeImage.isNull(), c.layout == AltLayout::Standard) << c.name;
    }
}

// The text-size pull-down as drawn: the standard layout's title and mark
// stand out from its white layer; the dark-grey layout's mark points down,
// as its list drops down: its middle lies lowest.
TEST_F(AltLayoutsTest, ThePullDownReadsOnItsLayerAndItsMarkPointsDown)
{
    const auto luminance = [](QColor c) { return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue(); };
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CaptureWindow> w = CaptureWindow::create();
        ((*w).*c.build)(QPointF());
        NSMyPopUpButton* pull = w->txtSizeButton;
        ASSERT_NE(pull, nullptr);
        const QImage image = pull->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(50, 22));
        // The darkest and the lightest of a stretch of the drawing.
        const auto range = [&](QRect area) {
            double dark = 255, light = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    dark = std::min(dark, luminance(image.pixelColor(x, y)));
                    light = std::max(light, luminance(image.pixelColor(x, y)));
                }
            return std::pair{dark, light};
        };
        if (c.layout == AltLayout::Standard) {
            // Inside the grey border: white, with the title and the mark dark on it.
            const auto [titleDark, titleLight] = range(QRect(7, 2, 28, 18));
            EXPECT_GT(titleLight, 250);
            EXPECT_LT(titleDark, 110) << "the title on white";
            const auto [markDark, markLight] = range(QRect(37, 2, 10, 18));
            EXPECT_LT(markDark, 160) << "the mark on white";
        } else {
            // The mark: the lowest lit row of a column, within the rows
            // clear of the rounded corners.
            const auto lowest = [&](int x) {
                int row = -1;
                for (int y = 3; y < image.height() - 3; ++y)
                    if (luminance(image.pixelColor(x, y)) > 120)
                        row = y;
                return row;
            };
            const int ends = std::max(lowest(41), lowest(49)), middle = lowest(45);
            ASSERT_GE(ends, 0);
            EXPECT_GT(middle, ends) << "the tip lies below the ends";
            EXPECT_NEAR(middle, 12, 1);
        }
    }
}

TEST_F(AltLayoutsTest, ThePlacementTitlesFinishAndNarrowsTheMosaicBar)
{
    for (const LayoutCase& c : kLayouts) {
        std::unique_ptr<CaptureWindow> w = CaptureWindow::create();
        CaptureWindow::setSharedInstance(w.get());
        w->reset();
        w->m_dicTooltips[QStringLiteral("finish_text")] = QStringLiteral("Done");
        ((*w).*c.build)(QPointF());
        w->myView->keepRegion(QRectF(200, 300, 600, 400));
        w->myView->captureState = kStateRectangle;
        w->showToolbar(true);
        EXPECT_EQ(w->okButton->drawTitle, QStringLiteral("Done")) << c.name;
        const QRectF toolbar = viewFrame(w->toolGroundView);
        EXPECT_EQ(viewFrame(w->colorGroundView).width(), kAltColorbarWidth) << c.name;
        w->myView->captureState = kStateMosaic;
        w->showToolbar(true);
        const QRectF bar = viewFrame(w->colorGroundView);
        EXPECT_EQ(bar.width(), 171) << c.name;
        EXPECT_EQ(bar.x(), int(toolbar.x() + (kAltColorbarWidth - 171) * 0.5f)) << c.name;
        CaptureWindow::setSharedInstance(window);
    }
}

TEST_F(AltLayoutsTest, BuiltOncePerWindow)
{
    for (const LayoutCase& c : kLayouts) {
        std::unique_ptr<CaptureWindow> w = CaptureWindow::create();
        ((*w).*c.build)(QPointF());
        QWidget* toolbar = w->toolGroundView;
        // Whichever layout came first, the calls for all three must leave its toolbar standing, so
        // the pointer is compared after the last of them.
        w->initToolbar(QPointF());
        w->initToolbarOldBlack(QPointF());
        w->initToolbarNew(QPointF());
        EXPECT_EQ(w->toolGroundView, toolbar) << c.name;
    }
    // The flat layout keeps its own look.
    EXPECT_EQ(window->colorArrAlt.size(), 0);
}

} // namespace zc::test
