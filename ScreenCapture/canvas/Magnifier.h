#pragma once
// Where the size label and the magnifier go and what the magnifier's
// readout shows, as plain functions of the geometry.
//
// Coordinates are the view's points (origin at the bottom left of the
// captured screen, y upward); W x H is the captured screen, (x, y, w, h) the
// region, (cx, cy) the magnifier's point.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace zc::overlay {

// The size label: a 70 x 20 box.
inline constexpr int kLabelWidth = 70;
inline constexpr int kLabelHeight = 20;
// The magnifier: 144 wide; 150 high with a logo line, 132 without; the top
// 88 points show the zoom of a 35 x 21 point patch around the point.
inline constexpr int kBoxWidth = 144;
inline constexpr int kBoxHeightLogo = 150;
inline constexpr int kBoxHeight = 132;
inline constexpr int kZoomHeight = 88;
inline constexpr int kPatchWidth = 35;
inline constexpr int kPatchHeight = 21;

// The overlays' texts: the label's size, the readout, the logo line.
inline constexpr int kTextPixelSize = 12;
QString textFamily();
// Every character the overlays draw with the default logo texts.
QString textSample();

// Lower left corner of the size label: 8 points above the region, or 28
// under its top edge when the label's bottom would lie above the screen
// (only the bottom is compared, so a label above the region may reach up to
// 20 points past the top). Left edge 2 points right of the region's.
QPoint sizeLabelOrigin(const QRectF& region, qreal H);
// Whether the region is wide enough (one whole point) to get a label.
bool hasSizeLabel(const QRectF& region);

// Lower left corner of the magnifier box of height `B`. DrawType 0: beside
// the pointer, 5 points right of it (or 149 to its left near the right
// edge), its top 25 points below it (or its bottom 25 above it near the
// bottom). Any other DrawType: beside the region's right edge (or left of
// the region near the right edge, never at or left of 0), its bottom one
// point under the region's (1 for a region at the bottom).
QPoint magnifierOrigin(int drawType, const QPointF& point, const QRectF& region, qreal W, int B);

// The zoom's source patch: (int(cx - 17), int(cy - 10), 35, 21).
QRect zoomSource(const QPointF& point);

// The readout of the magnifier. X = max(0, cx) shown truncated; Yt the row
// from the top in points. The pixel read is column int(xi * scale) and row
// int(Yt * scale) of the colour bitmap; a position out of range (xi > int(W)
// or Yt > int(H), or no bitmap) is to be logged; a pixel outside the bitmap
// gives black.
struct Readout {
    int x = 0;          // int(X), shown
    int yt = 0;         // Yt, shown
    int xi = 0;         // int(X + 0.5)
    bool outOfRange = false; // log "wrong index: ..."
    QPoint pixel{-1, -1};    // column and row read; (-1, -1) when none
    QColor colour{0, 0, 0};  // alpha not used
};
Readout readout(const QPointF& point, qreal W, qreal H, const QImage& colorImage, double scale);

// The two lines the readout draws: "(x, y)" with the shown x and Yt, and
// "RGB:#rrggbb" in lower-case hexadecimal.
struct ReadoutText {
    QString position;
    QString colour;
};
ReadoutText readoutText(const Readout& readout);

} // namespace zc::overlay
