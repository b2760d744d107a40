/*
 * Holds a constant table with one row per toolbar key and answers lookups over it by key, by
 * capture state or by shape type. The lookups walk the rows from the top and return a pointer into
 * the table itself, or null when nothing matches, so callers share the rows and never own them.
 * The default tooltips are derived from the same rows on first use and kept from then on. Nothing
 * changes after that, which makes the order of the rows the one thing to watch: it decides the
 * order of the span and of the tooltip list.
 */
#include "editor/ToolTable.h"

#include "canvas/EditorConstants.h"
#include "editor/CaptureWindow.h"

namespace zc {

namespace {

using W = CaptureWindow;
using K = ToolKind;

// The designated initialisers must follow the order in which ToolRow declares its fields, or the
// table does not compile. A field left out keeps its default from the struct: a row without
// .visibility is Shown, one without .button has no field in the window, and one without .state or
// .shapeType holds 0 there. A new row's place matters too, since one with a tooltip shifts every
// later entry of defaultTooltips().
constexpr ToolRow kRows[] = {
    // The drawing tools.
    {.key = "rectangle", .kind = K::Tool,
     .state = kStateRectangle, .shapeType = kShapeRectangle, .gesture = Gesture::TwoPoint,
     .button = &W::rectButton, .handler = &W::onRect, .image = "Rectangle", .hoverImage = "Rectangle_h",
     .flatToolbar = true, .altToolbar = true, .chinese = "矩形工具", .english = "Rectangle"},
    {.key = "circle", .kind = K::Tool,
     .state = kStateEllipse, .shapeType = kShapeEllipse, .gesture = Gesture::TwoPoint,
     .button = &W::ellipseButton, .handler = &W::onEllipse, .image = "Circle", .hoverImage = "Circle_h",
     .flatToolbar = true, .altToolbar = true, .chinese = "椭圆工具", .english = "Circle"},
    {.key = "arrow", .kind = K::Tool,
     .state = kStateArrow, .shapeType = kShapeArrow, .gesture = Gesture::TwoPoint, .logLine = "onArrow",
     .button = &W::arrowButton, .handler = &W::onArrow, .image = "Arrow", .hoverImage = "Arrow_h",
     .flatToolbar = true, .altToolbar = true, .chinese = "箭头工具", .english = "Arrow"},
    {.key = "brush", .kind = K::Tool,
     .state = kStateBrush, .shapeType = kShapeBrush, .gesture = Gesture::Freehand, .logLine = "onBrush",
     .button = &W::brushButton, .handler = &W::onBrush, .image = "Brush", .hoverImage = "Brush_h",
     .flatToolbar = true, .altToolbar = true, .chinese = "画刷工具", .english = "Brush"},
    {.key = "glitter", .kind = K::Tool,
     .state = kStateHighlighter, .shapeType = kShapeHighlighter, .gesture = Gesture::Freehand,
     .logLine = "onGlitter",
     .button = &W::glitterButton, .handler = &W::onGlitter, .image = "glitter", .hoverImage = "glitter_h",
     .flatToolbar = true, .altToolbar = true, .chinese = "荧光笔工具", .english = "Glitter",
     .visibility = Visibility::ShownByRequest},
    {.key = "mosaic", .kind = K::Tool,
     .state = kStateMosaic, .shapeType = kShapeMosaic, .gesture = Gesture::Freehand, .logLine = "onMosaic",
     .hidesSwatches = true, .cursor = ToolCursor::PenSized,
     .button = &W::mosaicButton, .handler = &W::onMosaic, .image = "mosaic", .hoverImage = "mosaic_h",
     .flatToolbar = true, .altToolbar = true, .chinese = "马赛克工具", .english = "Mosaic",
     .visibility = Visibility::ShownByRequest},
    {.key = "text", .kind = K::Tool,
     .state = kStateText, .shapeType = kShapeText, .gesture = Gesture::Text, .logLine = "onText",
     .button = &W::textButton, .handler = &W::onText, .image = "Text", .hoverImage = "Text_h",
     .flatToolbar = true, .altToolbar = true, .chinese = "文字工具", .english = "Text"},
    {.key = "barsplit1", .kind = K::Separator, .image = "split", .flatToolbar = true, .altToolbar = true},

    // Undo, the first three extension places, save, exit and finish.
    {.key = "undo", .kind = K::Action,
     .button = &W::undoButton, .handler = &W::onUndoButton,
     .image = "Undo", .hoverImage = "Undo_h", .disabledImage = "Undo_disable",
     .flatToolbar = true, .altToolbar = true, .chinese = "撤销", .english = "Undo"},
    {.key = "extbtn1", .kind = K::HostButton, .button = &W::etxBtn1, .handler = &W::onExtBtn1,
     .flatToolbar = true, .altToolbar = true, .hostExtension = true, .visibility = Visibility::Hidden},
    {.key = "extbtn2", .kind = K::HostButton, .button = &W::etxBtn2, .handler = &W::onExtBtn2,
     .flatToolbar = true, .altToolbar = true, .hostExtension = true, .visibility = Visibility::Hidden},
    {.key = "extbtn3", .kind = K::HostButton, .button = &W::etxBtn3, .handler = &W::onExtBtn3,
     .flatToolbar = true, .altToolbar = true, .hostExtension = true, .visibility = Visibility::Hidden},
    {.key = "save", .kind = K::Action,
     .button = &W::saveButton, .handler = &W::onSave, .image = "Save", .hoverImage = "Save_h",
     .flatToolbar = true, .altToolbar = true, .chinese = "保存", .english = "Save"},
    {.key = "exit", .kind = K::Action,
     .button = &W::cancelButton, .handler = &W::onCancel, .image = "Exit", .hoverImage = "Exit_h",
     .nineCorner = true, .flatToolbar = true, .altToolbar = true, .chinese = "结束截图", .english = "Exit"},
    {.key = "finish", .kind = K::Action,
     .button = &W::okButton, .handler = &W::onOK, .image = "Finish", .hoverImage = "Finish_h",
     .nineCorner = true, .flatToolbar = true, .altToolbar = true, .chinese = "完成截图", .english = "Finish"},
    {.key = "finish_text", .kind = K::Caption, .chinese = "完成", .english = "Finish",
     .visibility = Visibility::NoEntry},

    // The separator before the last three extension places, and those.
    {.key = "barsplitext", .kind = K::Separator, .button = &W::splitExt, .image = "split",
     .flatToolbar = true, .altToolbar = true, .hostExtension = true, .visibility = Visibility::Hidden},
    {.key = "extbtn4", .kind = K::HostButton, .button = &W::etxBtn4, .handler = &W::onExtBtn4,
     .flatToolbar = true, .altToolbar = true, .hostExtension = true, .visibility = Visibility::Hidden},
    {.key = "extbtn5", .kind = K::HostButton, .button = &W::etxBtn5, .handler = &W::onExtBtn5,
     .flatToolbar = true, .altToolbar = true, .hostExtension = true, .visibility = Visibility::Hidden},
    {.key = "extbtn6", .kind = K::HostButton, .button = &W::etxBtn6, .handler = &W::onExtBtn6,
     .flatToolbar = true, .altToolbar = true, .hostExtension = true, .visibility = Visibility::Hidden},

    // Only the other layouts': their last separator and their size label.
    {.key = "barsplit2", .kind = K::Separator, .image = "split", .altToolbar = true},
    {.key = "rectsize", .kind = K::SizeLabel},
};

} // namespace

// The span views the array without copying it; the array has static storage, so the span and
// pointers to its rows stay valid for the whole run.
std::span<const ToolRow> toolRows() { return kRows; }

// The match is exact and case-sensitive: "undo" passes the seven tools and "barsplit1" and returns
// the ninth row, while "Undo", which is that row's image name, returns null. An empty key matches
// no row.
const ToolRow* toolRow(const QString& key)
{
    for (const ToolRow& row : kRows)
        if (key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

// The kind is tested as well as the state because rows that are not drawing tools leave state at
// 0; without that test a lookup of 0 could return a separator or an action.
const ToolRow* toolForState(int state)
{
    for (const ToolRow& row : kRows)
        if (row.kind == ToolKind::Tool && row.state == state)
            return &row;
    return nullptr;
}

// Works as toolForState does, and needs the kind test for the same reason: shapeType is 0 in every
// row that is not a drawing tool. Shape types must stay unique among the tools, as the first match
// wins.
const ToolRow* toolForShape(int shapeType)
{
    for (const ToolRow& row : kRows)
        if (row.kind == ToolKind::Tool && row.shapeType == shapeType)
            return &row;
    return nullptr;
}

// The list is built once, on the first call, and later calls return the same object, so the
// reference may be kept.
const QList<DefaultTooltip>& defaultTooltips()
{
    static const QList<DefaultTooltip> tooltips = [] {
        QList<DefaultTooltip> list;
        // Rows without a Chinese text are skipped, so positions here differ from those in the
        // table: "undo" is the ninth row but the eighth tooltip, because "barsplit1" has none.
        // Only the Chinese text is tested, so a row that sets it must set the English one too.
        // "finish_text" gets an entry although it has no button.
        for (const ToolRow& row : kRows)
            if (row.chinese)
                list.append({row.key, row.chinese, row.english});
        return list;
    }();
    return tooltips;
}

} // namespace zc
