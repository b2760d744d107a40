// The toolbar and the colour bar beside the region, and the text box of the
// text tool: built once per process at the first region choice, then only
// placed, shown and hidden.
#include "editor/CaptureWindow.h"

#include "editor/BarsLayout.h"
#include "editor/ToolTable.h"
#include "editor/controls/NSColorButton.h"
#include "editor/controls/NSMyPopUpButton.h"
#include "editor/controls/NSMyTextView.h"
#include "editor/controls/SpecialNSButton.h"
#include "platform/NamedImages.h"
#include "platform/Prefault.h"
#include "platform/ViewFrames.h"

#include <QBackingStore>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QPainter>
#include <QPainterPath>

#include <cfloat>
#include <functional>

namespace zc {

namespace {

// A bar: rounded corners and one background colour, drawn by the view.
class BarView : public QWidget {
public:
    BarView(const QRectF& frame, const QColor& background, QWidget* parent)
        : QWidget(parent), m_background(background)
    {
        setViewFrame(this, frame);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Filling just the rounded shape leaves the corners unpainted, so what lies behind the bar
        // shows there, as it does through a translucent background.
        path.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(path, m_background);
    }

private:
    QColor m_background;
};

// Runs an action once, after the watched view's next paint has finished.
class OneShotAfterPaint : public QObject {
public:
    // The parent does double duty: it owns the filter and is the context of the timer below, so
    // the action is dropped if the parent is destroyed before it runs.
    OneShotAfterPaint(std::function<void()> action, QObject* parent) : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter sees the event before the watched view does. The action therefore cannot run
        // here; a zero timer puts it off until control is back in the event loop, after this
        // paint.
        if (event->type() == QEvent::Paint && m_action) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(m_action));
            // A moved-from std::function has an unspecified state, so it is cleared to keep the
            // test above from passing a second time.
            m_action = nullptr;
            // The object is still inside its own event filter, so it must not be deleted on the
            // spot.
            deleteLater();
        }
        // False lets the paint go on to the view.
        return false;
    }

private:
    std::function<void()> m_action;
};

// Before the watched view's next paint: the pages of the window's buffer,
// fresh after the window was first shown or its buffer let go, are made
// present on all cores, where the paint's copy of the whole screen would
// fault them in one by one.
class PrefaultBeforePaint : public QObject {
public:
    PrefaultBeforePaint(QWidget* window, QObject* parent) : QObject(parent), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        watched->removeEventFilter(this);
        deleteLater();
        QBackingStore* store = m_window->backingStore();
        QPaintDevice* device = store ? store->paintDevice() : nullptr;
        if (device && device->devType() == QInternal::Image) {
            const QImage* image = static_cast<const QImage*>(device);
            prefaultForWriting(image->constBits(), size_t(image->sizeInBytes()));
        }
        return false;
    }

private:
    QWidget* m_window;
};

// Pointer moves without a button over a disabled element go on to its bar
// (Qt's buttons keep every mouse event while disabled).
class DisabledButtonsLetMovesGo : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseMove || static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton
            || static_cast<QWidget*>(watched)->isEnabled())
            return false;
        event->ignore(); // handed on to the parent
        return true;
    }
};

// The name of the host application, shown on the logo and the size label.
const QString kHostName = QStringLiteral("Halvern");

struct Swatch {
    QColor color;
    const char* image;
};
// The position in this table is the swatch's tag and its place in colorArr, so reordering rows
// changes the index each colour goes by. The first row is the one selected at the start.
const Swatch kSwatches[] = {
    {QColor(255, 0, 0), "red"},      {QColor(255, 218, 0), "yellow"}, {QColor(17, 129, 254), "blue"},
    {QColor(29, 172, 29), "green"},  {QColor(0, 0, 0), "black"},      {QColor(109, 109, 109), "gray"},
    {QColor(255, 255, 255), "white"},
};

const char* const kTextSizes[] = {"12pt ", "12pt  ", "14pt", "16pt", "18pt", "20pt", "24pt", "30pt", "36pt", "48pt"};

QImage toImage(const ToolImage& image) { return image.image; }

} // namespace

void CaptureWindow::onUndoButton()
{
    onUndo();
    // Must follow the undo, since the button is enabled or disabled by what is still drawn.
    setUndoState();
}

void CaptureWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (myView)
        myView->installEventFilter(new PrefaultBeforePaint(this, myView));
    if (m_barsPrepared || toolGroundView || !myView)
        return;
    // Once the canvas's first frame is painted: the user has yet to choose
    // a region, and the window is already on the screen.
    auto* filter = new OneShotAfterPaint([this] { prepareBars(); }, myView);
    myView->installEventFilter(filter);
}

void CaptureWindow::prepareBars()
{
    if (m_barsPrepared)
        return;
    // This flag tells that the font is loaded, not that the bars exist; toolGroundView tells that.
    m_barsPrepared = true;
    // The font system loads on its first use, which costs several times the
    // whole build of the bars; the text box and the size label need it.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    // The width is thrown away: measuring is what forces the font to load. Family, pixel size and
    // text match the size label made in initToolbarNew().
    QFontMetrics(font).horizontalAdvance(QStringLiteral("365 x 220"));
}

void CaptureWindow::buildTextBox(const QSizeF& minimumSize)
{
    // It never wraps: its text runs as wide as it is typed.
    isUseTextView = true;
    auto* box = new NSMyTextView(this);
    box->setFrameStyle(QFrame::NoFrame);
    box->setLineWrapMode(QTextEdit::NoWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->viewport()->setAutoFillBackground(false);
    box->setAttribute(Qt::WA_TranslucentBackground);
    box->setStyleSheet(QStringLiteral("background: transparent;"));
    setViewFrame(box, QRectF(QPointF(0, 0), minimumSize));
    box->setMinimumSize(minimumSize.toSize());
    box->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    box->setDrawView(myView);
    box->hide();
    textView = box;
    if (myView)
        myView->setTextView(box);
}

void CaptureWindow::wireToolbarButton(const QString& key, SpecialNSButton* button)
{
    if (const ToolRow* row = toolRow(key)) {
        if (row->button)
            this->*(row->button) = button;
        if (row->handler)
            connect(button, &QAbstractButton::clicked, this, [this, action = row->handler] { (this->*action)(); });
    }
}

void CaptureWindow::passPointerMoves()
{
    // A view that does not follow the pointer keeps the moves it gets
    // without a button, and so does a disabled button (a separator, the
    // logo); a view that follows it and ignores them leaves them to its
    // parent.
    auto* disabledLetGo = new DisabledButtonsLetMovesGo(this);
    for (QWidget* bar : {toolGroundView, colorGroundView}) {
        if (!bar)
            continue;
        bar->setMouseTracking(true);
        for (QWidget* element : bar->findChildren<QWidget*>()) {
            element->setMouseTracking(true);
            element->installEventFilter(disabledLetGo);
        }
    }
}

void CaptureWindow::initToolbarNew(const QPointF& /*point*/)
{
    if (toolGroundView)
        return;
    const qreal scale = myView && myView->m_screenScale > 0 ? myView->m_screenScale : 1.0;
    const auto image = [scale](const QString& name) { return imageNamed(name, scale); };
    const float alpha = myView ? myView->captureParam.Transparent / 255.0f : 1.0f;
    const QColor barColor = QColor::fromRgbF(24 / 255.0f, 24 / 255.0f, 24 / 255.0f, qBound(0.0f, alpha, 1.0f));

    // The text box, above the canvas and below the bars.
    buildTextBox(QSizeF(60, 30));

    // The toolbar.
    auto* toolbar = new BarView(QRectF(0, 0, g_nToolbarWidth, g_nToolbarHeight), barColor, this);
    toolGroundView = toolbar;
    const ToolbarLayout layout = layoutToolbar([](const QString& key) { return IsToolEnabled(key); });
    const std::vector<ToolbarElement>& table = toolbarElements();
    for (const PlacedElement& placed : layout.elements) {
        const ToolbarElement& e = table[size_t(placed.index)];
        auto* button = new SpecialNSButton(placed.frame, toolbar);
        if (e.separator) {
            button->setForImage(image(e.image), QRectF(0, 0, 1, 12), QRectF(0, 0, 1, 12));
            button->setBordered(false);
            button->setEnabled(false);
        } else {
            const QImage fore = e.extension ? toImage(LoadToolImage(e.key, false, true)) : image(e.image);
            const QImage hover = e.extension ? toImage(LoadToolImage(e.key, true, true)) : image(e.hoverImage);
            button->setForImage(fore, QRectF(0, 0, 16, 16), QRectF(0, 0, 16, 16));
            button->setForeHoverImage(hover);
            if (!e.disabledImage.isEmpty())
                button->setDisableImage(image(e.disabledImage));
            if (e.nineCorner)
                button->setIsNineCorner(true);
            if (e.borderless)
                button->setBordered(false);
        }
        wireToolbarButton(e.key, button);
        if (button == undoButton)
            setUndoState();
    }
    g_nToolbarWidth = layout.width;
    setViewFrame(toolbar, QRectF(0, 0, g_nToolbarWidth, g_nToolbarHeight));

    // The size label just past the toolbar's right edge, so clipped away.
    textSizeShow = new QLabel(toolbar);
    setViewFrame(textSizeShow, QRectF(g_nToolbarWidth, 7, 80, 19));
    textSizeShow->setText(QStringLiteral("365 x 220"));
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPixelSize(12);
    textSizeShow->setFont(labelFont);
    QPalette labelPalette = textSizeShow->palette();
    labelPalette.setColor(QPalette::WindowText, QColor(56, 88, 130));
    textSizeShow->setPalette(labelPalette);
    textSizeShow->hide();

    // The colour bar.
    auto* colorbar = new BarView(QRectF(0, 0, g_nColorbarWidth, g_nColorbarHeight), barColor, this);
    colorGroundView = colorbar;
    const auto penButton = [&](const QRectF& frame, const char* name, const QRectF& src, const QRectF& dst,
                               void (CaptureWindow::*action)()) {
        auto* b = new SpecialNSButton(frame, colorbar);
        b->setForImage(image(QString::fromLatin1(name)), src, dst);
        b->setForeHoverImage(image(QString::fromLatin1(name) + QStringLiteral("_h")));
        b->setBordered(false);
        connect(b, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
        return b;
    };
    littleButton = penButton(QRectF(14, 13, 10, 10), "pointsmall", QRectF(0, 0, 6, 6), QRectF(2, 2, 6, 6),
                             &CaptureWindow::onLittle);
    midButton = penButton(QRectF(34, 13, 10, 10), "pointmiddle", QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 10),
                          &CaptureWindow::onMid);
    bigButton = penButton(QRectF(54, 11, 14, 14), "point_big", QRectF(0, 0, 14, 14), QRectF(0, 0, 14, 14),
                          &CaptureWindow::onBig);

    txtSizeButton = new NSMyPopUpButton(QRectF(16, 9, 54, 18), true, colorbar);
    for (const char* size : kTextSizes)
        txtSizeButton->addItemWithTitle(QString::fromLatin1(size));
    txtSizeButton->setLayerBackground(QColor(80, 80, 80, 128), 3);
    txtSizeButton->selectItemAtIndex(4);
    txtSizeButton->setTitle(QStringLiteral("16pt"));
    connect(txtSizeButton, &NSMyPopUpButton::activated, this, [this](NSMyPopUpButton* p) { handlePopBtn(p); });

    const auto separator = [&](qreal x) {
        auto* s = new SpecialNSButton(QRectF(x, 12, 1, 12), colorbar);
        s->setForImage(image(QStringLiteral("split")), QRectF(0, 0, 1, 12), QRectF(0, 0, 1, 12));
        s->setBordered(false);
        s->setEnabled(false);
        return s;
    };
    splitLine2 = separator(86);
    shortStartPos = 86;

    currentColorView = new NSColorButton(QRectF(86, 5, 29, 29), colorbar);
    currentColorView->setBkColor(QColor(255, 0, 0));
    currentColorView->setEnabled(false);
    currentColorView->hide();

    colorArr.clear();
    const QImage selectedRing = image(QStringLiteral("color_selected"));
    for (int k = 0; k < 7; ++k) {
        auto* swatch = new SpecialNSButton(QRectF(95 + 24 * k, 10, 16, 16), colorbar);
        swatch->setForImage(image(QString::fromLatin1(kSwatches[k].image)), QRectF(0, 0, 12, 12),
                            QRectF(2, 2, 12, 12));
        swatch->setHoverAndPushImage(selectedRing, selectedRing, QRectF(0, 0, 16, 16), QRectF(0, 0, 16, 16));
        swatch->setTag(k);
        swatch->setText(QString());
        swatch->setBkDrawColor(barColor);
        swatch->setBkColor(kSwatches[k].color);
        connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { onChangeColorEx(swatch); });
        if (k == 0)
            swatch->setSelected(true);
        colorArr.append(swatch);
    }

    splitLine = separator(271);
    logoBtn = new SpecialNSButton(QRectF(280, 6, 24, 24), colorbar);
    logoBtn->setForImage(image(QStringLiteral("logo")), QRectF(0, 0, 24, 24), QRectF(0, 0, 24, 24));
    logoBtn->setBordered(false);
    logoBtn->setEnabled(false);
    fullStartPos = 280;

    passPointerMoves();
    onMid();
}

void CaptureWindow::showToolbar(bool withColorbar)
{
    if (!toolGroundView || !colorGroundView) {
        setToolbarShow(true);
        if (withColorbar)
            setColorbarShow(true);
        return;
    }
    m_toolbarStatus = 0;
    m_subtoolbarStatus = 0;
    const BarSizes sizes{g_nToolbarWidth, g_nToolbarHeight, g_nColorbarWidth, g_nColorbarHeight};
    // The layout built follows m_isForNew: the other layouts narrow the
    // mosaic-state colour bar less and title the finish button.
    const ToolRow* tool = myView ? toolForState(myView->captureState) : nullptr;
    const int narrow = tool && tool->hidesSwatches ? int(shortStartPos + (m_altLayout == 0 ? 40 : 80)) : 0;

    QRectF region = captureWindowRect();
    if (switches::enableToolbarDrag && m_isToolbarMoved) {
        // A dragged toolbar stays; the colour bar goes by the same rules from
        // the toolbar's origin, as if the region were a line along it.
        const QRectF frame = viewFrame(toolGroundView);
        region = QRectF(frame.x() + g_nToolbarWidth + 3, frame.y(), 0, 0);
    }
    const BarPlacement placed = placeBars(region, rectScreen.height(), sizes, withColorbar, narrow);
    if (!(switches::enableToolbarDrag && m_isToolbarMoved)) {
        setViewFrame(toolGroundView, placed.toolbar);
        m_toolbarRect = placed.toolbar;
    }

    if (withColorbar) {
        logoBtn->setToolTip(kHostName);
        QRectF bar = placed.colorbar;
        if (switches::enableToolbarDrag && m_isSubToolbarMoved)
            bar.moveTo(viewFrame(colorGroundView).topLeft());
        setViewFrame(colorGroundView, bar);
        m_colorbarRect = bar;
        setColorbarShow(true);
    }

    // The buttons that have a default tooltip; the host's buttons get none
    // here.
    for (const ToolRow& row : toolRows()) {
        if (!row.button || !row.chinese)
            continue;
        if (SpecialNSButton* button = this->*row.button)
            button->setToolTip(m_dicTooltips.value(QString::fromLatin1(row.key)));
    }
    if (m_altLayout != 0 && okButton)
        okButton->setDrawTitle(m_dicTooltips.value(QStringLiteral("finish_text")));
    if (textSizeShow)
        textSizeShow->setToolTip(kHostName);

    setToolbarShow(true);
    toolGroundView->update();
    setToolSizeShow(captureWindowRect());
}

} // namespace zc
