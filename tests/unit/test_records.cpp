// The editor's records start at their defaults.
#include "Fixture.h"

#include "canvas/CaptureView.h"
#include "canvas/ProductSites.h"
#include "canvas/Records.h"

namespace zc::test {

using RecordsTest = PlatformTest;

TEST_F(RecordsTest, DefaultsBeforeAnyRequest)
{
    // The canvas makes its parameter record and its current shape.
    CaptureView view(QRectF(0, 0, 10, 10));
    // A reference to the view's own record, so the checks read what the canvas set up and not a
    // copy.
    const CaptureParam& p = view.captureParam;
    EXPECT_EQ(p.Transparent, 255.0f);
    EXPECT_EQ(p.nMosaicType, 1);
    EXPECT_EQ(p.TrackColor, QColor::fromRgbF(1, 0, 0, 1));
    EXPECT_EQ(p.EditBorderColor, QColor::fromRgbF(0, 0, 1, 0.2f));
    // A QColor keeps its components as 16-bit integers, so the alpha read back is compared within
    // a tolerance.
    EXPECT_NEAR(p.EditBorderColor.alphaF(), 0.2, 1e-4);
    for (int n : {p.CmdType, p.IsGBK, p.Pensize, p.DrawType, p.hideCurrentWindow, p.autoCaptureFlag, p.xPos, p.yPos,
                  p.nWidth, p.nHeight})
        EXPECT_EQ(n, 0);
    EXPECT_EQ(p.SetSaveName, defaultSaveName(false));
    EXPECT_EQ(p.SetMagnifierLogoText, startMagnifierLogoText());
    // isNull is stricter than isEmpty: a string that had been assigned "" would fail here, so
    // these fields must stay unset until a request fills them.
    for (const QString* s : {&p.SetWatermarkPictureType, &p.SetWatermarkPicturePath, &p.SetWatermarkTextType,
                             &p.SetWatermarkTextValue, &p.SetToolbarText, &p.MoreInfo, &p.strDefaultPath})
        EXPECT_TRUE(s->isNull());

    EXPECT_EQ(view.currShape.m_penColor, QColor::fromRgbF(1, 0, 0, 1));
    EXPECT_EQ(view.currShape.m_penSize, 2);
    // ASSERT stops the test on a null path, because the next line dereferences it.
    ASSERT_NE(view.currShape.m_path, nullptr);
    EXPECT_TRUE(view.currShape.m_path->isEmpty());
    EXPECT_FALSE(view.currShape.m_isDrawLineFlag);

    // A shape made without the canvas: type 0, which draws nothing, and no path.
    const DrawShape fresh;
    // The bare shape differs from the canvas's current one, which has pen size 2, a red pen and an
    // empty path. Code that makes a DrawShape itself must set a pen and a path before relying on
    // them.
    EXPECT_EQ(fresh.m_eType, 0);
    EXPECT_EQ(fresh.m_path, nullptr);
    EXPECT_EQ(fresh.m_penSize, 0);
    // A default QColor is invalid, which is not the same as black.
    EXPECT_FALSE(fresh.m_penColor.isValid());
    EXPECT_TRUE(fresh.m_rect.isNull());
    EXPECT_TRUE(fresh.strokePath.isEmpty());

    // No watermark until a request names a picture or gives a text.
    WatermarkPictureStr picture;
    picture.initDefaultValue();
    // The two arrays run in parallel, so their order and the 11 in the loop must change together
    // when a field is added. The index in a failure message is the position here: "picture field
    // 5" is nShowOffset, expected to be 20.
    const int pictureFields[] = {picture.nShowType, picture.nMinWidth, picture.nMinHeight, picture.nMaxWidth,
                                 picture.nMaxHeight, picture.nShowOffset, picture.m_colorIndex, picture.nMaxPicWidth,
                                 picture.nMaxPicHeight, picture.nWidthInterval, picture.nHeightInterval};
    const int pictureDefaults[] = {1, 60, 0, 600, 600, 20, 0, 160, 160, 60, 60};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(pictureFields[i], pictureDefaults[i]) << "picture field " << i;
    EXPECT_TRUE(picture.strWatermarkFilepath.isEmpty());
    EXPECT_TRUE(picture.pWatermarkImage.isNull());

    WatermarkTextStr text;
    text.initDefaultValue();
    // Same pairing as for the picture: index 5 is nAngle, expected to be -30, and index 8 is
    // nIsBold, an integer flag that starts at 0.
    const int textFields[] = {text.nShowType, text.nMinWidth, text.nMinHeight, text.nFontSize, text.nOffset,
                              text.nAngle, text.nVerticalInterval, text.nHorizonInterval, text.nIsBold,
                              text.nTextWidth, text.nTextHeight};
    const int textDefaults[] = {3, 60, 60, 18, 20, -30, 150, 150, 0, 200, 50};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(textFields[i], textDefaults[i]) << "text field " << i;
    EXPECT_TRUE(text.strText.isEmpty());
    EXPECT_EQ(text.colorText, QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.4f));
    EXPECT_EQ(text.strFont, QStringLiteral("Arial"));
}

TEST_F(RecordsTest, ShapeCopyAndResultRecord)
{
    // The source gets values that differ from a fresh shape's, so a field the copy fails to take
    // over shows up as its default.
    DrawShape source;
    source.m_eType = 3;
    source.m_penSize = 6;
    source.m_startPoint = QPointF(1, 2);
    source.m_endPoint = QPointF(3, 4);
    source.m_rect = QRectF(1, 2, 3, 4);
    source.m_penColor = Qt::green;
    source.m_textSize = 18;
    // This rectangle, the brush count and the path are set only to prove that they do not reach
    // the copy. With the source left at its defaults, the checks on them would pass either way.
    source.m_textrect = QRectF(9, 9, 9, 9);
    source.brushCount = 7;
    source.m_path = std::make_shared<BezierPath>();
    DrawShape copy;
    copy.initWithObject(source);
    EXPECT_EQ(copy.m_eType, 3);
    EXPECT_EQ(copy.m_penSize, 6);
    EXPECT_EQ(copy.m_startPoint, QPointF(1, 2));
    EXPECT_EQ(copy.m_endPoint, QPointF(3, 4));
    EXPECT_EQ(copy.m_rect, QRectF(1, 2, 3, 4));
    EXPECT_EQ(copy.m_penColor, QColor(Qt::green));
    EXPECT_EQ(copy.m_textSize, 18);
    // Not among the fields taken over.
    EXPECT_TRUE(copy.m_textrect.isNull());
    EXPECT_EQ(copy.brushCount, 0);
    // The path is held by a shared pointer, so taking it over would make both shapes share one
    // path. The copy starts with none and needs its own.
    EXPECT_EQ(copy.m_path, nullptr);

    CallBackStru result;
    result.initDefaultValue();
    // The dictionary of a server-mode result carries the same two strings, under "command" and
    // "Ver".
    EXPECT_EQ(result.strCommand, QStringLiteral("CaptureCommand"));
    EXPECT_EQ(result.strVersion, QStringLiteral("1.0.0.2"));
    EXPECT_EQ(result.nResult + result.nType + result.xPos + result.yPos + result.nWidth + result.nHeight, 0);
}

} // namespace zc::test
