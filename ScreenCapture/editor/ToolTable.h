#pragma once
// One row per tool key: the seven drawing tools and every other element the
// keys name (the actions, the separators, the host's extension places, the
// size label and the finish caption of the other layouts), in the order of
// the flat toolbar. A drawing tool's row says how it draws (its capture
// state, the shape type it makes, its gesture), how it is chosen (button,
// handler, images, log line, colour bar) and its tooltip and visibility;
// every list of keys, buttons, tooltips and visibilities reads the rows.
// What a shape type draws is the canvas's row (canvas/ShapeKinds.h).
#include <QList>
#include <QString>

#include <span>

namespace zc {

class CaptureWindow;
class SpecialNSButton;

enum class ToolKind {
    Tool,       // a drawing tool
    Action,     // undo, save, exit, finish
    Separator,
    HostButton, // an extension button, drawn with the host's images
    SizeLabel,  // the size label of the other layouts
    Caption,    // the finish button's caption in the other layouts (a tooltip key only)
};

// How a drawing tool's shape follows the pointer from the press on.
enum class Gesture {
    None,     // not a drawing tool
    TwoPoint, // spans from the press point to the pointer
    Freehand, // follows the pointer point by point
    Text,     // a press opens the text box
};

// The cursor over the region while the tool is chosen.
enum class ToolCursor {
    Cross,
    PenSized, // the mosaic cursor of the pen size; the cross for a Shift line
};

// Whether the element is shown when the window is built.
enum class Visibility {
    Shown,
    ShownByRequest, // hidden until a request is applied, which shows it
    Hidden,         // only an extension item may show it
    NoEntry,        // no entry in the visibility map
};

struct ToolRow {
    const char* key;
    ToolKind kind;
    // Drawing tools: the capture state it puts the canvas in, the shape
    // type it draws, its gesture, the log line of its handler, whether the
    // colour bar hides its swatches (and is narrowed) and its cursor.
    int state = 0;
    int shapeType = 0;
    Gesture gesture = Gesture::None;
    const char* logLine = nullptr;
    bool hidesSwatches = false;
    ToolCursor cursor = ToolCursor::Cross;
    // The element on the toolbars: the window's field for it and the
    // action of its button (null: none), its named images (null: none; a
    // host button draws the host's) and its three-slice drawing.
    SpecialNSButton* CaptureWindow::*button = nullptr;
    void (CaptureWindow::*handler)() = nullptr;
    const char* image = nullptr;
    const char* hoverImage = nullptr;
    const char* disabledImage = nullptr;
    bool nineCorner = false;
    bool flatToolbar = false; // built by the flat layout
    bool altToolbar = false;  // built by the standard and dark-grey layouts
    // One of the host's extension places (its buttons and the separator
    // before the last three), which only an extension item may show.
    bool hostExtension = false;
    // The default tooltip (UTF-8), or none.
    const char* chinese = nullptr;
    const char* english = nullptr;
    Visibility visibility = Visibility::Shown;
};

// Every row, in the flat toolbar's order.
std::span<const ToolRow> toolRows();
// The row of the key, the drawing tool of a capture state or of a shape
// type; null when there is none.
const ToolRow* toolRow(const QString& key);
const ToolRow* toolForState(int state);
const ToolRow* toolForShape(int shapeType);

// The default tooltips, in the order of the first items of SetToolbarText.
struct DefaultTooltip {
    const char* key;
    const char* chinese; // UTF-8
    const char* english;
};
const QList<DefaultTooltip>& defaultTooltips();

} // namespace zc
