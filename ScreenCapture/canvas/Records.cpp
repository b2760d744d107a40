/*
 * Fills the editor's records with their starting values and supplies the default texts. Each
 * initializer overwrites the object in place and returns it, so the call can be chained.
 * Constructing a record does not run its initializer, so until that call its fields hold the zeros
 * and empty values of their declarations.
 */
#include "canvas/Records.h"

#include "canvas/ProductSites.h"

namespace zc {

// Both pointers are null until something assigns them, so test them before use.
std::shared_ptr<WatermarkPictureStr> g_pWatermarkPicture;
std::shared_ptr<WatermarkTextStr> g_pWatermarkText;

QString defaultSaveName(bool english)
{
    return english ? QStringLiteral("Morvane_") : QStringLiteral("Zavelo截图_");
}

QString defaultMagnifierLogoText(bool english)
{
    return english ? QStringLiteral("Morvane-") + productDomainEnglish()
                   : QStringLiteral(" Zavelo截图  [") + productDomain() + u']';
}

// Matches the non-English text above except for that one's leading space, so the two do not
// compare equal.
QString startMagnifierLogoText() { return QStringLiteral("Zavelo截图  [") + productDomain() + u']'; }

// Every field is reassigned, so a reused record keeps none of its earlier values.
CaptureParam& CaptureParam::initDefaultValue()
{
    CmdType = 0;
    IsGBK = 0;
    Pensize = 0;
    DrawType = 0;
    TrackColor = QColor::fromRgbF(1, 0, 0, 1);
    EditBorderColor = QColor::fromRgbF(0, 0, 1, 0.2f);
    Transparent = 255.0f;
    SetSaveName = defaultSaveName(false);
    SetMagnifierLogoText = startMagnifierLogoText();
    SetWatermarkPictureType = QString();
    SetWatermarkPicturePath = QString();
    SetWatermarkTextType = QString();
    SetWatermarkTextValue = QString();
    SetToolbarText = QString();
    MoreInfo = QString();
    nMosaicType = 1;
    strDefaultPath = QString();
    hideCurrentWindow = 0;
    autoCaptureFlag = 0;
    xPos = 0;
    yPos = 0;
    nWidth = 0;
    nHeight = 0;
    return *this;
}

WatermarkPictureStr& WatermarkPictureStr::initDefaultValue()
{
    nShowType = 1;
    nMinWidth = 60;
    nMinHeight = 0;
    nMaxWidth = 600;
    nMaxHeight = 600;
    nShowOffset = 20;
    m_colorIndex = 0;
    nMaxPicWidth = 160;
    nMaxPicHeight = 160;
    nWidthInterval = 60;
    nHeightInterval = 60;
    // Cleared together with the path, so a picture already loaded cannot outlive the setting it
    // came from.
    pWatermarkImage = QImage();
    strWatermarkFilepath = QStringLiteral("");
    return *this;
}

WatermarkTextStr& WatermarkTextStr::initDefaultValue()
{
    nShowType = 3;
    nMinWidth = 60;
    nMinHeight = 60;
    strText = QStringLiteral("");
    colorText = QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.4f);
    nFontSize = 18;
    nOffset = 20;
    nAngle = -30;
    nVerticalInterval = 150;
    nHorizonInterval = 150;
    nIsBold = 0;
    nTextWidth = 200;
    nTextHeight = 50;
    strFont = QStringLiteral("Arial");
    return *this;
}

// The path, hit-test outline, text, brushCount and straight-line flag are not taken; this shape
// keeps its own, so a reused one still holds its old path.
DrawShape& DrawShape::initWithObject(const DrawShape& other)
{
    m_penSize = other.m_penSize;
    m_eType = other.m_eType;
    m_startPoint = other.m_startPoint;
    m_endPoint = other.m_endPoint;
    m_rect = other.m_rect;
    m_penColor = other.m_penColor;
    m_textSize = other.m_textSize;
    return *this;
}

// strInfo, strContent and strLocalPath are left as they are, so a reused record carries their old
// contents along.
CallBackStru& CallBackStru::initDefaultValue()
{
    nResult = 0;
    nType = 0;
    xPos = 0;
    yPos = 0;
    nWidth = 0;
    nHeight = 0;
    strCommand = QStringLiteral("CaptureCommand");
    strVersion = QStringLiteral("1.0.0.2");
    return *this;
}

} // namespace zc
