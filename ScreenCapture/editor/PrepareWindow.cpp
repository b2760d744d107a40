#include "editor/PrepareWindow.h"

#include "canvas/EditorConstants.h"
#include "editor/CaptureWindow.h"
#include "editor/controls/NSColorButton.h"
#include "editor/controls/SpecialNSButton.h"
#include "platform/Geometry.h"
#include "platform/KeyCodes.h"
#include "platform/MainThread.h"
#include "platform/NamedImages.h"
#include "platform/Platform.h"
#include "platform/ViewFrames.h"
#include "platform/WindowLevel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <atomic>
#include <cmath>

namespace zc {

namespace {

constexpr qreal W = kPrepareWidth;
constexpr qreal H = kPrepareHeight;

QColor rgb(int r, int g, int b, int alpha255 = 255) { return QColor(r, g, b, alpha255); }

const QColor kBackground = rgb(208, 235, 255, 220);
const QColor kTitleBand = rgb(44, 112, 183, 185);
const QColor kLines = rgb(47, 71, 82, 230);
const QColor kStartColour = rgb(47, 71, 82, 20);
const QColor kHintText = rgb(33, 33, 33);

QFont arial(int points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(points);
    return font;
}

// The frame of the main screen (the screen at the global origin); all
// zeros when there is none.
QRectF mainScreenFrame()
{
    if (!platform().screens)
        return QRectF();
    const QList<ScreenInfo> screens = platform().screens->screens();
    return screens.isEmpty() ? QRectF() : screens.first().frame;
}

// A text line without bezel or background that cannot be edited or selected.
QLabel* textLine(QWidget* parent, const QRectF& frame, const QString& text, const QFont& font, const QColor& colour)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    label->setAutoFillBackground(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text sits two points in from the left, as in a plain text field.
    label->setIndent(2);
    // Presses and drags on the text move the panel.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setViewFrame(label, frame);
    return label;
}

} // namespace

// --- Background ----------------------------------------------------------------

PrepareView::PrepareView(const QRectF& frame, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setViewFrame(this, frame);
}

void PrepareView::paintEvent(QPaintEvent*)
{
    GraphicsContext g(this, height());
    drawCommentPath.removeAllPoints();
    drawCommentPath.appendBezierPathWithRect(QRectF(0, H - 30, W, 30));
    g.setColor(kTitleBand);
    g.fill(drawCommentPath);

    drawCommentPath.removeAllPoints();
    drawCommentPath.moveToPoint(QPointF(0, 155));
    drawCommentPath.lineToPoint(QPointF(280, 155));
    drawCommentPath.setLineWidth(0.9);
    g.setColor(kLines);
    g.stroke(drawCommentPath);

    drawCommentPath.removeAllPoints();
    drawCommentPath.appendBezierPathWithRect(QRectF(0, 0, W, H));
    g.stroke(drawCommentPath);
}

// --- The panel -----------------------------------------------------------------

namespace {
std::atomic<PrepareWindow*> g_sharedPanelOverride{nullptr};
} // namespace

PrepareWindow* PrepareWindow::shareInstance()
{
    if (PrepareWindow* panel = g_sharedPanelOverride)
        return panel;
    static MainThreadOnce once;
    static PrepareWindow* instance = nullptr;
    once.call([] {
        instance = new PrepareWindow(QRectF(0, 0, W, H));
        instance->makeKeyAndOrderFront();
    });
    return instance;
}

std::unique_ptr<PrepareWindow> PrepareWindow::create()
{
    std::unique_ptr<PrepareWindow> panel(new PrepareWindow(QRectF(0, 0, W, H)));
    panel->makeKeyAndOrderFront();
    return panel;
}

void PrepareWindow::setSharedInstance(PrepareWindow* panel) { g_sharedPanelOverride = panel; }

PrepareWindow::PrepareWindow(const QRectF& contentRect)
    : QWidget(nullptr, Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_QuitOnClose, false);
    rectScreen = mainScreenFrame();
    setWindowFrame(this, QRectF(rectScreen.topLeft(), contentRect.size()));
    setFixedSize(contentRect.size().toSize());
    // The status level must be in place before the panel is first shown.
    applyStatusWindowLevel(this);
    setFocusPolicy(Qt::StrongFocus);

    myView = new PrepareView(QRectF(QPointF(0, 0), contentRect.size()), this);
    setMouseTracking(true);
    initButtons();
    center();
}

void PrepareWindow::initButtons()
{
    const qreal scale = devicePixelRatioF();
    cancelButton = new SpecialNSButton(QRectF(W - 27, H - 25, 20, 20), this);
    cancelButton->setObjectName(QStringLiteral("close"));
    cancelButton->setForImage(imageNamed(QStringLiteral("close"), scale), QRectF(0, 0, 20, 20), QRectF(0, 0, 20, 20));
    cancelButton->setForeHoverImage(imageNamed(QStringLiteral("close_h"), scale));
    cancelButton->setBordered(false);
    connect(cancelButton, &QAbstractButton::clicked, this, &PrepareWindow::onCancel);
    cancelButton->installEventFilter(this);

    okButton = new NSColorButton(QRectF(95, 45, 90, 40), this);
    okButton->setObjectName(QStringLiteral("start"));
    okButton->setText(g_strPrepareStart);
    okButton->setFont(arial(13));
    okButton->setBkColor(kStartColour);
    connect(okButton, &QAbstractButton::clicked, this, &PrepareWindow::onOK);
    okButton->installEventFilter(this);

    titleShow = textLine(this, QRectF(15, H - 30, W - 30, 25), g_strPrepareTitle, arial(13), Qt::white);
    titleShow->setObjectName(QStringLiteral("title"));
    infoShow = textLine(this, QRectF(31, 115, W - 30, 20), g_strPrepareHint1, arial(12), kHintText);
    infoShow->setObjectName(QStringLiteral("hint1"));
    QLabel* hint2 = textLine(this, QRectF(31, 100, W - 30, 20), g_strPrepareHint2, arial(12), kHintText);
    hint2->setObjectName(QStringLiteral("hint2"));
    // All of them above the background.
    myView->lower();
}

QRectF PrepareWindow::frame() const { return windowFrame(this); }

void PrepareWindow::center()
{
    const QRectF screen = mainScreenFrame();
    const QSizeF size = frame().size();
    const QPointF origin(screen.x() + std::floor((screen.width() - size.width()) / 2),
                         screen.y() + std::floor((screen.height() - size.height()) / 2));
    setWindowFrame(this, QRectF(origin, size));
}

void PrepareWindow::makeKeyAndOrderFront()
{
    show();
    activate(this);
}

void PrepareWindow::orderFront()
{
    show();
    raise();
}

void PrepareWindow::showPrepare()
{
    const QString title = CaptureWindow::shareInstance()->preWindowTitleString();
    if (!title.isEmpty())
        titleShow->setText(title);
    cancelButton->setIsHover(false);
    m_keepsKeyboardOffScreen = false;
    center();
    orderFront();
}

void PrepareWindow::onOK()
{
    orderOutKeepingKeyboard();
    QTimer::singleShot(100, this, &PrepareWindow::doCapture);
}

void PrepareWindow::orderOutKeepingKeyboard()
{
    if (!isActiveWindow()) {
        hide();
        return;
    }
    // Unmapped, the panel would hand the keyboard to nobody, and a window
    // manager gives it to another application's window: the capture would
    // read that as losing the focus and cancel. So the panel leaves the
    // screens but keeps the keyboard until the capture window takes it.
    QRectF away = frame();
    qreal left = 0;
    if (platform().screens)
        for (const ScreenInfo& s : platform().screens->screens())
            left = qMin(left, s.frame.x());
    away.moveLeft(left - away.width() - 1000);
    setWindowFrame(this, away);
    m_keepsKeyboardOffScreen = true;
}

bool PrepareWindow::isOrderedOut() const { return !isVisible() || m_keepsKeyboardOffScreen; }

void PrepareWindow::doCapture()
{
    CaptureWindow::shareInstance()->doCapture();
    // The capture window has the keyboard now, when it shows at all.
    if (m_keepsKeyboardOffScreen) {
        m_keepsKeyboardOffScreen = false;
        hide();
    }
}

void PrepareWindow::onCancel()
{
    m_keepsKeyboardOffScreen = false;
    hide();
    CaptureWindow::shareInstance()->NoticeCaptureResult(kResultCancelled);
}

// --- Events --------------------------------------------------------------------

void PrepareWindow::paintEvent(QPaintEvent*)
{
    // No compositor blends the panel with what lies beneath it, so the
    // translucent colour is laid over white.
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(rect(), kBackground);
}

QPointF PrepareWindow::locationInWindow(const QMouseEvent& event) const
{
    return flipPoint(event.position(), height());
}

void PrepareWindow::mouseDown(const QPointF& location)
{
    startLocation = location;
}

void PrepareWindow::mouseDragged(const QPointF& location)
{
    currentLocation = location;
    const QPointF offset = currentLocation - startLocation;
    const QRectF f = frame();
    QPointF origin = QPointF(f.x(), f.y()) + offset;
    if (origin.x() < 0)
        origin.setX(0);
    if (origin.y() < 0)
        origin.setY(0);
    if (origin.x() + f.width() > rectScreen.width())
        origin.setX(rectScreen.width() - f.width());
    if (origin.y() + f.height() > rectScreen.height())
        origin.setY(rectScreen.height() - f.height());
    setWindowFrame(this, QRectF(origin, f.size()));
    update();
}

void PrepareWindow::keyUp(int keyCode)
{
    if (keyCode == VirtualKey::Escape && !m_keepsKeyboardOffScreen)
        onCancel();
}

void PrepareWindow::takeKeyOnClick()
{
    if (!isActiveWindow())
        activate(this);
}

void PrepareWindow::mousePressEvent(QMouseEvent* event)
{
    takeKeyOnClick();
    if (event->button() == Qt::LeftButton)
        mouseDown(locationInWindow(*event));
    event->accept();
}

void PrepareWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        mouseDragged(locationInWindow(*event));
    event->accept();
}

bool PrepareWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A press on a button acts at once and makes the panel key as well.
    if (event->type() == QEvent::MouseButtonPress)
        takeKeyOnClick();
    return QWidget::eventFilter(watched, event);
}

void PrepareWindow::keyPressEvent(QKeyEvent* event)
{
    // Presses are not handled: the standard handling only.
    QWidget::keyPressEvent(event);
}

void PrepareWindow::keyReleaseEvent(QKeyEvent* event)
{
    // A held key repeats its press, not its release.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    if (virtualKeyCode(*event) == VirtualKey::Escape) {
        event->accept();
        keyUp(VirtualKey::Escape);
        return;
    }
    // Any other key goes to the standard key-down handling with its release.
    QWidget::keyPressEvent(event);
}

} // namespace zc
