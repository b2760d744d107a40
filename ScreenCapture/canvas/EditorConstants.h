#pragma once
// Names for the numbers the editor keeps in int fields: the capture state
// (CaptureView::captureState), the shape type (DrawShape::m_eType), the pen
// size code (DrawShape::m_penSize) and the result code of a capture.
namespace zc {

// When adding a tool, update: a capture state and a shape type here; the
// shape kind's row in canvas/ShapeKinds.cpp; the tool's row in
// editor/ToolTable.cpp; its button field and one-line handler in
// editor/CaptureWindow.h and editor/CaptureWindow_Tools.cpp; its images in
// resources/ (the checklist is in ScreenCapture/README.md, "Adding a tool").

// Capture states: nothing shown, choosing a region, a region chosen, the
// region being moved or resized, then one state per drawing tool (every
// drawing state comes after kStateResizing).
inline constexpr int kStateIdle = 0;
inline constexpr int kStateChoosing = 1;
inline constexpr int kStateChosen = 2;
inline constexpr int kStateMoving = 3;
inline constexpr int kStateResizing = 4;
inline constexpr int kStateText = 5;
inline constexpr int kStateHighlighter = 6;
inline constexpr int kStateBrush = 7;
inline constexpr int kStateMosaic = 8;
inline constexpr int kStateArrow = 9;
inline constexpr int kStateEllipse = 10;
inline constexpr int kStateRectangle = 11;

// Shape types; 0 (a fresh shape), kShapeNone and any type without a row in
// canvas/ShapeKinds.cpp draw nothing.
inline constexpr int kShapeRectangle = 1;
inline constexpr int kShapeEllipse = 2;
inline constexpr int kShapeArrow = 3;
inline constexpr int kShapeBrush = 4;
inline constexpr int kShapeHighlighter = 5;
inline constexpr int kShapeMosaic = 6;
inline constexpr int kShapeText = 7;
inline constexpr int kShapeNone = 8;

// Pen size codes.
inline constexpr int kPenSmall = 1;
inline constexpr int kPenMiddle = 2;
inline constexpr int kPenBig = 6;

// Result codes of a capture: the exit status and the result's "Type".
inline constexpr int kResultFinished = 1;
inline constexpr int kResultCancelled = 2;
inline constexpr int kResultSaved = 3;

} // namespace zc
