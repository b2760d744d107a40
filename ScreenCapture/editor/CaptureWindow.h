#pragma once
// The borderless window that covers the captured screen while the user
// chooses and annotates a region. One per process (shareInstance).
#include "canvas/CaptureView.h"
#include "editor/EditorValues.h"
#include "editor/RequestValues.h"
#include "editor/ToolTable.h"
#include "platform/Events.h"
#include "platform/Platform.h"

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QTimer;

namespace zc {

// Controls of the toolbar and the colour bar, made when the bars are built.
class SpecialNSButton;
class NSMyPopUpButton;
class NSColorButton;
enum class AltLayout; // editor/AltBarsLayout.h
class NSMyTextField;

// Tool visibility, kept in ToolVisibilityMap.
void SetToolEnabled(const QString& key, int value);
bool IsToolEnabled(const QString& key);
// The visibility each tool key gets when the window is built.
void setToolVisibilityDefaults();

// A host image; images made from base64 data are marked flipped (drawn
// with their origin at the top left).
struct ToolImage {
    QImage image;
    bool flipped = false;
    bool isNull() const { return image.isNull(); }
};
ToolImage LoadToolImage(const QString& key, bool hover, bool second);
bool IsExtButtonKey(const QString& key);

class CaptureWindow : public QWidget {
    Q_OBJECT
public:
    // The program's one window, made on first use on the main thread.
    static CaptureWindow* shareInstance();
    // A new window with its own canvas, as the program's is made.
    static std::unique_ptr<CaptureWindow> create();
    // The window shareInstance() hands out in place of the program's own
    // until it is given none again: tests hand their fresh window to the
    // shell this way.
    static void setSharedInstance(CaptureWindow* window);

    // Set-up.
    bool canBecomeKeyWindow() const { return true; }
    // The window's frame in global bottom-left points; the canvas keeps its
    // place at the window's bottom left. No animation is offered.
    void setFrame(const QRectF& frame, bool display, bool animate = false);
    void initCaptureParams(const QJsonObject& object);
    // 0x00BBGGRR, red in the low byte, as an opaque colour; the top byte
    // plays no part.
    static QColor int2NSColor(int value);

    // Request parameters.
    void setCaptureParam(const Request& request);
    void setMoreParam(const QString& item);

    // Capture: the grab of the screen under the pointer and the proposal of
    // the window under it.
    void doCapture();
    void doCaptureInner();
    void captureScreen();
    QImage screenShot();
    void captureAppScreen();
    QRectF clipWindowRect(const QRectF& rect) const;
    // The request rectangle of the first automatic mode (origin at the top
    // left of a W x H screen) as the part of it on the screen, in window
    // coordinates; none when its size is negative or no point of it is on
    // the screen. A zero width or height stays zero.
    static std::optional<QRectF> requestRegion(const CaptureParam& param, qreal W, qreal H);
    QRectF currentRect() const;
    void generateCurrentImage(bool mosaicOnly);
    QImage generateMosaicImage(const QImage& image, int blockLevel) const;
    void reset();
    // The command server between captures: a second after the last one
    // ended, the pictures of the capture, the window's own buffer, the
    // grab's kept segments and the allocator's free memory go back to the
    // system. Captures in a row reuse them; an idle server holds none.
    static constexpr int kReleaseAfterMs = 1000;
    void scheduleRelease();
    void releaseCaptureMemory();

    // Bars and tools.
    void setToolbarShow(bool show);
    void setColorbarShow(bool show);
    void clearToolBorder();
    void setUndoState();

    // The tool buttons' actions: each puts the canvas in its drawing state.
    void onRect();
    void onEllipse();
    void onArrow();
    void onBrush();
    void onGlitter();
    void onMosaic();
    void onText();
    // The pen sizes: 1, 2 and 6 on the current shape.
    void onLittle();
    void onMid();
    void onBig();
    // A swatch's colour and index on the current shape and the open text.
    void onChangeColorEx(SpecialNSButton* swatch);
    void onChangeColor(NSColorButton* swatch);
    // The size at the start of the chosen item's title.
    void handlePopBtn(NSMyPopUpButton* popup);
    // Hides or shows the swatches; the logo moves beside what is left.
    void setColorShow(bool hide);
    void clearSizeBorder();
    // The colour bar's text layout (size pull-down) and shape layout (pens).
    void TxtType();
    void OtherType();
    // The undo button's action: undo, then the button follows the list.
    void onUndoButton();

    // Finish, cancel, save and undo.
    void onOK();
    void onExtBtn1();
    void onExtBtn2();
    void onExtBtn3();
    void onExtBtn4();
    void onExtBtn5();
    void onExtBtn6();
    void onRealOK();
    void onCancel();
    void onSave();
    void onUndo();
    // A new bitmap of the image's pixel size (8 bits per component, RGB,
    // premultiplied alpha last) with the image drawn into it; the caller
    // owns it. Nothing in the editor uses it.
    static QImage getContext(const QImage& image);
    // Commits the open text box and hides it.
    void appendText();

    // Re-selecting, moving and reshaping committed shapes and re-opening
    // committed text: off with the build switch, reached only where the
    // canvas's copy of it (enableRedrawShape) is on.
    void PickShapeFromListAddSelect();
    void InitCurrSelectShapePos();
    void AddSelectShapeToList();
    void showTextView();
    // A press inside the region in a drawing state: true when re-selection
    // took it (a shape picked, or a reshaping of the picked one begun).
    bool reselectPress(const QPointF& p);
    // The drag of a picked shape by m_nDragIndex: moved (8) or reshaped.
    void reshapeDrag(const QPointF& p);
    // The corners ptLefttop ... ptRightbottom after the handle `index`
    // (0-7) moved to p, and the rectangle they span in whole points.
    QRectF moveCorner(int index, const QPointF& p);

    // Input: the mouse and key state machine. Qt's events arrive through the
    // overrides below and are handed on as desktop events.
    void mouseDown(const NSEvent& event);
    void mouseDragged(const NSEvent& event);
    void mouseUp(const NSEvent& event);
    void rightMouseUp(const NSEvent& event);
    void mouseMoved(const NSEvent& event);
    void keyDown(const NSEvent& event);
    void keyUp(const NSEvent& event);
    void onSetCursor(const QPointF& point, const NSEvent& event);
    // The Shift keys set the cursor again: the tool's cursor follows Shift
    // and no Shift line is being drawn.
    bool cursorFollowsShift() const;
    void setToolSizeShow(const QRectF& rect);
    bool isIntoolbar(const QPointF& point) const;
    bool isInFirsttoolbar(const QPointF& point) const;
    bool isInSubtoolbar(const QPointF& point) const;
    bool isInSaveDialog(const QPointF& point) const;

    // The bars beside the region.
    void initToolbarNew(const QPointF& point);
    // The standard layout (the dark-grey one with m_isForOldBlack) and the
    // dark-grey layout; built once, like the flat one.
    void initToolbar(const QPointF& point);
    void initToolbarOldBlack(const QPointF& point);
    void showToolbar(bool withColorbar);

    // Result report: fills g_dicCaptureResult and, in the one-shot mode,
    // writes the result file and ends the process with the code.
    void NoticeCaptureResult(int code);

    // Screen Recording permission.
    bool ScreeningRecordPermissionCheck();
    bool ScreeningPermissionCheck();
    void tryTestCapture();
    QString preWindowTitleString() const;

    // The region in window coordinates, kept by the canvas (its region()):
    // proposed while it is being chosen, chosen from state 2 on.
    QRectF captureWindowRect() const { return myView ? myView->region() : QRectF(); }

    CaptureView* myView = nullptr;       // the canvas that fills the window
    QRectF rectScreen;                   // frame of the captured screen, global bottom-left
    float screenHeightDiff = 0;          // primary screen's height minus the captured screen's
    QRectF oldRect;                      // the region when a move or resize began
    QPointF startLocation;               // where the current drag began
    QPointF currentLocation;             // last pointer position
    bool dragEffective = false;
    int dragDirection = 0;               // handle being dragged: 0-7, 8 inside, -1 outside
    QPointF ptLefttop;
    QPointF ptRighttop;
    QPointF ptLeftbottom;
    QPointF ptRightbottom;
    bool m_isDraggedWhenCapturing = false;
    QTimer* m_timer = nullptr;           // follows the pointer while it runs
    QTimer* m_releaseTimer = nullptr;    // see scheduleRelease
    QList<WindowInfo> windowList;        // the window list of the last grab
    QList<QRectF> m_windowrctList;       // frames of the on-screen windows, front to back
    QObject* m_savePanel = nullptr;      // set while the save panel is open
    QString m_savePath;                  // null: no result file
    QString m_strFinishBtnName;          // key of the button that ended the capture
    QString m_savePathWhenSaveToLocal;   // the file the last save wrote
    QMap<QString, QString> m_dicTooltips; // tool key to tooltip

    QCursor cursorCross;
    QCursor cursorMove;
    QCursor cursorLeftRight;
    QCursor cursorTopBottom;
    QCursor cursorLeftTop;
    QCursor cursorLeftBottom;
    QCursor cursorMosaicSmall;
    QCursor cursorMosaicMiddle;
    QCursor cursorMosaicBig;

    QWidget* toolGroundView = nullptr;   // the toolbar
    QWidget* colorGroundView = nullptr;  // the colour bar
    QRectF m_toolbarRect;
    QRectF m_colorbarRect;
    bool m_isToolbarShow = false;
    bool m_isColorbarShow = false;
    int m_toolbarStatus = 0;
    int m_subtoolbarStatus = 0;
    bool m_isToolbarMoved = false;
    bool m_isSubToolbarMoved = false;
    QPointF tooldragstartLocation;
    QPointF toolbarOldLocation;

    SpecialNSButton* okButton = nullptr;
    SpecialNSButton* cancelButton = nullptr;
    SpecialNSButton* undoButton = nullptr;
    SpecialNSButton* saveButton = nullptr;
    SpecialNSButton* textButton = nullptr;
    SpecialNSButton* arrowButton = nullptr;
    SpecialNSButton* brushButton = nullptr;
    SpecialNSButton* glitterButton = nullptr;
    SpecialNSButton* mosaicButton = nullptr;
    SpecialNSButton* ellipseButton = nullptr;
    SpecialNSButton* rectButton = nullptr;
    SpecialNSButton* logoBtn = nullptr;
    SpecialNSButton* splitLine = nullptr;
    SpecialNSButton* splitLine2 = nullptr;
    SpecialNSButton* splitExt = nullptr;
    SpecialNSButton* etxBtn1 = nullptr;
    SpecialNSButton* etxBtn2 = nullptr;
    SpecialNSButton* etxBtn3 = nullptr;
    SpecialNSButton* etxBtn4 = nullptr;
    SpecialNSButton* etxBtn5 = nullptr;
    SpecialNSButton* etxBtn6 = nullptr;
    SpecialNSButton* littleButton = nullptr;
    SpecialNSButton* midButton = nullptr;
    SpecialNSButton* bigButton = nullptr;
    NSMyPopUpButton* txtSizeButton = nullptr;
    SpecialNSButton* txtView = nullptr;
    NSColorButton* currentColorView = nullptr;
    QList<SpecialNSButton*> colorArr;    // palette swatches in tag order
    QList<NSColorButton*> colorArrAlt;   // the other layouts' sixteen swatches, tag - 2 order
    float fullStartPos = 0;
    float shortStartPos = 0;
    QLabel* textSizeShow = nullptr;      // the size label of the region
    bool isUseTextView = false;
    QWidget* textView = nullptr;         // the in-place text editor
    NSMyTextField* textField = nullptr;  // never made in this layout

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    explicit CaptureWindow(const QRectF& contentRect);
    void onTimer();
    // Render: the region of the working image, watermarks drawn in, as JPEG.
    QByteArray renderRegion();
    // Back to the editor after a save that wrote nothing.
    void resumeAfterFailedSave();
    void finishWithButton(const char* key);
    void stopTimer();
    // The desktop event of a Qt one: the position in window coordinates.
    NSEvent eventFrom(const QMouseEvent& e, int clickCount) const;
    // The Qt key event being handled, for keys keyDown and keyUp pass on.
    QKeyEvent* m_keyEventInFlight = nullptr;
    void loadCursors();
    // The steps every tool handler shares, in their order, for the tool of
    // the capture state (editor/ToolTable.h).
    void chooseTool(int state);
    void penSize(SpecialNSButton* button, int code);
    // Loads, once, what the bars' first build would otherwise wait for.
    void prepareBars();
    // The text box of the text tool, hidden, at (0, 0) with its minimum size.
    void buildTextBox(const QSizeF& minimumSize);
    // A toolbar button of the key wired to its field and its action.
    void wireToolbarButton(const QString& key, SpecialNSButton* button);
    // Pointer moves over the built bars reach the window, whose cursor rules
    // then hold over the bars too.
    void passPointerMoves();
    void buildAltBars(AltLayout layout);
    // The layout the bars were built in: 0 flat, 1 standard, 2 dark-grey.
    int m_altLayout = 0;
    bool m_barsPrepared = false;
    void applyColor(const QColor& color, int index);
    void setBackgroundColor(const QColor& color);
};

} // namespace zc
