#include "canvas/ShapeKinds.h"

#include "canvas/BuildSwitches.h"
#include "canvas/EditorConstants.h"
#include "canvas/MosaicPattern.h"
#include "canvas/ShapeGeometry.h"
#include "canvas/ShapeStroke.h"
#include "canvas/ShapeText.h"
#include "platform/Geometry.h"

#include <QFontMetricsF>
#include <QPen>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cmath>

namespace zc {

namespace {

// --- Paths from geometry -------------------------------------------------------

void rectanglePath(BezierPath& path, const DrawShape& shape)
{
    path.removeAllPoints();
    path.appendBezierPathWithRect(shape.m_rect);
}

void ovalPath(BezierPath& path, const DrawShape& shape)
{
    path.removeAllPoints();
    path.appendBezierPathWithOvalInRect(shape.m_rect);
}

void arrowPath(BezierPath& path, const DrawShape& shape)
{
    path.removeAllPoints();
    const auto polygon = arrowPolygon(shape.m_startPoint, shape.m_endPoint, shape.m_penSize);
    if (!polygon)
        return; // tail and tip on the same point: nothing to fill
    path.moveToPoint((*polygon)[0]);
    for (int i = 1; i < 6; ++i)
        path.lineToPoint((*polygon)[i]);
    path.lineToPoint((*polygon)[0]);
    path.closePath();
}

void linePath(BezierPath& path, const DrawShape& shape)
{
    path.removeAllPoints();
    path.moveToPoint(shape.m_startPoint);
    path.lineToPoint(shape.m_endPoint);
}

// --- Freehand paints -----------------------------------------------------------

FreehandPaint penPaint(const DrawShape& shape, const QBrush&)
{
    return {QBrush(shape.m_penColor), shapeLineWidth(shape.m_penSize)};
}

FreehandPaint highlighterPaint(const DrawShape& shape, const QBrush&)
{
    QColor half = shape.m_penColor;
    half.setAlphaF(0.5f);
    return {QBrush(half), highlighterLineWidth(shape.m_penSize)};
}

// The pixelated screen when there is one, else the pen colour.
FreehandPaint mosaicPaint(const DrawShape& shape, const QBrush& mosaic)
{
    return {mosaic.style() != Qt::NoBrush ? mosaic : QBrush(shape.m_penColor),
            truncInt(GetMosaicDrawSizeByPenSize(shape.m_penSize))};
}

// --- Drawing ---------------------------------------------------------------------

void strokeOutline(GraphicsContext& g, DrawShape&, BezierPath& path, const QBrush&, bool) { g.stroke(path); }

// Arrows are filled, never stroked.
void fillPolygon(GraphicsContext& g, DrawShape&, BezierPath& path, const QBrush&, bool) { g.fill(path); }

// One paint operation: a highlighter is no darker where it crosses itself.
void paintFreehand(GraphicsContext& g, DrawShape& shape, BezierPath& path, const QBrush& mosaic, bool)
{
    const FreehandPaint paint = shapeKind(shape.m_eType).paint(shape, mosaic);
    path.setLineWidth(paint.width);
    paintStroke(g, path, paint.brush);
}

// The dashed outline of a straight mosaic: dashes of 5 points with gaps of
// 5, from the start of the path.
void strokeDashed(GraphicsContext& g, const BezierPath& path, const QColor& color)
{
    QPainter& painter = g.painter();
    painter.save();
    painter.setWorldTransform(QTransform(1, 0, 0, -1, 0, g.height()));
    QPen pen(color, path.lineWidth(), Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt counts dashes in line widths.
    pen.setDashPattern({5 / path.lineWidth(), 5 / path.lineWidth()});
    pen.setDashOffset(0);
    painter.strokePath(path.path(), pen);
    painter.restore();
}

// The pixelated screen, anchored at the canvas origin, so that every painted
// point shows the block of the screen beneath it. A straight mosaic (Shift)
// fills its rectangle and shows the rectangle dashed while it is drawn.
void paintMosaic(GraphicsContext& g, DrawShape& shape, BezierPath& path, const QBrush& mosaic, bool straight)
{
    if (!straight) {
        paintFreehand(g, shape, path, mosaic, false);
        return;
    }
    if (mosaic.style() != Qt::NoBrush) {
        const QRectF b = path.path().boundingRect().adjusted(-2, -2, 2, 2);
        g.setPattern(expandedPattern(mosaic, QRectF(b.x(), g.height() - b.bottom(), b.width(), b.height())));
    }
    path.setLineWidth(shape.m_penSize);
    g.fill(path);
    BezierPath outline(1.2);
    outline.appendBezierPathWithRect(shape.m_rect);
    strokeDashed(g, outline, QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1));
}

void drawText(GraphicsContext& g, DrawShape& shape, BezierPath&, const QBrush&, bool)
{
    drawTextFromTopLeft(g, shape.m_textString, shape.m_rect);
}

// --- Reach -----------------------------------------------------------------------

// The path's bounds, widened by half the widest line any kind draws it with
// and a miter of up to 5 widths.
std::optional<QRectF> pathReach(const DrawShape& shape)
{
    if (!shape.m_path)
        return std::nullopt;
    const qreal w = std::max({qreal(shape.m_penSize), qreal(highlighterLineWidth(shape.m_penSize)),
                              qreal(GetMosaicDrawSizeByPenSize(shape.m_penSize))});
    const qreal m = 5 * std::abs(w);
    return shape.m_path->bounds().adjusted(-m, -m, m, m);
}

// A filled path paints inside its bounds.
std::optional<QRectF> filledReach(const DrawShape& shape)
{
    if (!shape.m_path)
        return std::nullopt;
    return shape.m_path->bounds();
}

std::optional<QRectF> textReach(const DrawShape& shape)
{
    QTextDocument document;
    setUpTextLayout(document, shape.m_textString.font);
    document.setPlainText(shape.m_textString.string);
    const QSizeF size = document.size();
    // Glyphs may reach a little past their layout.
    const qreal m = QFontMetricsF(shape.m_textString.font).height();
    const qreal top = shape.m_rect.y() + shape.m_rect.height();
    return QRectF(shape.m_rect.x(), top - size.height(), size.width(), size.height()).adjusted(-m, -m, m, m);
}

// --- The table -------------------------------------------------------------------

// An unknown type is outlined at commit as the stroked kinds are; only
// re-selection reads the outline, and it never hits such a type.
constexpr ShapeKind kNothing = {.type = 0, .name = "nothing", .outlined = true};

constexpr ShapeKind kKinds[] = {
    {.type = kShapeRectangle, .name = "rectangle",
     .buildPath = rectanglePath, .draw = strokeOutline, .reach = pathReach,
     .outlined = true, .hit = HitArea::Outline, .handles = EditHandles::Corners, .reshapedByCorners = true},
    {.type = kShapeEllipse, .name = "ellipse",
     .buildPath = ovalPath, .draw = strokeOutline, .reach = pathReach,
     .outlined = true, .hit = HitArea::Outline, .handles = EditHandles::CornersInBox, .reshapedByCorners = true},
    {.type = kShapeArrow, .name = "arrow", .endPoints = true,
     .buildPath = arrowPath, .draw = fillPolygon, .reach = filledReach,
     .hit = HitArea::Path, .handles = EditHandles::Ends},
    {.type = kShapeBrush, .name = "brush", .freehand = true,
     .paint = penPaint, .straightPath = linePath, .draw = paintFreehand, .reach = pathReach,
     .outlined = true, .hit = HitArea::Outline, .handles = EditHandles::StraightEnds},
    {.type = kShapeHighlighter, .name = "highlighter", .freehand = true,
     .paint = highlighterPaint, .straightPath = linePath, .draw = paintFreehand, .reach = pathReach,
     .outlined = true, .hit = HitArea::Outline, .handles = EditHandles::StraightEnds},
    {.type = kShapeMosaic, .name = "mosaic", .freehand = true,
     .paint = mosaicPaint, .straightPath = rectanglePath, .draw = paintMosaic, .reach = pathReach,
     .beneathOthers = true, .mosaicPattern = true},
    {.type = kShapeText, .name = "text",
     .draw = drawText, .reach = textReach,
     .hit = HitArea::TextFrame, .handles = EditHandles::TextFrame, .reshapedByCorners = true},
};

// The row of each type, by the type: -1 for none.
constexpr int kMaxType = 31;
constexpr auto kRowOfType = [] {
    std::array<int, kMaxType + 1> rows{};
    rows.fill(-1);
    for (int i = 0; i < int(std::size(kKinds)); ++i)
        rows[size_t(kKinds[i].type)] = i;
    return rows;
}();
static_assert([] {
    for (const ShapeKind& kind : kKinds) {
        if (kind.type <= 0 || kind.type > kMaxType || kind.type == kShapeNone)
            return false;
        int rows = 0;
        for (const ShapeKind& other : kKinds)
            rows += other.type == kind.type;
        if (rows != 1)
            return false;
    }
    return true;
}(), "every kind has a type of its own, none of them 0 or kShapeNone");

} // namespace

const ShapeKind& shapeKind(int type)
{
    if (type < 0 || type > kMaxType || kRowOfType[size_t(type)] < 0)
        return kNothing;
    return kKinds[kRowOfType[size_t(type)]];
}

void buildCurrentPath(BezierPath& path, const DrawShape& shape)
{
    const ShapeKind& kind = shapeKind(shape.m_eType);
    if (switches::enableShiftEx && shape.m_isDrawLineFlag && kind.freehand) {
        kind.straightPath(path, shape);
        return;
    }
    if (kind.buildPath)
        kind.buildPath(path, shape);
}

void drawShape(GraphicsContext& g, DrawShape& shape, bool isCurrent, const QBrush& mosaic)
{
    if (!shape.m_path)
        shape.m_path = std::make_shared<BezierPath>();
    BezierPath& path = *shape.m_path;
    g.setColor(shape.m_penColor);
    if (isCurrent)
        buildCurrentPath(path, shape);
    path.setLineWidth(shapeLineWidth(shape.m_penSize));
    // A straight line in place of the freehand stroke while Shift was held.
    const bool straight = switches::enableShiftEx && isCurrent && shape.m_isDrawLineFlag;
    if (const auto draw = shapeKind(shape.m_eType).draw)
        draw(g, shape, path, mosaic, straight);
}

void drawShapes(GraphicsContext& g, QList<DrawShape>& shapes, int mode, const QBrush& mosaic)
{
    const auto draw = [&](bool beneath) {
        for (DrawShape& shape : shapes)
            if (shapeKind(shape.m_eType).beneathOthers == beneath)
                drawShape(g, shape, false, mosaic);
    };
    switch (mode) {
    case 1:
        draw(true);
        break;
    case 2:
        draw(false);
        break;
    case 3:
        draw(true);
        draw(false);
        break;
    default:
        for (DrawShape& shape : shapes)
            drawShape(g, shape, false, mosaic);
        break;
    }
}

int editHandleCount(const ShapeKind& kind)
{
    switch (kind.handles) {
    case EditHandles::Corners:
    case EditHandles::CornersInBox:
        return 8;
    case EditHandles::Ends:
        return 2;
    case EditHandles::StraightEnds:
        return switches::enableShiftEx ? 2 : 0;
    case EditHandles::None:
    case EditHandles::TextFrame:
        break;
    }
    return 0;
}

QRectF editBox(const DrawShape& shape)
{
    // A text's own rectangle is unbounded in width; its frame is what the
    // user sees and reshapes.
    return shapeKind(shape.m_eType).handles == EditHandles::TextFrame ? shape.m_textrect : shape.m_rect;
}

void setEditBox(DrawShape& shape, const QRectF& box)
{
    if (shapeKind(shape.m_eType).handles == EditHandles::TextFrame) {
        shape.m_textrect = box;
        shape.m_rect = QRectF(box.x(), box.y(), shape.m_rect.width(), box.height());
    } else {
        shape.m_rect = box;
    }
}

} // namespace zc
