#pragma once
// One row per shape kind, indexed by the shape type (DrawShape::m_eType):
// everything that differs from one kind to the next. Drawing, the working
// image's bounds, the hit outline, re-selection and its edit handles read
// the row; no other code asks which type a shape has. A type without a
// kind (0, a fresh shape; kShapeNone; any unknown value) reads the
// "nothing" row, which draws, reaches and hits nothing.
#include "canvas/Records.h"
#include "platform/Painting.h"

#include <QBrush>
#include <QList>
#include <QRectF>

#include <optional>

namespace zc {

// How a freehand stroke is painted, the same while it is drawn and once
// committed: the brush (a colour or the pixelated screen) and the width.
struct FreehandPaint {
    QBrush brush;
    int width;
};

// Where the edit handles of a re-selected shape stand.
enum class EditHandles {
    None,
    Corners,      // eight, around m_rect
    CornersInBox, // the same, with m_rect stroked in the pen colour
    Ends,         // two, at the tail and the tip
    StraightEnds, // two at the ends, only for the straight line Shift draws
    TextFrame,    // none: m_textrect stroked in red
};

// What a press on a committed shape must hit to re-select it.
enum class HitArea {
    None,
    Outline,   // strokePath, the outline made at commit
    Path,      // the filled path itself
    TextFrame, // m_textrect
};

struct ShapeKind {
    int type;  // the shape type it is the row of (kShape*); 0 for the nothing row
    const char* name;
    // Drawn point by point along the pointer (the stroke is discarded at
    // commit with fewer than two points), else from its geometry.
    bool freehand = false;
    // Its geometry is its tail and tip (m_startPoint, m_endPoint) as well
    // as the rectangle they span.
    bool endPoints = false;
    // The path built from its geometry, for the current shape at every
    // frame and at commit; null: the path it was given is kept.
    void (*buildPath)(BezierPath& path, const DrawShape& shape) = nullptr;
    // Freehand kinds: the paint of the stroke, and the path of the straight
    // line that Shift draws in place of it (enableShiftEx).
    FreehandPaint (*paint)(const DrawShape& shape, const QBrush& mosaic) = nullptr;
    void (*straightPath)(BezierPath& path, const DrawShape& shape) = nullptr;
    // Draws it into the context, its path already built and at its pen
    // size's width; `straight` for the Shift line of a current freehand
    // shape. Null: nothing is drawn.
    void (*draw)(GraphicsContext& g, DrawShape& shape, BezierPath& path, const QBrush& mosaic, bool straight) = nullptr;
    // The y-up rectangle in points that it may paint in once committed;
    // none (or a null function): nothing.
    std::optional<QRectF> (*reach)(const DrawShape& shape) = nullptr;
    // Committed with a hit outline (strokePath).
    bool outlined = false;
    HitArea hit = HitArea::None;
    EditHandles handles = EditHandles::None;
    // Reshaped by its box's corners (m_rect, or a text's m_textrect), else
    // by its ends.
    bool reshapedByCorners = false;
    // Kept beneath the other shapes in the mosaic-bottom mode.
    bool beneathOthers = false;
    // Painted with the pixelated screen, which the tool that draws it
    // builds when it is chosen.
    bool mosaicPattern = false;
};

// The row of the type; the "nothing" row for 0, kShapeNone and unknown
// values.
const ShapeKind& shapeKind(int type);

// The current shape's path from its geometry: its kind's path, or the
// straight line of a Shift stroke. Freehand strokes keep their points.
void buildCurrentPath(BezierPath& path, const DrawShape& shape);

// Draws the shape into the context in its kind's way; as the current shape
// its path is built from its geometry first, while a committed one keeps
// its stored path.
void drawShape(GraphicsContext& g, DrawShape& shape, bool isCurrent, const QBrush& mosaic);

// The committed shapes in list order: mode 0 all, 1 those kept beneath the
// others only, 2 all but those, 3 those first and then the others; other
// modes all.
void drawShapes(GraphicsContext& g, QList<DrawShape>& shapes, int mode, const QBrush& mosaic);

// The number of edit handles a press on a re-selected shape may hit.
int editHandleCount(const ShapeKind& kind);

// The box a re-selected shape is reshaped by (a text's frame, else
// m_rect), and that box set from corners dragged to `box`.
QRectF editBox(const DrawShape& shape);
void setEditBox(DrawShape& shape, const QRectF& box);

} // namespace zc
