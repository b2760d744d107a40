#pragma once
// The standard and the dark-grey layouts of the toolbar and the colour bar
// as plain numbers: where each element stands and which images it draws.
// Nothing here touches a widget. Frames are points, y upward, from the bar's
// bottom left.
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

namespace zc {

enum class AltLayout { Standard, DarkGrey };

// An image drawn from `src` (the image's points) into `dst` (the button's).
struct AltImage {
    QString name; // empty: none (an extension button's comes from the host)
    QRectF src;
    QRectF dst;
};

// One toolbar element of a layout, in the build's order.
struct AltToolbarElement {
    QString key;
    QRectF frame;
    AltImage fore;
    QString hoverFore;     // empty: none
    QString disabledImage; // empty: none
    bool separator = false;
    bool extension = false;
    bool nineCorner = false;
    // Hover and push backgrounds: drawn from (0, 0, 22, 22) into backgroundDst.
    QString hoverBackground;
    QString pushBackground;
    QRectF backgroundDst;
};

struct AltToolbarLayout {
    QList<AltToolbarElement> elements;
    QRectF sizeLabel;       // (x, 7, 80, 19) past the last element
    bool sizeLabelShown = false;
    int width = 0;
};

// The toolbar: the flat layout's key order and then "barsplit2", walked
// with a running x from 3. Icons (x, 5, 22, 22) advance 27 ("text" 22), the
// finish button (x, 5, 66, 22) advances 66, separators (x, 4, 14, 23)
// advance 14. A hidden element takes no room, but a hidden "barsplit1"
// advances 5 in the dark-grey layout. With "rectsize" shown the size label
// stays visible and the width is x + 85, else x + 5.
AltToolbarLayout layoutAltToolbar(AltLayout layout, const std::function<bool(const QString& key)>& isShown);

// One swatch of the sixteen: its tag (2 to 17), colour and frame.
struct AltSwatch {
    int tag;
    QColor color;
    QRectF frame;
};
QList<AltSwatch> altSwatches(AltLayout layout);

// The bars' background colour at the alpha of `Transparent` / 255; the
// standard layout also draws a one-point border.
QColor altBarColor(AltLayout layout, float alpha);
inline const QColor kAltStandardBorder(62, 128, 195);

// The sizes the caller leaves in place for these layouts: toolbar 427 x 32
// (the width then replaced by the built one), colour bar 370 x 41.
constexpr int kAltToolbarWidth = 427;
constexpr int kAltToolbarHeight = 32;
constexpr int kAltColorbarWidth = 370;
constexpr int kAltColorbarHeight = 41;
// The logo's x in the narrow and in the full colour bar.
constexpr float kAltShortStartPos = 91;
constexpr float kAltFullStartPos = 278;

} // namespace zc
