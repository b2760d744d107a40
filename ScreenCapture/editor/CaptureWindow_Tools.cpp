// The tool keys and the visibility of the toolbar elements; the tool,
// pen-size, colour and text-size handlers of the bars.
#include "editor/CaptureWindow.h"

#include "canvas/EditorConstants.h"
#include "canvas/ShapeKinds.h"
#include "canvas/ShapeText.h"
#include "editor/BarsLayout.h"
#include "editor/TextEntry.h"
#include "editor/ToolTable.h"
#include "editor/controls/NSColorButton.h"
#include "editor/controls/NSMyPopUpButton.h"
#include "editor/controls/NSMyTextField.h"
#include "editor/controls/SpecialNSButton.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace zc {

static std::string utf8Key(const QString& key) { return key.toUtf8().toStdString(); }

void SetToolEnabled(const QString& key, int value) { ToolVisibilityMap[utf8Key(key)] = value; }

bool IsToolEnabled(const QString& key)
{
    const auto it = ToolVisibilityMap.find(utf8Key(key));
    return it != ToolVisibilityMap.end() && it->second == 1;
}

void setToolVisibilityDefaults()
{
    for (const ToolRow& row : toolRows()) {
        if (row.visibility != Visibility::NoEntry)
            SetToolEnabled(QString::fromLatin1(row.key), row.visibility == Visibility::Shown ? 1 : 0);
    }
}

// --- Tool, pen-size, colour and text-size handlers ---------------------------
// They set the capture state and the current shape's attributes, which carry
// over from shape to shape, and keep the bars' buttons in step.

namespace {

template <typename Apply>
void applyToAllText(QWidget* textView, Apply apply)
{
    auto* edit = qobject_cast<QTextEdit*>(textView);
    if (!edit)
        return;
    QTextCursor all(edit->document());
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    apply(format);
    all.mergeCharFormat(format);
    // What is typed next takes the same.
    QTextCharFormat typing = edit->currentCharFormat();
    apply(typing);
    edit->setCurrentCharFormat(typing);
}

} // namespace

void CaptureWindow::chooseTool(int state)
{
    const ToolRow* tool = toolForState(state);
    if (!tool)
        return;
    // Only the text tool leaves an open text box open.
    const bool text = tool->gesture == Gesture::Text;
    // Built once per grab, on the first choice of such a tool.
    if (shapeKind(tool->shapeType).mosaicPattern)
        myView->preparePattern([this] { return generateMosaicImage(myView->originImage, 4); });
    if (!text)
        appendText();
    clearToolBorder();
    if (text)
        TxtType();
    else
        OtherType();
    setColorShow(tool->hidesSwatches);
    if (SpecialNSButton* button = this->*tool->button)
        button->setSelected(true);
    if (tool->logLine)
        sysLog(QString::fromLatin1(tool->logLine));
    myView->setCaptureState(tool->state);
    myView->setDrawDragPoints(false);
    showToolbar(true);
}

void CaptureWindow::onRect() { chooseTool(kStateRectangle); }
void CaptureWindow::onEllipse() { chooseTool(kStateEllipse); }
void CaptureWindow::onArrow() { chooseTool(kStateArrow); }
void CaptureWindow::onBrush() { chooseTool(kStateBrush); }
void CaptureWindow::onGlitter() { chooseTool(kStateHighlighter); }
void CaptureWindow::onMosaic() { chooseTool(kStateMosaic); }
void CaptureWindow::onText() { chooseTool(kStateText); }

void CaptureWindow::clearToolBorder()
{
    for (const ToolRow& row : toolRows()) {
        SpecialNSButton* b = row.button ? this->*row.button : nullptr;
        if (!b)
            continue;
        if (row.kind == ToolKind::Tool)
            b->setSelected(false);
        else if (row.kind == ToolKind::Action)
            b->setIsHover(false);
    }
}

void CaptureWindow::clearSizeBorder()
{
    for (SpecialNSButton* b : {littleButton, midButton, bigButton})
        if (b)
            b->setSelected(false);
}

void CaptureWindow::OtherType()
{
    for (QWidget* v : {static_cast<QWidget*>(littleButton), static_cast<QWidget*>(midButton),
                       static_cast<QWidget*>(bigButton)})
        if (v)
            v->show();
    if (txtSizeButton)
        txtSizeButton->hide();
    if (txtView)
        txtView->hide();
    if (textField)
        textField->hide();
    if (textView)
        textView->hide();
}

void CaptureWindow::TxtType()
{
    for (QWidget* v : {static_cast<QWidget*>(littleButton), static_cast<QWidget*>(midButton),
                       static_cast<QWidget*>(bigButton)})
        if (v)
            v->hide();
    if (txtSizeButton)
        txtSizeButton->show();
    if (txtView)
        txtView->show();
}

void CaptureWindow::setColorShow(bool hide)
{
    for (SpecialNSButton* swatch : colorArr)
        swatch->setHidden(hide);
    for (NSColorButton* swatch : colorArrAlt)
        swatch->setHidden(hide);
    // The layout built follows m_isForNew; the other layouts hide the colour
    // box with the swatches. The logo keeps its own height in every layout.
    if (m_altLayout != 0 && currentColorView)
        currentColorView->setHidden(hide);
    if (logoBtn)
        logoBtn->move(int(hide ? shortStartPos : fullStartPos), logoBtn->y());
}

void CaptureWindow::penSize(SpecialNSButton* button, int code)
{
    clearSizeBorder();
    if (button)
        button->setSelected(true);
    myView->setPenSize(code);
    if (myView->hasReselectedShape())
        myView->setDrawDragPoints(true);
}

void CaptureWindow::onLittle() { penSize(littleButton, kPenSmall); }
void CaptureWindow::onMid() { penSize(midButton, kPenMiddle); }
void CaptureWindow::onBig() { penSize(bigButton, kPenBig); }

void CaptureWindow::applyColor(const QColor& color, int index)
{
    if (currentColorView)
        currentColorView->setBkColor(color);
    myView->setPenColor(color, index);
    if (textView) {
        // All text of an open box and its caret take the colour at once.
        applyToAllText(textView, [&](QTextCharFormat& f) { f.setForeground(color); });
        if (auto* box = qobject_cast<QTextEdit*>(textView))
            setTextBoxColour(*box, color);
    }
    if (myView->hasReselectedShape()) {
        myView->recolourReselectedText(color);
        myView->setDrawDragPoints(true);
    }
}

void CaptureWindow::onChangeColorEx(SpecialNSButton* swatch)
{
    if (!swatch)
        return;
    applyColor(swatch->getBkColor(), swatch->tag());
    for (SpecialNSButton* s : colorArr)
        s->setSelected(false);
    swatch->setSelected(true);
}

void CaptureWindow::onChangeColor(NSColorButton* swatch)
{
    // The other layouts' swatches: the colour index is the swatch's place.
    if (!swatch)
        return;
    applyColor(swatch->getBkColor(), swatch->property("tag").toInt());
}

void CaptureWindow::handlePopBtn(NSMyPopUpButton* popup)
{
    if (!popup)
        return;
    sysLog(QString::number(popup->indexOfSelectedItem()));
    popup->setTitle(popup->selectedItemTitle());
    popup->update();
    const int size = intValue(popup->title());
    myView->setTextSize(size);
    if (textView) {
        const QFont font = textShapeFont(size);
        textView->setFont(font);
        applyToAllText(textView, [&](QTextCharFormat& f) { f.setFont(font, QTextCharFormat::FontPropertiesAll); });
    }
    if (myView->hasReselectedShape() && myView->currShape.m_eType == kShapeText) {
        // A re-selected text takes the size; its top edge stays where it is
        // and its width has no limit.
        myView->refitReselectedText(size, 20);
        myView->setNeedsDisplay(true);
    }
}

} // namespace zc
