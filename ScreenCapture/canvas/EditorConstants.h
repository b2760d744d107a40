#pragma once
// Named values of the editor: capture states, shape types, pen sizes and
// result codes.
namespace zc {

// captureState of the canvas.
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

// m_eType of a shape.
inline constexpr int kShapeRectangle = 1;
inline constexpr int kShapeEllipse = 2;
inline constexpr int kShapeArrow = 3;
inline constexpr int kShapeBrush = 4;
inline constexpr int kShapeHighlighter = 5;
inline constexpr int kShapeMosaic = 6;
inline constexpr int kShapeText = 7;
inline constexpr int kShapeNone = 8;

// m_penSize of a shape.
inline constexpr int kPenSmall = 1;
inline constexpr int kPenMiddle = 2;
inline constexpr int kPenBig = 6;

// Result codes of a capture.
inline constexpr int kResultFinished = 1;
inline constexpr int kResultCancelled = 2;
inline constexpr int kResultSaved = 3;

} // namespace zc
