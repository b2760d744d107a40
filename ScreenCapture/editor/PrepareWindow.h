#pragma once
// The small preparation panel shown before an interactive capture when the
// capture mode asks for it. One per process.
#include <QWidget>

namespace zc {

class PrepareWindow : public QWidget {
    Q_OBJECT
public:
    static PrepareWindow* shareInstance();
    void showPrepare();

private:
    PrepareWindow();
};

} // namespace zc
