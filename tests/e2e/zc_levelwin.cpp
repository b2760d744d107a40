// Shows one status-level window the way the capture window is shown: on a
// frame given in global bottom-left coordinates, raised and activated.
// Prints "ready <window id>", then "key <virtual key code> <modifier flags>"
// for every key it receives.
//   zc_levelwin X,Y,W,H #rrggbb
#include "platform/KeyCodes.h"
#include "platform/WindowLevel.h"
#include "platform/X11Platform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class LevelWindow : public QWidget {
protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        printf("key %d %u\n", zc::virtualKeyCode(*e), zc::modifierFlags(*e));
        fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    zc::X11Platform x11;
    x11.install();
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QStringList f = args[1].split(u',');
    if (f.size() != 4)
        return 2;

    LevelWindow w;
    w.setAutoFillBackground(true);
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, QColor(args[2]));
    w.setPalette(pal);
    zc::applyStatusWindowLevel(&w);
    zc::setWindowFrame(&w, QRectF(f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble()));
    w.show();
    zc::activate(&w);
    QTimer::singleShot(200, [&] {
        printf("ready %llu\n", static_cast<unsigned long long>(w.winId()));
        fflush(stdout);
    });
    return app.exec();
}
