#pragma once
// The text box in which text shapes are typed: the platform text editor
// that also knows the canvas it belongs to.
#include <QPointer>
#include <QTextEdit>

namespace zc {

class NSMyTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit NSMyTextView(QWidget* parent = nullptr);
    void setDrawView(QWidget* view) { myView = view; }

    QPointer<QWidget> myView;
};

} // namespace zc
