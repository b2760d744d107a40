#pragma once
// The two bars' layout as plain numbers: the toolbar's element table walked
// with a running x, and where the toolbar and the colour bar stand beside
// the region. Nothing here touches a widget.
//
// Coordinates are points, y upward: element frames from the bar's bottom
// left, bar origins in window coordinates (origin at the bottom left of the
// captured screen).
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

namespace zc {

// One toolbar element, in the build's order.
struct ToolbarElement {
    QString key;           // tool key; decides whether the element is built
    QString image;         // named fore image; empty: the key's host image
    QString hoverImage;    // named hover fore image; empty: none or the host's
    QString disabledImage; // named disabled image; empty: none
    bool separator = false;  // a 1 x 12 divider, disabled, no action
    bool nineCorner = false; // three-slice background drawing
    bool borderless = false; // built without the platform bezel
    bool extension = false;  // images come from the host (extbtn1-6)
    int advance = 32;
};

// The element of a tool key's row (editor/ToolTable.h): separators 1 x 12
// and 17 on, the rest icons 32 on; separators and the host's buttons
// without the bezel.
struct ToolRow;
ToolbarElement toolbarElement(const ToolRow& row);

// The flat toolbar's elements, the rows it builds in their order: the seven
// tools, the first separator, undo, three extension places, save, exit,
// finish, the second separator and three more extension places.
const std::vector<ToolbarElement>& toolbarElements();

// Frames of the elements the visibility answers yes for: an icon at
// (x, 10, 16, 16), a separator at (x, 12, 1, 12), with x starting at 16 and
// moving on by each built element's advance. A hidden element takes no
// room. The width is the final x + 16.
struct PlacedElement {
    int index; // into toolbarElements()
    QRectF frame;
};
struct ToolbarLayout {
    QList<PlacedElement> elements;
    int width = 0;
};
ToolbarLayout layoutToolbar(const std::function<bool(const QString& key)>& isShown);

// The number at the start of a text, as the desktop's intValue reads it:
// leading white space, an optional sign, then decimal digits; 0 when there
// are none ("12pt  " gives 12).
int intValue(const QString& text);

// The bars' sizes in points.
struct BarSizes {
    int toolbarWidth = 0;
    int toolbarHeight = 0;
    int colorbarWidth = 0;
    int colorbarHeight = 0;
};

// Where the bars go for the region (x, y, w, h) on a screen of height H,
// with TW, TH, CW, CH the sizes; integer conversions truncate toward zero.
// - toolX = (int)(x + w - TW - 3), 0 when negative: the toolbar's right
//   edge 3 points inside the region's right edge.
// - top = (int)y + (int)h; toolY = (int)(y - TH - 3): 3 points below.
// - Toolbar alone: below; above (top + 3) when toolY < 0; then inside under
//   the top edge (top - 3 - TH) when toolY + TH + 3 > H.
// - With the colour bar: both below (colourY = toolY - CH - 3) when
//   toolY >= CH + TH + 3, else both above (toolY = top + 3, colourY =
//   top + TH + 6); then both inside when toolY + TH + CH + 6 > H
//   (toolY = top - 3 - TH, colourY = top - TH - CH - 6).
// - The colour bar's x is toolX and its width CW; narrowed to
//   `narrowWidth` (when above 0) it is centred on the full bar's centre:
//   (int)(toolX + (CW - narrowWidth) * 0.5) in single precision.
struct BarPlacement {
    QRectF toolbar;  // (toolX, toolY, TW, TH)
    QRectF colorbar; // (colourX, colourY, width, CH); empty without the bar
};
BarPlacement placeBars(const QRectF& region, double screenHeight, const BarSizes& sizes, bool withColorbar,
                       int narrowWidth);

} // namespace zc
