/*
 * Holds the interface objects that hang off the delegate and the module that opens capture windows
 * of its own. The delegate's getters reach them through interfaceObjects, which makes the holder
 * on first use; the popover, menu and status item are then made when first asked for. A click on
 * the view controller's button goes through its capture method to the shared module, which
 * replaces its previous window with a new one.
 */
#include "shell/MainInterface.h"

#include "editor/CaptureWindow.h"
#include "platform/NamedImages.h"
#include "platform/Platform.h"
#include "platform/ViewFrames.h"
#include "platform/WindowLevel.h"
#include "shell/AppDelegate.h"

#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>

#include <mutex>

namespace zc {

// --- Popover -------------------------------------------------------------------

Popover::Popover()
    : m_content(new QWidget(nullptr))
{
    // Closing this window must not count as closing the application's last window, which would
    // make Qt quit.
    m_content->setAttribute(Qt::WA_QuitOnClose, false);
    m_content->resize(200, 120);
    applyBehavior();
}

// The content has no parent and QPointer does not own it, so it is deleted here; the pointer is
// null if something else deleted it first.
Popover::~Popover() { delete m_content.data(); }

void Popover::setBehavior(int behavior)
{
    m_behavior = behavior;
    applyBehavior();
}

void Popover::applyBehavior()
{
    // setWindowFlags hides a visible widget, so the state is noted first and the content shown
    // again afterwards.
    const bool wasShown = isShown();
    // A popup window is closed by Qt on any press outside it in this
    // application; an application-defined one stays until it is closed.
    const Qt::WindowFlags flags = m_behavior == ApplicationDefined
        ? Qt::Tool | Qt::FramelessWindowHint
        : Qt::Popup | Qt::FramelessWindowHint;
    m_content->setWindowFlags(flags);
    if (wasShown)
        m_content->show();
}

void Popover::showRelativeToRect(const QRect& rect, QWidget* view)
{
    // Without a view the rectangle is taken as screen coordinates. QRect's bottom is its last row
    // inside: (10, 20, 30, 40) gives the point (10, 59).
    const QPoint at = view ? view->mapToGlobal(rect.bottomLeft()) : rect.bottomLeft();
    m_content->move(at);
    m_content->show();
}

bool Popover::isShown() const { return m_content && m_content->isVisible(); }

void Popover::close()
{
    if (m_content)
        m_content->hide();
}

// --- Status item ---------------------------------------------------------------

StatusItem::StatusItem(qreal length)
    : m_length(length)
{
}

StatusItem::~StatusItem() { delete m_tray; }

void StatusItem::setImage(const QImage& image)
{
    // Kept before the tray is looked for, so image() answers on a desktop without one; a later
    // call looks for the tray again.
    m_image = image;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!m_tray)
        m_tray = new QSystemTrayIcon;
    m_tray->setIcon(QIcon(QPixmap::fromImage(image)));
    m_tray->show();
}

bool StatusItem::isShown() const { return m_tray && m_tray->isVisible(); }

// --- View controller -----------------------------------------------------------

ViewController::ViewController() = default;
ViewController::~ViewController() = default;

QWidget* ViewController::view()
{
    if (!m_view) {
        // m_view must be set before viewDidLoad runs, since that method places the button in it.
        m_view = std::make_unique<QWidget>();
        m_view->setAttribute(Qt::WA_QuitOnClose, false);
        m_view->resize(480, 270);
        viewDidLoad();
    }
    return m_view.get();
}

void ViewController::viewDidLoad()
{
    QWidget* v = m_view.get();
    m_button = new QPushButton(QStringLiteral("截屏"), v);
    // Centres the button: in the 480 x 270 view it lands at (240 - 30, 135 - 20), that is (210,
    // 115). The view is its parent and deletes it.
    setViewFrame(m_button, QRectF(v->width() / 2.0 - 30, v->height() / 2.0 - 20, 60, 40));
    connect(m_button, &QPushButton::clicked, this, [this] { capture(m_button); });
}

void ViewController::capture(QObject* sender)
{
    QKScreenCaptureModule::shareInstance()->capture(sender);
}

// --- Capture module ------------------------------------------------------------

void QKScreenCaptureModule::WindowDeleter::operator()(CaptureWindow* w) const { delete w; }

QKScreenCaptureModule* QKScreenCaptureModule::shareInstance()
{
    // Made once even when threads race for it, and not deleted, so its last window stays until the
    // next capture replaces it.
    static std::once_flag once;
    static QKScreenCaptureModule* instance = nullptr;
    std::call_once(once, [] { instance = new QKScreenCaptureModule; });
    return instance;
}

void QKScreenCaptureModule::capture(QObject* /*sender*/)
{
    sysLog(QStringLiteral("capture enter."));
    // Made as the program's own window is: borderless at (100, 100, 600, 600).
    m_window.reset(CaptureWindow::create().release());
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    m_window->show();
    activate(m_window.get());
    sysLog(QStringLiteral("capture leave."));
}

// --- The delegate's properties -------------------------------------------------

AppDelegate::~AppDelegate() = default;

MainInterfaceObjects& AppDelegate::interfaceObjects()
{
    if (!m_interface)
        m_interface = std::make_unique<MainInterfaceObjects>();
    return *m_interface;
}

AppDelegate* AppDelegate::APP() { return g_appDelegate; }

// A plain setter: the new object is kept and the one before released.
template <class T>
static void keep(std::unique_ptr<T>& field, T* object)
{
    // The holder takes ownership, and null just releases the old object. Without the test, setting
    // the object already held would delete it and keep a dangling pointer.
    if (field.get() != object)
        field.reset(object);
}

// May be null: unlike the three getters below, this one makes nothing.
ViewController* AppDelegate::userViewController() { return interfaceObjects().userViewController.get(); }
void AppDelegate::setUserViewController(ViewController* c) { keep(interfaceObjects().userViewController, c); }

Popover* AppDelegate::popover()
{
    // After setPopover(nullptr) the next request makes a fresh one, again transient.
    if (!interfaceObjects().popover) {
        interfaceObjects().popover = std::make_unique<Popover>();
        interfaceObjects().popover->setBehavior(Popover::Transient);
    }
    return interfaceObjects().popover.get();
}
void AppDelegate::setPopover(Popover* p) { keep(interfaceObjects().popover, p); }

QMenu* AppDelegate::mainMenu()
{
    if (!interfaceObjects().mainMenu)
        interfaceObjects().mainMenu = std::make_unique<QMenu>(QStringLiteral("xxxx"));
    return interfaceObjects().mainMenu.get();
}
void AppDelegate::setMainMenu(QMenu* m) { keep(interfaceObjects().mainMenu, m); }

StatusItem* AppDelegate::statusItem()
{
    // Setting the image is what creates the tray icon, where the desktop has a tray; elsewhere the
    // item exists but is not shown.
    if (!interfaceObjects().statusItem) {
        interfaceObjects().statusItem = std::make_unique<StatusItem>(NSVariableStatusItemLength);
        interfaceObjects().statusItem->setImage(imageNamed(QStringLiteral("logo16")));
        interfaceObjects().statusItem->setHighlightMode(true);
    }
    return interfaceObjects().statusItem.get();
}
void AppDelegate::setStatusItem(StatusItem* s) { keep(interfaceObjects().statusItem, s); }

} // namespace zc
