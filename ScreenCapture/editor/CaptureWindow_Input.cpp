// The mouse and key state machine of the capture window: choosing, moving
// and resizing the region, starting and committing shapes, the text box,
// finishing, cancelling and undoing from the mouse and the keys, and the
// cursor. Qt's events arrive here and are handed on as desktop events.
#include "editor/CaptureWindow.h"

#include "canvas/EditorConstants.h"
#include "canvas/ShapeKinds.h"
#include "editor/BarsLayout.h"
#include "editor/NSCostomSavePanel.h"
#include "editor/TextEntry.h"
#include "editor/controls/NSColorButton.h"
#include "editor/controls/NSMyPopUpButton.h"
#include "editor/controls/SpecialNSButton.h"
#include "platform/Geometry.h"
#include "platform/KeyCodes.h"
#include "platform/Platform.h"
#include "platform/ViewFrames.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QTextEdit>

#include <algorithm>

namespace zc {

namespace {

// A point as the desktop's log prints it: "{x, y}", shortest decimals.
QString pointText(const QPointF& p)
{
    const auto number = [](qreal v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    return u'{' + number(p.x()) + QStringLiteral(", ") + number(p.y()) + u'}';
}

bool shown(const QWidget* view) { return view && !view->isHidden(); }

// A key event carries the pointer's place too, in window coordinates (the
// window covers the captured screen).
NSEvent keyEventFrom(const QKeyEvent& e, const QRectF& screen)
{
    NSEvent event;
    const QPointF mouse = platform().screens ? platform().screens->mouseLocation() : QPointF();
    event.locationInWindow = mouse - screen.topLeft();
    event.keyCode = virtualKeyCode(e);
    event.modifierFlags = modifierFlags(e);
    return event;
}

// The end of a region choice, move or resize: the region shown with its
// handles and the toolbar beside it.
void acceptRegion(CaptureWindow& w, const QRectF& region, const QPointF& p)
{
    CaptureView* myView = w.myView;
    myView->chooseRegion(region, w.currentLocation);
    w.setToolSizeShow(region);

    if (switches::m_isForNew) {
        // The flat layout's bar sizes; a built toolbar keeps the width its
        // build gave it.
        g_nToolbarHeight = 36;
        g_nColorbarWidth = 312;
        g_nColorbarHeight = 36;
        if (!w.toolGroundView)
            g_nToolbarWidth = 384;
        w.initToolbarNew(p);
    } else {
        // The other layouts keep the sizes' start values.
        w.initToolbar(p);
    }
    w.showToolbar(false);
    if (w.txtSizeButton)
        w.txtSizeButton->selectItemAtIndex(3); // "16pt"
    // The tool and action buttons.
    for (const ToolRow& row : toolRows()) {
        if (row.kind != ToolKind::Tool && row.kind != ToolKind::Action)
            continue;
        if (SpecialNSButton* b = row.button ? w.*row.button : nullptr)
            b->setBordered(false);
    }
    w.setColorbarShow(false); // hidden until a tool is chosen
}

} // namespace

// --- Qt's events in, desktop events out -------------------------------------

NSEvent CaptureWindow::eventFrom(const QMouseEvent& e, int clickCount) const
{
    NSEvent event;
    event.locationInWindow = flipPoint(e.position(), height());
    event.clickCount = clickCount;
    event.modifierFlags = modifierFlags(e.modifiers());
    return event;
}

void CaptureWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseDown(eventFrom(*event, 1));
    else if (event->button() != Qt::RightButton)
        return QWidget::mousePressEvent(event);
    event->accept();
}

// Qt reports the second press of a double click here; a third press comes
// as an ordinary press again.
void CaptureWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseDown(eventFrom(*event, 2));
    else if (event->button() != Qt::RightButton)
        return QWidget::mouseDoubleClickEvent(event);
    event->accept();
}

void CaptureWindow::mouseMoveEvent(QMouseEvent* event)
{
    // With another button held the desktop reports a drag of that button,
    // which the editor does not follow.
    if (event->buttons() & Qt::LeftButton)
        mouseDragged(eventFrom(*event, 1));
    else if (event->buttons() == Qt::NoButton)
        mouseMoved(eventFrom(*event, 0));
    event->accept();
}

void CaptureWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseUp(eventFrom(*event, 1));
    else if (event->button() == Qt::RightButton)
        rightMouseUp(eventFrom(*event, 1));
    else
        return QWidget::mouseReleaseEvent(event);
    event->accept();
}

// Auto-repeated keys count as key downs, as on the desktop.
void CaptureWindow::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    m_keyEventInFlight = event;
    keyDown(keyEventFrom(*event, rectScreen));
    m_keyEventInFlight = nullptr;
}

void CaptureWindow::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    m_keyEventInFlight = event;
    keyUp(keyEventFrom(*event, rectScreen));
    m_keyEventInFlight = nullptr;
}

// --- Mouse ------------------------------------------------------------------

void CaptureWindow::mouseDown(const NSEvent& event)
{
    if (m_savePanel)
        return;
    const QPointF p = event.locationInWindow;
    const int state = myView->captureState;

    if (event.clickCount == 2) {
        // The first press of the double click was handled as a single press.
        if (state == kStateChoosing)
            return;
        // A picked text shape opens in the box again.
        if (myView->hasReselectedShape() && state == kStateText
            && myView->currShape.m_eType == kShapeText && myView->isInShapePoints(p, &myView->currShape) >= 0) {
            showTextView();
            return;
        }
        if (myView->isInDragPoints(p) == 8 && !isIntoolbar(p)) {
            if (shown(textView))
                appendText();
            onOK();
        }
        return;
    }

    dragEffective = true;
    if (state >= kStateResizing && (myView->isInDragPoints(p) != 8 || isIntoolbar(p))) {
        dragEffective = false;
        return;
    }

    if (state == kStateChoosing) {
        m_isDraggedWhenCapturing = false;
        startLocation = p;
        myView->setImagePaint(p, true);
        sysLog(QStringLiteral("start position: ") + pointText(startLocation));
    } else if (state == kStateChosen) {
        startLocation = p;
        dragDirection = myView->isInDragPoints(p);
        const QRectF region = captureWindowRect();
        if (dragDirection == 8) {
            oldRect = region;
            myView->setCaptureState(kStateMoving);
        } else if (dragDirection >= 0 && dragDirection <= 7) {
            myView->setCaptureState(kStateResizing);
            const qreal x = region.x(), y = region.y();
            const qreal w = region.width(), h = region.height();
            // Named y downward: the "top" corners have the smaller y.
            ptLefttop = QPointF(x, y);
            ptRighttop = QPointF(x + w, y);
            ptLeftbottom = QPointF(x, y + h);
            ptRightbottom = QPointF(x + w, y + h);
            myView->setImagePaint(p, true);
            myView->setNeedsDisplay(true);
        }
    } else {
        if (myView->enableRedrawShape && reselectPress(p)) {
            onSetCursor(p, event);
            return;
        }
        const ToolRow* tool = toolForState(state);
        if constexpr (switches::enableMosaicBottom) {
            // A tool whose shapes lie beneath the others draws over a working
            // image of those alone; every other state over the whole picture.
            const bool beneath = tool && shapeKind(tool->shapeType).beneathOthers;
            if (beneath && !myView->isCurrentImgMosaic)
                generateCurrentImage(true);
            else if (!beneath && myView->isCurrentImgMosaic)
                generateCurrentImage(false);
        }
        startLocation = p;
        dragDirection = myView->isInDragPoints(p);
        switch (tool ? tool->gesture : Gesture::None) {
        case Gesture::TwoPoint:
        case Gesture::Freehand:
            currentLocation = p;
            // With Shift held a freehand tool draws a straight line from here.
            myView->pressShape(tool->shapeType, p,
                               switches::enableShiftEx && (event.modifierFlags & ShiftKeyMask));
            break;
        case Gesture::Text:
            sysLog(QStringLiteral("CAPTURE_STATE_TEXT"));
            if (myView->isInDragPoints(p) == 8) {
                if (shown(textView))
                    appendText(); // commits the open box; no new one opens
                else
                    openTextBox(*this, p);
            }
            break;
        case Gesture::None:
            break; // idle, moving, resizing
        }
    }
    onSetCursor(p, event);
}

void CaptureWindow::mouseDragged(const NSEvent& event)
{
    if (m_savePanel)
        return;
    const QPointF p = event.locationInWindow;
    const int state = myView->captureState;

    if (state == kStateChoosing) {
        currentLocation = p;
        m_isDraggedWhenCapturing = true;
        const QRectF r = currentRect();
        // The region stays the proposal: the release decides.
        myView->spanRegion(r, p);
        setToolSizeShow(r);
        return;
    }

    if (state == kStateMoving) {
        currentLocation = p;
        // Always from the press point and the region at the press, so that
        // a region stopped at an edge follows the pointer again on its way
        // back.
        const QPointF d = p - startLocation;
        const qreal W = rectScreen.width(), H = rectScreen.height();
        qreal ox = std::max<qreal>(0, oldRect.x() + d.x());
        if (ox + oldRect.width() > W)
            ox = W - oldRect.width();
        qreal oy = std::max<qreal>(0, oldRect.y() + d.y());
        if (oy + oldRect.height() > H)
            oy = H - oldRect.height();
        const QRectF moved(QPointF(ox, oy), oldRect.size());
        myView->moveRegion(moved, p);
        setToolSizeShow(moved);
        showToolbar(false);
        return;
    }

    if (state == kStateResizing) {
        currentLocation = p;
        const QRectF resized = moveCorner(dragDirection, p);
        myView->resizeRegion(resized, p);
        showToolbar(false);
        startLocation = p;
        return;
    }

    if (!dragEffective)
        return;
    if (myView->isReshaping()) {
        reshapeDrag(p);
        return;
    }
    const ToolRow* tool = toolForState(state);
    switch (tool ? tool->gesture : Gesture::None) {
    case Gesture::TwoPoint:
    case Gesture::Freehand:
        currentLocation = p;
        myView->dragShape(tool->shapeType, startLocation, p, currentRect());
        break;
    case Gesture::Text:
    case Gesture::None:
        return; // idle, chosen, text: nothing follows the pointer
    }
    // Shapes are not clipped to the region while they are drawn.
    myView->setImagePaint(p, false);
    myView->setNeedsDisplay(true);
}

QRectF CaptureWindow::moveCorner(int index, const QPointF& p)
{
    const qreal px = p.x(), py = p.y();
    switch (index) {
    case 0:
        ptLefttop = p;
        ptLeftbottom.setX(px);
        ptRighttop.setY(py);
        break;
    case 1:
        ptLefttop.setX(px);
        ptLeftbottom.setX(px);
        break;
    case 2:
        ptLeftbottom = p;
        ptLefttop.setX(px);
        ptRightbottom.setY(py);
        break;
    case 3:
        ptLeftbottom.setY(py);
        ptRightbottom.setY(py);
        break;
    case 4:
        ptRightbottom = p;
        ptRighttop.setX(px);
        ptLeftbottom.setY(py);
        break;
    case 5:
        ptRightbottom.setX(px);
        ptRighttop.setX(px);
        break;
    case 6:
        ptRighttop = p;
        ptRightbottom.setX(px);
        ptLefttop.setY(py);
        break;
    case 7:
        ptRighttop.setY(py);
        ptLefttop.setY(py);
        break;
    default:
        break;
    }
    // Min and max of the two corners: an edge dragged past the opposite
    // one turns the region over. Whole points, halves rounded up.
    const QPointF a = ptLefttop, b = ptRightbottom;
    const auto whole = [](float v) { return truncInt(double(v) + 0.5); };
    const int x0 = whole(float(std::min(a.x(), b.x())));
    const int x1 = whole(float(std::max(a.x(), b.x())));
    const int y0 = whole(float(std::min(a.y(), b.y())));
    const int y1 = whole(float(std::max(a.y(), b.y())));
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

void CaptureWindow::mouseUp(const NSEvent& event)
{
    if (m_savePanel)
        return;
    const QPointF p = event.locationInWindow;
    m_toolbarStatus = 0;
    m_subtoolbarStatus = 0;
    const int state = myView->captureState;

    if (state == kStateChoosing) {
        myView->setCaptureState(kStateChosen);
        currentLocation = p;
        const QRectF r = currentRect();
        QRectF region = captureWindowRect();
        if (r.width() >= 0.1 && r.height() >= 0.1) {
            region = r;
        } else {
            // A click or a thin drag takes the proposal; a thin proposal
            // only when the pointer moved since the press.
            const bool proposal = region.width() >= 0.1 && region.height() >= 0.1;
            if (!proposal && !m_isDraggedWhenCapturing) {
                myView->setCaptureState(kStateChoosing);
                return;
            }
        }
        acceptRegion(*this, region, p);
        return;
    }
    if (state == kStateMoving || state == kStateResizing) {
        myView->setCaptureState(kStateChosen);
        acceptRegion(*this, captureWindowRect(), p);
        return;
    }

    if (myView->hasReselectedShape()) {
        // A picked shape stays picked until a press beside it gives it
        // back; a reshaping ends with its new hit outline.
        if (myView->isReshaping())
            myView->endReshape();
        onSetCursor(p, event);
        myView->setNeedsDisplay(true);
        return;
    }
    // The chosen tool stays; the shape in progress is committed.
    myView->addNewShape();
    setUndoState();
    const ToolRow* tool = toolForState(state);
    generateCurrentImage(switches::enableMosaicBottom && tool && shapeKind(tool->shapeType).beneathOthers);
    onSetCursor(p, event);
    myView->setNeedsDisplay(true);
}

void CaptureWindow::rightMouseUp(const NSEvent& /*event*/)
{
    if (m_savePanel)
        return;
    myView->dropReselection();

    const int state = myView->captureState;
    if (state == kStateIdle || state == kStateChoosing) {
        onCancel();
        return;
    }
    // Back to choosing: shapes and region dropped, a new proposal. The
    // frozen screen and an open text box stay.
    myView->setCaptureState(kStateChoosing);
    currentLocation = QPointF(0, 0);
    myView->reset();
    generateCurrentImage(false);
    myView->resetDrawImageRect();
    captureAppScreen(); // handles off, the magnifier on at the pointer
    myView->setNeedsDisplay(true);
    setCursor(Qt::ArrowCursor);
    clearToolBorder();
    setToolbarShow(false);
    setColorbarShow(false);
}

void CaptureWindow::mouseMoved(const NSEvent& event)
{
    // Also while the save panel is open.
    const QPointF p = event.locationInWindow;
    if (myView->captureState == kStateChoosing) {
        currentLocation = p;
        captureAppScreen(); // the proposal for the pointer, the magnifier on
        myView->setNeedsDisplay(true);
    }
    onSetCursor(p, event);
    myView->setPointLocation(p);
}

// --- Keys -------------------------------------------------------------------

void CaptureWindow::keyDown(const NSEvent& event)
{
    if (m_savePanel)
        return; // swallowed
    namespace K = VirtualKey;
    switch (event.keyCode) {
    case K::Z:
        if (event.modifierFlags & CommandKeyMask)
            onUndo();
        return;
    case K::W:
    case K::Return:
    case K::KeypadEnter:
        // While text is typed these keys belong to the text.
        if (!shown(textView))
            onOK();
        return;
    case K::Delete:
        if (myView->hasReselectedShape())
            onUndo();
        return;
    case K::Escape:
        // While text is typed, Escape ends the typing as a press elsewhere
        // does (the text is kept); the next Escape cancels.
        if (shown(textView))
            appendText();
        else
            onCancel();
        return;
    case K::Shift:
    case K::RightShift:
        if (cursorFollowsShift()) {
            onSetCursor(event.locationInWindow, event);
            return;
        }
        break;
    default:
        break;
    }
    if (m_keyEventInFlight)
        QWidget::keyPressEvent(m_keyEventInFlight);
}

void CaptureWindow::keyUp(const NSEvent& event)
{
    // Also while the save panel is open.
    const int code = event.keyCode;
    if ((code == VirtualKey::Shift || code == VirtualKey::RightShift) && cursorFollowsShift())
        onSetCursor(event.locationInWindow, event);
    if (m_keyEventInFlight)
        QWidget::keyReleaseEvent(m_keyEventInFlight);
}

// --- Cursor, size label, hit tests -------------------------------------------

void CaptureWindow::onSetCursor(const QPointF& p, const NSEvent& /*event*/)
{
    // No position recorded yet, or just back from the right button.
    if (truncInt(currentLocation.x()) == 0 || truncInt(currentLocation.y()) == 0) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    const int state = myView->captureState;
    const ToolRow* tool = toolForState(state);
    const bool drawing = tool != nullptr;
    // The resize cursor of a handle, by its index: corners and edges alike
    // for the region and for a picked shape.
    const auto resizeCursor = [&](int index) -> const QCursor& {
        switch (index) {
        case 0: case 4: return cursorLeftBottom;
        case 1: case 5: return cursorLeftRight;
        case 2: case 6: return cursorLeftTop;
        default: return cursorTopBottom;
        }
    };
    if (drawing && myView->hasReselectedShape()) {
        const DrawShape& shape = myView->currShape;
        const int index = myView->isInShapePoints(p, &shape);
        const EditHandles handles = shapeKind(shape.m_eType).handles;
        const bool ends = shapeKind(tool->shapeType).handles == EditHandles::Ends || handles == EditHandles::Ends
            || (shape.m_isDrawLineFlag && handles == EditHandles::StraightEnds);
        if (index == 8) {
            setCursor(cursorMove);
            return;
        }
        if (index >= 0 && index <= 7) {
            // A line's two ends keep the arrow.
            setCursor(ends && index <= 1 ? QCursor(Qt::ArrowCursor) : resizeCursor(index));
            return;
        }
    }
    const int index = myView->isInDragPoints(p);
    if (index >= 0 && index <= 7) {
        setCursor(drawing ? QCursor(Qt::ArrowCursor) : resizeCursor(index));
        return;
    }
    if (index != 8) {
        setCursor(Qt::ArrowCursor);
        return;
    }

    if (isIntoolbar(p) || isInSaveDialog(p) || state == kStateChoosing) {
        setCursor(Qt::ArrowCursor);
    } else if (state == kStateIdle || (state >= kStateChosen && state <= kStateResizing)) {
        setCursor(cursorMove);
    } else if (tool && tool->cursor == ToolCursor::PenSized) {
        const DrawShape& shape = myView->currShape;
        if (shape.m_isDrawLineFlag)
            setCursor(cursorCross);
        else if (shape.m_penSize == kPenSmall)
            setCursor(cursorMosaicSmall);
        else if (shape.m_penSize == kPenMiddle)
            setCursor(cursorMosaicMiddle);
        else if (shape.m_penSize == kPenBig)
            setCursor(cursorMosaicBig);
        // any other pen size leaves the cursor as it is
    } else if (drawing) {
        setCursor(cursorCross);
    }
}

void CaptureWindow::setToolSizeShow(const QRectF& rect)
{
    if (!textSizeShow)
        return; // made with the toolbar
    textSizeShow->setText(
        QString::asprintf("%d x %d", truncInt(rect.width()), truncInt(rect.height())));
    textSizeShow->update();
}

bool CaptureWindow::cursorFollowsShift() const
{
    // A pen-sized cursor turns into the cross for a Shift line.
    const ToolRow* tool = toolForState(myView->captureState);
    return tool && tool->cursor == ToolCursor::PenSized && !myView->currShape.m_isDrawLineFlag;
}

bool CaptureWindow::isInFirsttoolbar(const QPointF& point) const
{
    return m_isToolbarShow && pointInRect(point, m_toolbarRect);
}

bool CaptureWindow::isInSubtoolbar(const QPointF& point) const
{
    return m_isColorbarShow && pointInRect(point, m_colorbarRect);
}

bool CaptureWindow::isIntoolbar(const QPointF& point) const
{
    return isInFirsttoolbar(point) || isInSubtoolbar(point);
}

bool CaptureWindow::isInSaveDialog(const QPointF& point) const
{
    // The panel's frame as the platform gives it, against the window point
    // as it is.
    const auto* panel = qobject_cast<const NSCostomSavePanel*>(m_savePanel);
    return panel && pointInRect(point, panel->frameRect());
}

} // namespace zc
