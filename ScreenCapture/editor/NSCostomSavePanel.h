#pragma once
// The save panel of the save action: Qt's own file dialog on every desktop
// (never the desktop's native one, so that it looks and behaves the same
// everywhere and tests can drive it), placed on the captured screen.
#include <QFileDialog>
#include <QRectF>

#include <functional>

class QLabel;

namespace zc {

class NSCostomSavePanel : public QFileDialog {
    Q_OBJECT
public:
    explicit NSCostomSavePanel(QWidget* parent = nullptr);

    // The captured screen's frame, global bottom-left coordinates.
    void setScreenRect(const QRectF& rect);
    // Centres the panel horizontally on that screen with its top edge 30
    // points below the screen's top edge, keeping its size. Also done when
    // the panel is shown.
    void center();

    void setNameFieldStringValue(const QString& name);
    QString nameFieldStringValue() const;
    void setMessage(const QString& message);
    QString message() const;
    void setExtensionHidden(bool hidden);
    bool isExtensionHidden() const { return m_extensionHidden; }

    // The panel's frame in global bottom-left coordinates.
    QRectF frameRect() const;

    // Shows the panel without blocking. The handler runs once, when the
    // panel closes: 1 and the chosen path on confirm, 0 and "" otherwise.
    void beginWithCompletionHandler(std::function<void(int result, QString path)> handler);
    // Closes the panel without an answer: the handler does not run.
    void dismiss();

    QRectF screenRect;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_messageLabel = nullptr;
    bool m_extensionHidden = false;
    std::function<void(int, QString)> m_completion;
};

} // namespace zc
