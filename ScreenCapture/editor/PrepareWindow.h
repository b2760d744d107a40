#pragma once
// The small preparation panel shown before an interactive capture when the
// capture mode asks for it: a title band, two hint lines, a start button and
// a close button. One per process; after start or cancel it is only hidden.
// Frames inside the panel are points with the origin at its bottom left.
#include "platform/Painting.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <memory>

class QLabel;

namespace zc {

class NSColorButton;
class SpecialNSButton;

// The panel's size in points.
constexpr qreal kPrepareWidth = 280;
constexpr qreal kPrepareHeight = 185;

// The panel's background: the title band, its separator and the frame.
class PrepareView : public QWidget {
    Q_OBJECT
public:
    PrepareView(const QRectF& frame, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BezierPath drawCommentPath; // made once, emptied before each figure
};

class PrepareWindow : public QWidget {
    Q_OBJECT
public:
    // The panel, made once (and made key and brought to the front then).
    static PrepareWindow* shareInstance();
    // A fresh panel, made as the first shareInstance() makes it; for tests.
    static std::unique_ptr<PrepareWindow> create();
    // The panel shareInstance() hands out in place of the program's own
    // (nullptr: the program's again); for tests.
    static void setSharedInstance(PrepareWindow* panel);

    bool canBecomeKeyWindow() const { return true; }
    // Shows the panel centred on the main screen, in front, without taking
    // the keyboard; the title line shows the window-title text.
    void showPrepare();
    // Start: hidden at once, the capture 0.1 s later.
    void onOK();
    void doCapture();
    // Off the screens: hidden, or kept mapped out of sight while it holds
    // the keyboard for the capture window that follows.
    bool isOrderedOut() const;
    // Close button and Escape: hidden, then the cancel result.
    void onCancel();
    // Centred on the main screen.
    void center();

    // The panel's frame in global bottom-left points.
    QRectF frame() const;

    // Desktop events, in panel coordinates.
    void mouseDown(const QPointF& locationInWindow);
    void mouseDragged(const QPointF& locationInWindow);
    void keyUp(int keyCode);

    PrepareView* myView = nullptr;
    NSColorButton* okButton = nullptr;      // start
    SpecialNSButton* cancelButton = nullptr; // close
    QWidget* backgroundView = nullptr; // declared, never set
    QLabel* infoShow = nullptr;        // first hint line
    QLabel* titleShow = nullptr;
    QPointF startLocation;
    QPointF currentLocation;
    QRectF rectScreen; // the main screen's frame when the panel was made

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PrepareWindow(const QRectF& contentRect);
    void initButtons();
    void makeKeyAndOrderFront();
    void orderFront();
    void orderOutKeepingKeyboard();
    bool m_keepsKeyboardOffScreen = false;
    // A press anywhere on the panel makes it key, as a click on a window does.
    void takeKeyOnClick();
    QPointF locationInWindow(const QMouseEvent& event) const;
};

} // namespace zc
