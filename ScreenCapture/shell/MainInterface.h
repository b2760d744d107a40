#pragma once
// The objects an application's main interface file may wire up beyond the
// delegate: a popover, a menu, a status-bar item, and a view controller with
// a test button that opens a capture window of its own. A capture run from
// the launch argument touches none of them but the popover, which the
// left-mouse-down monitor closes when it is shown.
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include <memory>

class QPushButton;
class QSystemTrayIcon;

namespace zc {

class CaptureWindow;

// A popup beside a view. Transient behaviour: it closes when the user
// clicks outside it (in this application through Qt's popup handling, in
// another one through the delegate's monitor).
class Popover : public QObject {
    Q_OBJECT
public:
    enum Behavior { ApplicationDefined = 0, Transient = 1, Semitransient = 2 };

    Popover();
    ~Popover() override;

    void setBehavior(int behavior);
    int behavior() const { return m_behavior; }

    // The content shown inside; the popover owns it.
    QWidget* contentView() const { return m_content; }

    // Shown under the rectangle (the view's own coordinates, y down) of the view.
    void showRelativeToRect(const QRect& rect, QWidget* view);
    bool isShown() const;
    void close();

private:
    void applyBehavior();
    int m_behavior = ApplicationDefined;
    QPointer<QWidget> m_content;
};

// An item of the desktop's status bar (a system-tray icon). Made and kept
// also where the desktop has no tray; it is shown only where one exists.
class StatusItem : public QObject {
    Q_OBJECT
public:
    // Length -1 is a variable length, fitted to the image.
    explicit StatusItem(qreal length);
    ~StatusItem() override;

    qreal length() const { return m_length; }
    void setImage(const QImage& image);
    QImage image() const { return m_image; }
    void setHighlightMode(bool on) { m_highlightMode = on; }
    bool highlightMode() const { return m_highlightMode; }
    // On a tray of the desktop.
    bool isShown() const;

private:
    qreal m_length;
    QImage m_image;
    bool m_highlightMode = false;
    QSystemTrayIcon* m_tray = nullptr;
};

// The variable length of a status item.
constexpr qreal NSVariableStatusItemLength = -1;

// A view controller whose view holds a test button, "截屏", 60 x 40 in its
// middle, that opens a capture window of the module below.
class ViewController : public QObject {
    Q_OBJECT
public:
    ViewController();
    ~ViewController() override;

    // The view, made (and viewDidLoad run) on first request.
    QWidget* view();
    void viewDidLoad();
    void capture(QObject* sender);
    void setRepresentedObject(const QVariant& object) { m_representedObject = object; }
    QVariant representedObject() const { return m_representedObject; }

    QPushButton* captureButton() const { return m_button; }

private:
    std::unique_ptr<QWidget> m_view;
    QPushButton* m_button = nullptr;
    QVariant m_representedObject;
};

// Opens capture windows apart from the capture window of the requests:
// they get no request, no screen grab and report nothing.
class QKScreenCaptureModule : public QObject {
    Q_OBJECT
public:
    static QKScreenCaptureModule* shareInstance();
    // A new 600 x 600 capture window at (100, 100), made key and brought to
    // the front; the previous one is released.
    void capture(QObject* sender);

    CaptureWindow* myWindow() const { return m_window.get(); }

private:
    QKScreenCaptureModule() = default;
    struct WindowDeleter {
        void operator()(CaptureWindow* w) const;
    };
    std::unique_ptr<CaptureWindow, WindowDeleter> m_window;
};

// The delegate's main-interface properties, each made on first request
// (the view controller only set) and released with the delegate.
struct MainInterfaceObjects {
    std::unique_ptr<ViewController> userViewController;
    std::unique_ptr<Popover> popover;
    std::unique_ptr<QMenu> mainMenu;
    std::unique_ptr<StatusItem> statusItem;
};

} // namespace zc
