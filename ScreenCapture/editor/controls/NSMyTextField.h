#pragma once
// A one-line text field that ignores drags. Nothing in this build makes one.
#include <QLineEdit>

namespace zc {

class NSMyTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit NSMyTextField(QWidget* parent = nullptr);
    void mouseDragged(QMouseEvent* event);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace zc
