#pragma once
// Painting in the editor's y-up coordinates (points, origin at the bottom
// left). A GraphicsContext wraps a QPainter on a device and flips on the way
// out, so callers draw paths, rectangles and images in their own coordinates.
// The most recently opened context is the current one, as drawing code that
// takes no context argument expects.
#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <optional>

namespace zc {

// A path with the line width it is stroked at. Non-zero winding; butt caps,
// mitred joins.
class BezierPath {
public:
    explicit BezierPath(qreal lineWidth = 1.0);

    // Empties the path; the line width stays.
    void removeAllPoints();
    void appendBezierPathWithRect(const QRectF& rect);
    void appendBezierPathWithOvalInRect(const QRectF& rect);
    void appendBezierPathWithRoundedRect(const QRectF& rect, qreal xRadius, qreal yRadius);
    void moveToPoint(const QPointF& p);
    void lineToPoint(const QPointF& p);
    void closePath();

    void setLineWidth(qreal width) { m_lineWidth = width; }
    qreal lineWidth() const { return m_lineWidth; }

    // Inside the filled area (non-zero winding).
    bool containsPoint(const QPointF& p) const;
    bool isEmpty() const { return m_path.isEmpty(); }
    QRectF bounds() const { return m_path.boundingRect(); }

    const QPainterPath& path() const { return m_path; }
    QPainterPath& path() { return m_path; }

private:
    QPainterPath m_path;
    qreal m_lineWidth;
};

enum class CompositingOperation {
    Copy,       // the source replaces the destination
    SourceOver, // the source over the destination
    SourceAtop, // the source only where the destination is, over it
};

class GraphicsContext {
public:
    // Paints on `device`, whose height in points is `height`; becomes the
    // current context until it is destroyed.
    GraphicsContext(QPaintDevice* device, qreal height);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // The innermost open context; none outside painting.
    static GraphicsContext* current();

    qreal height() const { return m_height; }
    QPainter& painter() { return m_painter; }

    // Painting is limited to a rectangle of the device's pixels from now on.
    void clipToPixels(const QRect& pixels);
    const std::optional<QRect>& pixelClip() const { return m_pixelClip; }

    // The colour that fills and strokes from now on.
    void setColor(const QColor& color) { m_brush = QBrush(color); }
    // A pattern in place of a colour, anchored at the origin of the device,
    // or where its own transform (in y-down points) places it.
    void setPattern(const QBrush& pattern) { m_brush = pattern; }

    void stroke(const BezierPath& path);
    void fill(const BezierPath& path);
    // Fills the rectangle with the current colour under the operation.
    void fillRect(const QRectF& rect, CompositingOperation op);
    // The part `from` of the image (in the image's points, y-up) into the
    // rectangle `to`, scaled to fit, at the opacity `fraction`. Rectangles
    // without area draw nothing.
    void drawImage(const QImage& image, const QRectF& to, const QRectF& from, CompositingOperation op,
                   qreal fraction);

private:
    void useYUp();
    void useDevice();
    static QPainter::CompositionMode mode(CompositingOperation op);

    QPainter m_painter;
    qreal m_height;
    QBrush m_brush{Qt::black};
    std::optional<QRect> m_pixelClip;
    GraphicsContext* m_outer;
};

// An image's size in points (pixels divided by its device pixel ratio).
QSizeF imagePointSize(const QImage& image);

} // namespace zc
