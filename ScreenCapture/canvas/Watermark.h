#pragma once
// The placement of the picture and text watermarks, the loading of the
// picture, and the drawing of the picture over an image.
//
// Coordinates are points, origin at the bottom left, y upward. The placement
// arithmetic is done in whole points: a region (x, y, w, h) is taken as
// L = x, B = y, W = w, H = h, each truncated toward zero.
#include "canvas/Records.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>

namespace zc::watermark {

// A region in whole points, with the right and top edges the text placement
// uses: R = trunc(x + W), T = trunc(y + H), R4 = trunc(x + w), T4 = trunc(y + h).
struct WholeRegion {
    int L = 0, B = 0, W = 0, H = 0;
    int R = 0, T = 0, R4 = 0, T4 = 0;
};
WholeRegion wholeRegion(const QRectF& region);

// Half of a value: an int division by 2, truncated toward zero.
constexpr int half(int v) { return v / 2; }

// The offset (dx, dy) of one picture copy from the region's lower left
// corner at an anchor: 0 centre, 1 bottom left, 2 bottom right, 3 top left,
// 4 top right, each corner inset by `off`. A negative offset becomes 0, so a
// picture larger than the region starts at its left or lower edge; any
// other anchor gives (0, 0).
// Offsets are held to kFarAway, far past any screen.
QPoint anchorOffset(int anchor, int W, int H, int mw, int mh, int off);
inline constexpr int kFarAway = 1 << 24;

// The anchors of the single copies of a placement kind, in drawing order:
// 1 -> {0}; 2 -> {4}; 3 -> {0}, plus {1, 2, 3, 4} when W >= nMaxWidth and
// H >= nMaxHeight; 4 (tiled) and any other kind -> none.
QList<int> pictureAnchors(const WatermarkPictureStr& settings, int W, int H);

// The grid of tiled copies (placement kind 4): columns at x0, x0 + stepX, ...
// while x < L + W + off, rows at y0, y0 + stepY, ... while y < B + H + off.
// A step of 0 or less gives no grid. With a step of at least one point there
// are never more columns than points of width nor more rows than points of
// height, so the grid is bounded by the region.
struct TileGrid {
    int x0 = 0, y0 = 0, stepX = 0, stepY = 0, columns = 0, rows = 0;
    bool isEmpty() const { return columns <= 0 || rows <= 0; }
    qint64 count() const { return isEmpty() ? 0 : qint64(columns) * rows; }
};
TileGrid tileGrid(const WatermarkPictureStr& settings, const WholeRegion& region);

// Every lower left corner of a grid, column by column, each from the bottom
// up: the order the copies are drawn in.
QList<QPoint> gridCorners(const TileGrid& grid);

// The picture's size in whole points: its size in points, each truncated.
QSize picturePointSize(const QImage& picture);

// Draws the picture, at its size in points, over `target` (whose device
// pixel ratio gives its pixels per point) at every corner of the grid,
// column by column and each column from the bottom up, source-over: where
// the picture is transparent the image shows through, and where copies
// overlap the later lies over the earlier. The work is bounded by the
// target's area and the picture's, whatever the steps. Each pixel of the
// target takes the point its centre lies in; parts outside the target are
// cut away.
void drawPictureGrid(QImage& target, const QImage& picture, const TileGrid& grid);

// Largest picture source accepted: bigger files or pictures give none. At
// the bounds an 8192 x 8192 picture of 8 bits a channel takes 256 MiB once
// decoded; a picture that would take more (16 bits a channel) gives none.
inline constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;
inline constexpr int kMaxPictureSide = 8192;
inline constexpr int kMaxPictureMiB = 256;

// The picture named by a watermark source: a file path, or with `base64`
// the picture's data in base64, premultiplied. A source that cannot be read
// or decoded, that is larger than the limits above, or that is not a
// complete picture gives a null image.
QImage loadPicture(const QString& source, bool base64);

// The lower left corners of the text boxes of a placement kind, in drawing
// order (tw, th the box size, off the inset, cx = L + half(W - tw)):
// 1 one box centred; 2 one box at the top right corner, inset by off;
// 3 a column at cx from B + off, rising by nVerticalInterval while
// y < T + 60 (the first box in any case); 4 a grid from (L + off, B + off)
// by nHorizonInterval and nVerticalInterval while x < R4 + 60 and
// y < T4 + 60, column by column, each from the bottom up. A step of 0 or
// less gives no boxes for kinds 3 and 4; any other kind gives none.
QList<QPoint> textBoxCorners(const WatermarkTextStr& settings, const WholeRegion& region);

// What a text box is drawn with: the font, the colour, and lines centred.
struct TextAttributes {
    QFont font;
    QColor color;
};
// The font named `family` at `size` points; "Arial" resolves through
// fontconfig to a metric-compatible family.
QFont textFont(const QString& family, int size);

// Whether the text watermark is drawn for the region (text not empty,
// region at least nMinWidth x nMinHeight).
bool textWanted(const WatermarkTextStr& settings, const WholeRegion& region);
// Whether the picture watermark is wanted for the region (source not empty,
// region at least nMinWidth x nMinHeight); the picture may still fail to load.
bool pictureWanted(const WatermarkPictureStr& settings, const WholeRegion& region);

} // namespace zc::watermark
