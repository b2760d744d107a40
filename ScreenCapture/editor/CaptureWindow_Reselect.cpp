// The capture window's half of re-selecting committed shapes: a press on a
// committed shape takes it out of the list into the current shape, a drag
// moves or reshapes it, a press beside it gives it back. Off with the build
// switch; every entry here is reached only where the canvas's copy of the
// switch (enableRedrawShape) is on.
#include "editor/CaptureWindow.h"

#include "canvas/EditorConstants.h"
#include "canvas/ShapeKinds.h"
#include "editor/TextEntry.h"
#include "editor/controls/NSColorButton.h"
#include "editor/controls/NSMyPopUpButton.h"
#include "editor/controls/SpecialNSButton.h"
#include "platform/Platform.h"

namespace zc {

void CaptureWindow::PickShapeFromListAddSelect()
{
    if (textView && !textView->isHidden())
        appendText();
    myView->PickShapeFromListAddSelect();
    setUndoState();
    generateCurrentImage(false); // without the picked shape, which is drawn as the current one

    // The picked shape's tool; a shape that no press can hit is never
    // picked.
    const DrawShape& shape = myView->currShape;
    const ToolRow* tool = shapeKind(shape.m_eType).hit != HitArea::None ? toolForShape(shape.m_eType) : nullptr;
    const bool text = tool && tool->gesture == Gesture::Text;
    if (text) {
        // Measured afresh, its top edge where it was, its width unbounded.
        myView->refitReselectedText(shape.m_textSize, 0);
    }
    if (tool)
        (this->*tool->handler)();
    if (text) {
        if (txtSizeButton)
            txtSizeButton->setTitle(QString::asprintf("%dpt", shape.m_textSize));
    } else if (shape.m_penSize == kPenSmall) {
        onLittle();
    } else if (shape.m_penSize == kPenMiddle) {
        onMid();
    } else if (shape.m_penSize == kPenBig) {
        onBig();
    }
    if (currentColorView)
        currentColorView->setBkColor(shape.m_penColor);
    for (int i = 0; i < colorArr.size(); ++i)
        colorArr[i]->setSelected(i == shape.m_colorIndex);
}

void CaptureWindow::InitCurrSelectShapePos()
{
    const QRectF r = editBox(myView->currShape);
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    ptLefttop = QPointF(x, y);
    ptRighttop = QPointF(x + w, y);
    ptLeftbottom = QPointF(x, y + h);
    ptRightbottom = QPointF(x + w, y + h);
    myView->holdReselection();
}

void CaptureWindow::AddSelectShapeToList()
{
    myView->dropReselection();
    myView->addNewShape();
    setUndoState();
    generateCurrentImage(false);
}

bool CaptureWindow::reselectPress(const QPointF& p)
{
    if (myView->hasReselectedShape()) {
        const int index = myView->isInShapePoints(p, &myView->currShape);
        if (index >= 0) {
            InitCurrSelectShapePos();
            myView->pickHandle(index);
            startLocation = p;
            return true;
        }
        AddSelectShapeToList();
    }
    if (myView->isInShapePoints(p, nullptr) < 0)
        return false;
    PickShapeFromListAddSelect();
    InitCurrSelectShapePos();
    myView->pickHandle(8);
    startLocation = p;
    return true;
}

void CaptureWindow::reshapeDrag(const QPointF& p)
{
    const DrawShape& shape = myView->currShape;
    const int index = myView->m_nDragIndex;
    const QPointF d = p - startLocation;
    const QRectF& r = shape.m_rect;
    sysLog(QString::asprintf("y___%f, %f,%f, %f,%f", d.y(), r.x(), r.y(), r.width(), r.height()));
    sysLog(QString::asprintf("drag  %f, %f, %f, %f", startLocation.x(), startLocation.y(), p.x(), p.y()));

    const bool corners = shapeKind(shape.m_eType).reshapedByCorners;
    if (index == 8) {
        myView->moveReselected(d);
        // The corners follow, for a reshaping that comes next.
        InitCurrSelectShapePos();
    } else if (corners && index >= 0 && index <= 7) {
        myView->reshapeReselected(moveCorner(index, p));
    } else if (index == 0 || index == 1) {
        myView->moveReselectedEnd(index, p);
    }
    startLocation = p;
    myView->setImagePaint(p, false);
    myView->setNeedsDisplay(true);
}

} // namespace zc
