#pragma once
// The editor's plain records: the request parameters it keeps, the two
// watermark settings, one annotation shape, and the unused result record.
// Fields start at zero, false or none; initDefaultValue sets the defaults.
#include "platform/Painting.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

namespace zc {

class CaptureParam {
public:
    CaptureParam& initDefaultValue();

    int CmdType = 0;
    int IsGBK = 0;
    int Pensize = 0;
    int DrawType = 0;              // magnifier: 0 beside the pointer, else beside the selection
    QColor TrackColor;             // selection outline and handles
    QColor EditBorderColor;        // outline around the open text box
    float Transparent = 0;         // toolbar background opacity, 0-255
    QString SetSaveName;           // prefix of the proposed file name
    QString SetMagnifierLogoText;
    QString SetWatermarkPictureType;
    QString SetWatermarkPicturePath;
    QString SetWatermarkTextType;
    QString SetWatermarkTextValue;
    QString SetToolbarText;        // the request's list, unparsed
    QString MoreInfo;              // the request's extension item, unparsed
    int nMosaicType = 0;
    QString strDefaultPath;
    int hideCurrentWindow = 0;
    int autoCaptureFlag = 0;       // 1 the given rectangle, 2 the whole screen, else interactive
    int xPos = 0;                  // requested rectangle, points from the captured screen's top left
    int yPos = 0;
    int nWidth = 0;
    int nHeight = 0;
};

class WatermarkPictureStr {
public:
    WatermarkPictureStr& initDefaultValue();

    int nShowType = 0;             // 1 centred, 2 top right, 3 centre and corners, 4 tiled
    int nMinWidth = 0;
    int nMinHeight = 0;
    int nMaxWidth = 0;
    int nMaxHeight = 0;
    int nShowOffset = 0;
    int m_colorIndex = 0;
    int nMaxPicWidth = 0;
    int nMaxPicHeight = 0;
    int nWidthInterval = 0;
    int nHeightInterval = 0;
    QImage pWatermarkImage;        // loaded on first use; null until then
    QString strWatermarkFilepath;  // file path (one-shot) or base64 data (server); empty: no picture
};

class WatermarkTextStr {
public:
    WatermarkTextStr& initDefaultValue();

    int nShowType = 0;             // 1 centred, 2 top right, 3 a centred column, 4 a grid
    int nMinWidth = 0;
    int nMinHeight = 0;
    QString strText;               // empty: no text watermark
    QColor colorText;
    int nFontSize = 0;
    int nOffset = 0;
    int nAngle = 0;
    int nVerticalInterval = 0;
    int nHorizonInterval = 0;
    int nIsBold = 0;
    int nTextWidth = 0;
    int nTextHeight = 0;
    QString strFont;
};

// Text with one font and one colour for all of it.
struct AttributedText {
    QString string;
    QFont font;
    QColor foregroundColor;
};

// One annotation shape. Its type (m_eType) is one of the shape types of
// canvas/EditorConstants.h; what each draws is its row in
// canvas/ShapeKinds.cpp, and 0 (a fresh shape) draws nothing.
class DrawShape {
public:
    // Takes pen size, type, start and end points, rectangle, pen colour and
    // text size from the other shape.
    DrawShape& initWithObject(const DrawShape& other);

    int m_eType = 0;
    QPointF m_startPoint;
    QPointF m_endPoint;
    QRectF m_rect;
    QRectF m_textrect;
    int m_penSize = 0;             // 1 small, 2 middle, 6 big
    int m_textSize = 0;
    int brushCount = 0;
    int offsetX = 0;
    int offsetY = 0;
    int m_colorIndex = 0;
    bool m_isDrawLineFlag = false;
    AttributedText m_textString;
    QColor m_penColor;
    std::shared_ptr<BezierPath> m_path; // shared with whoever gave it; none at first
    QPainterPath strokePath;       // widened outline for hit tests; empty when none
};

class CallBackStru {
public:
    CallBackStru& initDefaultValue();

    int nResult = 0;
    int nType = 0;
    int xPos = 0;
    int yPos = 0;
    int nWidth = 0;
    int nHeight = 0;
    QString strInfo;
    QString strCommand;
    QString strContent;
    QString strLocalPath;
    QString strVersion;
};

// The records' default texts, written only here: the save name and the
// magnifier's logo line a request without them gets, by language, and the
// logo line before any request.
QString defaultSaveName(bool english);
QString defaultMagnifierLogoText(bool english);
QString startMagnifierLogoText();

// The process-wide watermark settings, created by the capture window.
extern std::shared_ptr<WatermarkPictureStr> g_pWatermarkPicture;
extern std::shared_ptr<WatermarkTextStr> g_pWatermarkText;

} // namespace zc
