#pragma once
// A plain view filled with pure red. Nothing in this build makes one.
#include <QWidget>

namespace zc {

class BackgroudView : public QWidget {
    Q_OBJECT
public:
    explicit BackgroudView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zc
