#pragma once
// The fixed feature switches of the capture application. Nothing changes
// them at run time; the code behind the other value stays behind its switch.
namespace zc::switches {

// Re-selecting, moving and reshaping committed shapes; re-opening text.
inline constexpr bool enableRedrawShape = false;
// Mosaic shapes kept beneath all other shapes.
inline constexpr bool enableMosaicBottom = false;
// Straight brush, highlighter and mosaic lines while Shift is held.
inline constexpr bool enableShiftEx = false;
// The dark-grey toolbar layout and dark custom controls.
inline constexpr bool m_isForOldBlack = false;
// Moving the toolbar and the colour bar by dragging them.
inline constexpr bool enableToolbarDrag = false;
// Extension items that show or hide toolbar elements.
inline constexpr bool isEnableExtBtns = false;
// The text watermark's type key in place of the picture watermark's.
inline constexpr bool isEnableWatermark = false;
// The flat dark toolbar and the matching magnifier style.
inline constexpr bool m_isForNew = true;
// Saving renders the region and hides the window before the save panel.
inline constexpr bool renderBeforeSavePanel = true;
// Losing the focus to another application cancels the capture.
inline constexpr bool cancelOnResignActive = true;

} // namespace zc::switches
