// The text box on the built bars: it opens at the press, grows with its
// text, and its commit puts the text into the working image exactly where
// the box showed it; the events that drop the text instead.
#include "EditorFixture.h"

#include "canvas/EditorConstants.h"
#include "canvas/ShapeGeometry.h"
#include "editor/TextEntry.h"
#include "editor/controls/NSMyPopUpButton.h"
#include "editor/controls/NSMyTextView.h"
#include "editor/controls/SpecialNSButton.h"
#include "platform/ViewFrames.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QInputMethodEvent>
#include <QTest>
#include <QScrollBar>
#include <QTextBlock>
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
        chooseRegionOnWhite(fake, *window, QSizeF(W, H), scale, kRegion);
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

    NSMyTextView* textView() const { return qobject_cast<NSMyTextView*>(box); }
    // The box with the keyboard, as the user types into it.
    void focusBox()
    {
        window->activateWindow();
        QCoreApplication::processEvents();
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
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
        textView()->setInsertionPointWidth(0); // no insertion point in the picture
        const QImage shown = boxPicture(scale);
        textView()->setInsertionPointWidth(1);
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

TEST_F(TextEntryTest, ThePastedTextIsPlainInTheBoxFontAndColour)
{
    press({200, 300});
    type(QStringLiteral("a"));
    const auto paste = [&](QMimeData* data) {
        QGuiApplication::clipboard()->setMimeData(data);
        box->paste();
    };
    // Nothing offered: nothing inserted (Qt's own paste fails on that).
    paste(new QMimeData);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("a"));
    // Only HTML offered: its text, in the typed text's font and colour.
    auto* html = new QMimeData;
    html->setHtml(QStringLiteral("<span style='font-size:40px;color:#00ff00'>Big</span><i>tiny</i><br>two"));
    paste(html);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("aBigtiny\ntwo"));
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            SCOPED_TRACE(it.fragment().text().toStdString());
            EXPECT_EQ(f.font().pixelSize(), 16);
            EXPECT_FALSE(f.font().italic());
            EXPECT_EQ(f.foreground().color(), QColor(255, 0, 0));
        }
    // Text and HTML offered: the text.
    auto* both = new QMimeData;
    both->setText(QStringLiteral("-plain"));
    both->setHtml(QStringLiteral("<b>-rich</b>"));
    paste(both);
    EXPECT_TRUE(box->toPlainText().endsWith(QStringLiteral("two-plain")));
    QGuiApplication::clipboard()->clear();
}

TEST_F(TextEntryTest, TheBoxNeverScrollsItsText)
{
    // Near the region's right and bottom edges: 60 x 40 points at most.
    press({640, 110});
    focusBox();
    type(QStringLiteral("first\nsecond\nABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_EQ(viewFrame(box).size(), QSizeF(60, 40));
    EXPECT_EQ(box->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(box->verticalScrollBar()->value(), 0);
    // The first line stands at the box's top left, as the commit draws it.
    textView()->setInsertionPointWidth(0);
    const QImage shown = boxPicture(1);
    const QRect typed = ink(shown, shown.rect());
    ASSERT_FALSE(typed.isEmpty());
    EXPECT_LE(typed.left(), 6);
    EXPECT_LE(typed.top(), 4);
}

TEST_F(TextEntryTest, TheInsertionPointIsDrawnInThePenColour)
{
    press({200, 300});
    focusBox();
    // Any colour of the bar, the box's over a middle grey.
    for (int k : {0, 3, 5}) {
        SCOPED_TRACE(k);
        window->onChangeColorEx(window->colorArr[k]);
        const QColor pen = window->colorArr[k]->getBkColor();
        EXPECT_EQ(textView()->insertionPointColor(), pen);
        type(QStringLiteral("x")); // shows it at once
        QImage image(box->size(), QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // A column of the pen colour right of the text.
        const QRect at = box->cursorRect();
        int run = 0;
        for (int y = 0; y < image.height(); ++y)
            run += image.pixelColor(at.x(), y) == pen;
        EXPECT_GE(run, 12);
    }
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
