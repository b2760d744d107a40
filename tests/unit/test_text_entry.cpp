// The text box on the built bars: it opens at the press, grows with its
// text, and its commit puts the text into the working image exactly where
// the box showed it; the events that drop the text instead.
#include "EditorFixture.h"

#include "canvas/EditorConstants.h"
#include "canvas/ShapeGeometry.h"
#include "editor/TextEntry.h"
#include "editor/controls/NSMyPopUpButton.h"
#include "editor/controls/SpecialNSButton.h"
#include "platform/ViewFrames.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextEdit>

#include <cfloat>

namespace zc::test {

namespace {

constexpr qreal W = 800, H = 600;
const QRectF kRegion(100, 80, 600, 400);
const QColor kWhite(255, 255, 255);

class TextEntryTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        g_bServerMode = false;
        build(1);
    }
    // A plain white screen at the scale with the region chosen, the bars
    // built and the text tool chosen.
    void build(qreal scale)
    {
        fake.screenList = {ScreenInfo{QRectF(0, 0, W, H), scale}};
        fake.mouse = QPointF(20, 20);
        window->reset();
        window->setFrame(window->rectScreen, false);
        QImage white(int(W * scale), int(H * scale), QImage::Format_RGB32);
        white.fill(kWhite);
        white.setDevicePixelRatio(scale);
        freeze(*view, white);
        view->currShape.m_penColor = QColor(255, 0, 0);
        view->currShape.m_penSize = 2;
        view->captureState = kStateChosen;
        window->captureWindowRect = kRegion;
        view->setDrawImageRect(kRegion);
        view->setDrawDragPoints(true);
        render(*view, 1); // the outline the "inside" test uses
        buildBars(*window);
        window->onText();
        window->currentLocation = QPointF(1, 1);
        window->show(); // the box counts as shown only in a shown window
        box = qobject_cast<QTextEdit*>(window->textView);
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override
    {
        window->hide();
        dropBars(*window);
        EditorTest::TearDown();
    }

    void press(const QPointF& p)
    {
        NSEvent e;
        e.locationInWindow = p;
        e.clickCount = 1;
        window->mouseDown(e);
    }
    // Typed keys; text beyond ASCII comes as an input method commits it.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            if (c == u'\n') {
                QTest::keyClick(box, Qt::Key_Return);
            } else if (c.unicode() < 128) {
                QTest::keyClicks(box, QString(c));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QCoreApplication::sendEvent(box, &commit);
            }
        }
    }

    // The bounding box of the pixels that are not white, in pixels.
    static QRect ink(const QImage& image, const QRect& within)
    {
        QRect r;
        const QRect area = within & image.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) != kWhite)
                    r |= QRect(x, y, 1, 1);
        return r;
    }
    // The box as the screen shows it, over white, at the scale.
    QImage boxPicture(qreal scale) const
    {
        QImage image(qRound(box->width() * scale), qRound(box->height() * scale), QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        image.fill(kWhite);
        box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    QTextEdit* box = nullptr;
};

TEST_F(TextEntryTest, CommittedTextStandsWhereTheBoxShowedIt)
{
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        if (scale == 2.0) {
            TearDown();
            EditorTest::SetUp();
            build(2);
        }
        press({200, 300});
        type(QStringLiteral("Hello 你好"));
        // The insertion point in the pen colour too.
        EXPECT_EQ(box->viewport()->palette().color(QPalette::Text), QColor(255, 0, 0));
        const QRectF frame = viewFrame(box);
        box->setCursorWidth(0); // no insertion point in the picture
        const QImage shown = boxPicture(scale);
        box->setCursorWidth(1);
        const QRect typed = ink(shown, shown.rect());
        ASSERT_FALSE(typed.isEmpty());
        // Not under the box's own left edge: 5 points in.
        EXPECT_GE(typed.left(), qRound(5 * scale) - 1);

        press({400, 200}); // another press inside commits it
        EXPECT_TRUE(box->isHidden());
        ASSERT_EQ(view->getShapesCount(), 1);
        const DrawShape& text = view->arrayShapes[0];
        EXPECT_EQ(text.m_eType, kShapeText);
        EXPECT_EQ(text.m_textString.string, QStringLiteral("Hello 你好"));
        EXPECT_EQ(text.m_textString.foregroundColor, QColor(255, 0, 0));
        EXPECT_EQ(text.m_textString.font.pixelSize(), 16);
        EXPECT_EQ(text.m_textrect, QRectF(frame.x() + 5, frame.y(), frame.width(), frame.height()));
        EXPECT_EQ(text.m_rect.width(), 3.4028234663852886e38);
        EXPECT_EQ(text.m_rect.topLeft(), text.m_textrect.topLeft());
        EXPECT_FALSE(window->undoButton->isDisabled);

        // The working image at the screen's resolution, the text at the
        // place of the typed text, in the pen colour.
        const QImage& baked = view->currentImage;
        ASSERT_EQ(baked.size(), QSize(int(W * scale), int(H * scale)));
        const QRect boxPixels(qRound(frame.x() * scale), qRound((H - frame.y() - frame.height()) * scale),
                              shown.width(), shown.height());
        const QRect committed = ink(baked, boxPixels.adjusted(-40, -40, 40, 40));
        EXPECT_EQ(committed, typed.translated(boxPixels.topLeft()));
        bool red = false;
        for (int y = committed.top(); y <= committed.bottom() && !red; ++y)
            for (int x = committed.left(); x <= committed.right() && !red; ++x)
                red = baked.pixelColor(x, y) == QColor(255, 0, 0);
        EXPECT_TRUE(red);
    }
}

TEST_F(TextEntryTest, BoxGrowsWithItsTextUpToItsMaximumSize)
{
    press({200, 300});
    EXPECT_EQ(viewFrame(box), QRectF(200, 280, 60, 30));
    // Up to the region's right edge (700) and down to its bottom edge (80).
    EXPECT_EQ(textBoxMaxSize(*box), QSizeF(500, 230));

    type(QStringLiteral("HHHHHHHHHHHHHHHHHHHH"));
    QRectF f = viewFrame(box);
    EXPECT_GT(f.width(), 150);
    EXPECT_LT(f.width(), 500);
    EXPECT_EQ(f.height(), 30);
    EXPECT_EQ(f.x(), 200);
    EXPECT_EQ(f.y() + f.height(), 310) << "the top edge stays";

    QTest::keyClicks(box, QStringLiteral("HHHHHHHHHH").repeated(60));
    EXPECT_EQ(viewFrame(box).width(), 500) << "no further than the region's right edge";
    for (int i = 0; i < 20; ++i)
        type(QStringLiteral("\nH"));
    f = viewFrame(box);
    EXPECT_EQ(f.height(), 230) << "no lower than the region's bottom";
    EXPECT_EQ(f.y(), 80);
    EXPECT_EQ(f.y() + f.height(), 310);

    // Committed whole: the lines run on past the box, unwrapped.
    press({400, 200});
    ASSERT_EQ(view->getShapesCount(), 1);
    EXPECT_EQ(view->arrayShapes[0].m_textString.string.count(u'\n'), 20);
    const QRect drawn = ink(view->currentImage, view->currentImage.rect());
    EXPECT_GT(drawn.right(), 705) << "past the region's right edge";
}

TEST_F(TextEntryTest, EmptyBoxClosesWithoutAShape)
{
    press({200, 300});
    window->undoButton->setDisabled(false); // as left by an earlier shape
    press({400, 200});
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(view->getShapesCount(), 0);
    EXPECT_FALSE(window->undoButton->isDisabled) << "the undo button is not touched";
    // Spaces and line breaks are text.
    press({200, 300});
    type(QStringLiteral(" "));
    press({400, 200});
    EXPECT_EQ(view->getShapesCount(), 1);
}

TEST_F(TextEntryTest, UndoDropsTheOpenTextThenRemovesCommittedText)
{
    press({200, 300});
    type(QStringLiteral("first"));
    press({400, 200});
    ASSERT_EQ(view->getShapesCount(), 1);
    press({200, 150});
    type(QStringLiteral("second"));
    window->onUndo();
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(view->getShapesCount(), 1) << "the open text is dropped, nothing else";
    window->onUndo();
    EXPECT_EQ(view->getShapesCount(), 0);
    EXPECT_TRUE(ink(view->currentImage, view->currentImage.rect()).isEmpty());
    EXPECT_TRUE(window->undoButton->isDisabled);
}

TEST_F(TextEntryTest, ChoosingAnotherToolCommitsTheTextTheTextToolDoesNot)
{
    press({200, 300});
    type(QStringLiteral("kept"));
    window->onText();
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(view->getShapesCount(), 0);
    window->activateWindow();
    QCoreApplication::processEvents();
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    window->onRect();
    EXPECT_TRUE(box->isHidden());
    EXPECT_TRUE(window->hasFocus()) << "the window's keys work again";
    ASSERT_EQ(view->getShapesCount(), 1);
    EXPECT_EQ(view->arrayShapes[0].m_textString.string, QStringLiteral("kept"));
    EXPECT_EQ(view->captureState, kStateRectangle);
}

TEST_F(TextEntryTest, ABoxReopenedStartsEmptyAtItsFirstSize)
{
    press({200, 300});
    type(QStringLiteral("HHHHHHHHHHHHHHHHHHHH\nH\nH"));
    press({400, 200});
    press({150, 400});
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->toPlainText(), QString());
    EXPECT_EQ(viewFrame(box), QRectF(150, 380, 60, 30));
    type(QStringLiteral("x"));
    EXPECT_EQ(viewFrame(box), QRectF(150, 380, 60, 30));
}

} // namespace

} // namespace zc::test
