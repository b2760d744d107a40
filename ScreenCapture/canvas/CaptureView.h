#pragma once
// The one view of the capture window: the frozen images of the grab, the
// region with its eight handles, the shapes and the capture state. It
// composes every frame and answers the screen questions of the editor. It
// handles no input: mouse and key events go on to the window.
//
// Coordinates are the view's: points, origin at the bottom left of the
// captured screen, y upward.
#include "canvas/BuildSwitches.h"
#include "canvas/DimmedScreen.h"
#include "canvas/Records.h"
#include "canvas/ShapeLiveStroke.h"
#include "canvas/Watermark.h"
#include "canvas/WorkingImage.h"
#include "platform/Painting.h"

#include <QBrush>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace zc {

class CaptureView : public QWidget {
    Q_OBJECT
public:
    // The frame passed in is not used: the view takes the size of the screen
    // under the pointer.
    explicit CaptureView(const QRectF& frame, QWidget* parent = nullptr);

    // Composes the whole frame into the current graphics context.
    void drawRect(const QRectF& dirtyRect);
    // A click acts even while the window is not key.
    bool acceptsFirstMouse() const { return true; }

    // The frame in the parent's y-up coordinates.
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF& frame);
    // Places the view again after its parent changed its height, so that
    // the frame keeps its distance from the parent's bottom.
    void placeInParent();
    // The whole frame repainted.
    void setNeedsDisplay(bool needed);
    // Only what changed in the frame since a repaint was last asked for:
    // the bands the region's edges and handles swept, the size label and
    // the magnifier where they were and where they are, the shape in
    // progress likewise, the newest stretch of a freehand stroke. A change
    // of anything else the frame shows (another image, a shape committed
    // or removed, the text box, another colour) repaints it whole.
    void showChanges();

    // rectScreen = (0, 0, width, height) of the rectangle; the frame too.
    void setScreenRect(const QRectF& rect);
    // Drops the shapes and the re-selection state.
    void reset();
    // Lets go of every picture of the capture (the screenshot and all made
    // from it); the next capture makes its own.
    void releaseImages();
    // The magnifier's point and whether it is shown; no redisplay.
    void setImagePaint(const QPointF& point, bool needDraw);

    // --- What the window tells the canvas -----------------------------------
    // The window's state machine and handlers say what happened through
    // these; they write none of the canvas's fields.

    // A new capture of the screen (its global frame): no images, no shapes,
    // idle.
    void startCapture(const QRectF& screen);
    // The grab, frozen: the screenshot, which the working image and the
    // colour readout start from, and its dimmed copy (none when no window
    // is shown).
    void freezeScreen(const QImage& screenshot, const DimmedScreen& dimmed);
    void setCaptureState(int state) { captureState = state; }
    // 1 dims the whole screen first, any other value only around the region.
    void setBackDrawType(int type)
    {
        backDrawType = type;
        coverWhole();
    }
    // The pixelated screen that mosaic shapes are painted with, made by
    // `make` when the grab has none yet.
    void preparePattern(const std::function<QImage()>& make);

    // The region is kept here only: proposed while it is being chosen
    // (state 1), chosen from state 2 on. The window reads it as its
    // captureWindowRect. What the frame shows for it is drawingRect().
    const QRectF& region() const { return m_region; }
    // What happened to the region, with the pointer where it happened:
    // - proposed for the pointer (state 1): the handles off, the magnifier
    //   on;
    // - a new one dragged out (state 1): the frame shows the rectangle
    //   dragged, with its handles, in the region's place, and the region
    //   stays the proposal until the release decides; the magnifier on;
    // - moved, or resized by a handle: the handles on; the magnifier off
    //   while it moves, on at the handle while it is resized;
    // - chosen at a release: the handles on unless it is narrower than a
    //   point; the magnifier off.
    void proposeRegion(const QRectF& rect, const QPointF& pointer);
    void spanRegion(const QRectF& rect, const QPointF& pointer);
    void moveRegion(const QRectF& rect, const QPointF& pointer);
    void resizeRegion(const QRectF& rect, const QPointF& pointer);
    void chooseRegion(const QRectF& rect, const QPointF& pointer);
    // The region changed where no frame shows it (the window hidden, or
    // the region widened to what a finish renders): the frame goes on
    // showing what it showed.
    void keepRegion(const QRectF& rect);
    // The region as the frame shows it: the rectangle being dragged out
    // while a new region is spanned, or what it showed before keepRegion,
    // else the region; with no size once a magnifier frame found it
    // negative.
    QRectF drawingRect() const;
    QRectF getDrawRect() const { return drawingRect(); }
    // No region, no handles; no redisplay.
    void resetDrawImageRect();
    // The region, and the handle rectangles around it; no redisplay. The
    // handle paths follow at the next frame.
    void setDrawImageRect(const QRectF& rect);
    void setDrawDragPoints(bool show);

    // The shape in progress at a press of a drawing tool whose shapes are of
    // the type: a freehand stroke starts (from p, or as the straight line
    // of Shift), any other shape starts from an empty rectangle.
    void pressShape(int type, const QPointF& p, bool straight);
    // The shape follows the pointer p of a drag from `start`, spanning
    // `span`: a freehand stroke takes the point; any other shape (and the
    // straight line) takes the span, and its ends where its kind has ends.
    void dragShape(int type, const QPointF& start, const QPointF& p, const QRectF& span);
    // The typed text committed as a text shape, from the text box's frame.
    void commitText(const AttributedText& text, const QRectF& box);
    // The pen of the following shapes: its size code, its colour (with the
    // swatch's index, when a swatch gave it) and the text size.
    void setPenSize(int code);
    void setPenColor(const QColor& color, std::optional<int> index = std::nullopt);
    void setTextSize(int size);
    void setTextView(QWidget* view) { textView = view; }

    // Re-selection of committed shapes (switched off): whether a shape is
    // re-selected; the re-selection dropped, with the frame back to drawing
    // the shapes live; a re-selected shape held for reshaping, by the handle
    // (0-7) or its body (8) a press took; a reshaping ended (its path and
    // hit outline rebuilt); a re-selected text gone back into the text box.
    bool hasReselectedShape() const { return enableRedrawShape && isSelectOldShape; }
    bool isReshaping() const { return enableRedrawShape && isReDrawingShape; }
    void dropReselection();
    void holdReselection();
    void pickHandle(int index) { m_nDragIndex = index; }
    void endReshape();
    void reopenedAsText();
    // The re-selected shape moved by d; its box reshaped by corners; one of
    // its ends (0 the tail, 1 the tip) moved to p; a text's colour for all
    // of it.
    void moveReselected(const QPointF& d);
    void reshapeReselected(const QRectF& box);
    void moveReselectedEnd(int end, const QPointF& p);
    void recolourReselectedText(const QColor& color);
    // A re-selected text in "Arial" at `size`, measured afresh (ShapeText.h).
    void refitReselectedText(int size, qreal extraWidth);

    // All four edges count as inside.
    static bool NSPointInRectOwn(const QPointF& point, const QRectF& rect);
    // The frame (global bottom-left) of the screen for the point: the first
    // screen that holds it, else the first screen.
    QRectF getScreensRect(bool check, const QPointF& point) const;
    void setScreenScale(const QPointF& point);
    // Height of the primary screen minus that of the screen for the point.
    float getScreenHeightDiff(const QPointF& point) const;
    // 0-7 a handle, 8 inside the region, -1 outside; on the paths of the
    // last frame.
    int isInDragPoints(const QPointF& point) const;

    static bool isEnableRedrawShape() { return switches::enableRedrawShape; }
    static bool isEnableMosaiBottom() { return switches::enableMosaicBottom; }
    static bool isEnableShiftEx() { return switches::enableShiftEx; }
    static bool isEnableExtBtns() { return switches::isEnableExtBtns; }
    static bool isEnableWatermark() { return switches::isEnableWatermark; }

    // The dimmed strips around the region when only the outside is dimmed:
    // the whole screen for a region narrower than one point, else the
    // strips that have an area.
    static QList<QRectF> dimStrips(const QRectF& region, const QSizeF& screen);

    // Shapes: the current shape back to "nothing in progress".
    void resetCurrPen();
    // Draws one shape into the current graphics context; as the current
    // shape, a rectangle, ellipse or arrow is rebuilt from its geometry
    // first, while a committed one is drawn from its stored path.
    void doDrawShape(DrawShape& shape, bool isCurrent);
    // The committed shapes in list order: 0 all, 1 mosaics only, 2 all but
    // mosaics, 3 mosaics first and then the others; other modes all.
    void drawHistory(int mode);
    // The shape in progress, unless the text box is showing the text.
    void drawCurrent();
    // The shape list: a point of a freehand stroke (ignored while nothing is
    // in progress), the commit of the current shape (a freehand stroke of
    // fewer than two points is discarded), the removal of the last one, and
    // whether any is there.
    void addBrushPoint(const QPointF& point);
    void addNewShape();
    void unDo();
    bool isHaveDrawed() const;
    int getShapesCount() const { return int(arrayShapes.size()); }
    // Nothing sends it; it does nothing.
    void setDrawType(int, const QColor&, int) {}
    float GetMosaicDrawSizeByPenSize(int penSize) const;
    // The shape's hit-test outline, for rectangles, ellipses and freehand
    // brush and highlighter strokes.
    void ResetStroke(DrawShape& shape);
    // Re-selecting committed shapes, off while enableRedrawShape (the
    // build switch's copy) is: the hit test then answers -1.
    int isInShapePoints(const QPointF& point, const DrawShape* shape);
    void PickShapeFromListAddSelect();
    void ResetPathOffset(float dx, float dy);
    // The current shape's path and hit outline rebuilt from its rectangle
    // or end points, after it was reshaped.
    void ResetCurrentPath();
    void DrawTrackPoint(const QRectF& rect, const QColor& color);
    // The working image (canvas/WorkingImage.h) for the shape list as it
    // stands: every committed shape (in the mosaic-bottom mode, with
    // mosaicOnly the mosaics alone); the frame shows it from then on.
    void updateWorkingImage(bool mosaicOnly);
    // The magnifier's point.
    void setPointLocation(const QPointF& point);

    // Overlays drawn last: the size label and the magnifier.
    void DrawSizeBox();
    void drawImagePaint();
    // Where they paint (y-up points), empty while they are not shown.
    QRectF sizeLabelBounds() const;
    QRectF magnifierBounds() const;

    // Watermarks, drawn into currentImage by finish and save: the picture of
    // g_pWatermarkPicture (its source base64 data when `sourceIsBase64`, else
    // a file path), and one copy of it laid over the image at an anchor of
    // the region (L, B, W, H in whole points, mw x mh the picture); the text
    // of g_pWatermarkText, and one box of it with its lower left corner at
    // (x, y).
    void drawWatermark(const QRectF& region, bool sourceIsBase64);
    void realDrawWatermark(int anchor, int nPicWidth, int nPicHeight, int nMarkWidth, int nMarkHeight, int nPicLeft,
                           int nPicTop, const QImage& pImage);
    void drawWaterText(const QRectF& region);
    void realDrawWaterText(int x, int yPos, const watermark::TextAttributes& md);

    // Fields.
    QRectF rectScreen;             // (0, 0, W, H) of the captured screen
    QRectF trackingArea;           // where pointer moves are followed (global)
    bool drawDragPoints = false;   // the handles are shown
    BezierPath rectPath{1.5};      // the selection outline as last drawn
    std::array<BezierPath, 8> dragPath; // the handle ovals as last drawn
    std::array<QRectF, 8> dragRect;     // the handle rectangles, 6 x 6
    BezierPath drawCommentPath;    // scratch path of the outlines and overlays
    QList<DrawShape> arrayShapes;  // the committed shapes, in commit order
    QPointF m_currPoint;           // the magnifier's point
    bool m_drawImagePaint = false; // the magnifier is shown
    std::array<QRectF, 8> dragShapeRect; // handles of a re-selected shape

    // Properties.
    bool isDrawCurrent = false;    // the frame shows currentImage with the shapes baked in
    bool m_isForNew = false;
    bool m_isForOldBlack = false;
    bool enableShiftEx = false;
    bool enableMosaicBottom = false;
    bool enableRedrawShape = false; // the build switch's copy; the one check of re-selection
    bool isCurrentImgMosaic = false;
    bool drawTracker = false;
    bool isSelectOldShape = false;
    bool isReDrawingShape = false;
    int selectShapeIndex = 0;
    int m_nDragIndex = 0;
    int captureState = 0;          // a capture state of canvas/EditorConstants.h
    int backDrawType = 1;          // 1 dims the whole screen first, else only around the region
    QPointer<QWidget> textView;    // the text entry box of the window
    QImage originImage;            // the frozen screenshot, W x H points
    QImage currentImage;           // the working image with the committed shapes
    DimmedScreen darkImage;        // the dimmed screenshot, made as it is drawn
    QImage mosaicImage;            // the pixelated screenshot, at block resolution (canvas/MosaicPattern)
    QBrush mosaicColor;            // pattern of mosaicImage; no brush when none
    QImage colorImage;             // the screenshot's pixels for the colour readout
    CaptureParam captureParam;
    DrawShape currShape;           // the shape in progress (type 8: none)
    double m_screenScale = 0.0;    // pixels per point of the captured screen

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where each part of the frame lies (the view's top-left points), and
    // everything else the frame is made of, for showChanges.
    struct FrameParts {
        // What a change of repaints the whole frame.
        qint64 dark = 0, base = 0, pattern = 0, colours = 0;
        bool drawCurrent = false, textState = false, reselecting = false;
        int backDraw = 0, drawType = 0;
        qsizetype shapes = 0;
        QSizeF screen;
        QRectF textBox;
        QString logo;
        QRgb track = 0, editBorder = 0;
        double scale = 0;
        // What a change of repaints where it was and where it is.
        QRectF region;
        bool handles = false;
        QRect label;
        QString labelText;
        QRect magnifier;
        QPointF magnifierPoint;
        QRect shape;
        QString shapeKey;
        bool live = false; // the shape is a stroke painted while drawn
        bool sameWhole(const FrameParts& o) const;
    };
    FrameParts frameParts() const;
    // What differs between two frames, in the view's top-left points.
    QRegion changes(const FrameParts& from, const FrameParts& to) const;
    // The parts as the last repaint asked for them: the screen shows them
    // wherever no repaint is pending.
    FrameParts m_asked;
    // Whether every frame paints each pixel it repaints (the dimmed screen
    // under all of it), which spares Qt painting the window's background
    // beneath it first.
    void coverWhole();
    // Whether the rectangle (y-up points, widened by the margin) reaches
    // into what the frame repaints; whether the region's outline and
    // handles do.
    bool repaints(const QRectF& r, qreal margin) const;
    bool repaintsEdges(const QRectF& region) const;
    // How far from the region's edges the outline (1.5 points wide), the
    // handles (6-point ovals centred on the edges) and the dimmed strips
    // (one point into the region) paint, with a point for antialiasing.
    static constexpr qreal kEdgeReach = 5;
    // The first of the rectangles a frame is composed for (a repaint of
    // several composes it once for each).
    bool m_firstPass = true;
    // A frame is composed in three passes over what it repaints, each
    // painting its parts in their order: beneath the outline (the dimmed
    // screen, the region's picture and shapes, the text box's frame),
    // the outline and handles, the overlays. Every pixel sees the same
    // operations in the same order as in one pass.
    enum class FramePass { All, Beneath, Edges, Overlays };
    FramePass m_pass = FramePass::All;
    // While a frame is composed, the bounds of what it repaints (top-left
    // points).
    QRect m_paintBounds{QPoint(-(1 << 24), -(1 << 24)), QPoint(1 << 24, 1 << 24)};
    // The handle rectangles around a region shown, and the handles off for
    // one narrower than a point.
    void placeHandles(const QRectF& rect);
    // Step 4 of a frame: the region's part of the image the frame shows
    // (the working image, or the screenshot with the committed shapes drawn
    // over it), the freehand stroke being drawn or the shape in progress.
    // What a frame repaints of the region is decided here.
    void drawRegionPicture(GraphicsContext& g, const QRectF& region);
    void drawEditHandles();
    // The freehand stroke being drawn, over the image the frame shows.
    void followLiveStroke();
    LiveStroke m_liveStroke;
    // The image the frame shows beneath the shape in progress; a live
    // stroke is painted over it.
    const QImage& frameBase() const { return isDrawCurrent ? currentImage : originImage; }
    // The working image's bakes and what they keep for the next one.
    WorkingImage m_working{originImage, currentImage};
    QRectF m_region;
    std::optional<QRectF> m_shown; // shown in the region's place (see drawingRect)
    bool m_shownSizeZeroed = false; // a magnifier frame found the shown region negative
    QRectF m_frame;
};

} // namespace zc
