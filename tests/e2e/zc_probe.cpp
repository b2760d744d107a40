// Prints what the X11 platform layer sees, as JSON: the screens, the pointer,
// the window list and, with "--grab x,y,w,h" (global top-left points), the
// size, scale and centre pixel of a screenshot of that rectangle; with
// "--image file x,y ..." the size of an image file and its pixels there.
// "--watch-clicks x,y,w,h" shows an ordinary window there (framed by the
// window manager where one runs), prints "ready <id>", then a line
// "other-click" for every left press the platform reports as another
// application's; "--open-privacy-settings" opens the desktop's privacy
// settings.
#include "platform/X11Platform.h"

#include <QApplication>
#include <QWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>

using namespace zc;

static QJsonArray rectJson(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    X11Platform x11;
    x11.install();
    Platform& p = platform();
    const QStringList args = app.arguments();

    const int wc = args.indexOf(QStringLiteral("--watch-clicks"));
    if (wc >= 0 && wc + 1 < args.size()) {
        const QStringList f = args[wc + 1].split(u',');
        static QWidget window;
        window.setWindowTitle(QStringLiteral("ours"));
        window.setGeometry(f.value(0).toInt(), f.value(1).toInt(), f.value(2).toInt(), f.value(3).toInt());
        window.show();
        p.focus->onGlobalLeftMouseDown([] {
            printf("other-click\n");
            fflush(stdout);
        });
        QTimer::singleShot(300, [] {
            printf("ready %llu\n", static_cast<unsigned long long>(window.winId()));
            fflush(stdout);
        });
        return app.exec();
    }
    if (args.contains(QStringLiteral("--open-privacy-settings"))) {
        p.workspace->openScreenRecordingSettings();
        return 0;
    }

    QJsonObject out;
    QJsonArray screens;
    for (const ScreenInfo& s : p.screens->screens())
        screens.append(QJsonObject{{"frame", rectJson(s.frame)}, {"scale", s.backingScale}});
    out["screens"] = screens;
    const QPointF m = p.screens->mouseLocation();
    out["mouse"] = QJsonArray{m.x(), m.y()};
    QJsonArray windows;
    for (const WindowInfo& w : p.windowList->onScreenWindows())
        windows.append(QJsonObject{{"id", qint64(w.windowNumber)}, {"layer", w.layer}, {"bounds", rectJson(w.bounds)},
                                   {"name", w.hasName ? QJsonValue(w.name) : QJsonValue()},
                                   {"sharing", w.sharingState}, {"pid", w.ownerPid}, {"owner", w.ownerName}});
    out["windows"] = windows;
    const int g = args.indexOf(QStringLiteral("--grab"));
    if (g >= 0 && g + 1 < args.size()) {
        const QStringList f = args[g + 1].split(u',');
        const QImage img = p.screenshooter->capture(QRectF(f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble()));
        const QColor c = img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
        out["grab"] = QJsonObject{{"width", img.width()}, {"height", img.height()}, {"scale", img.devicePixelRatio()},
                                  {"centre", c.name()}, {"topLeft", img.isNull() ? QString() : img.pixelColor(0, 0).name()}};
    }
    const int im = args.indexOf(QStringLiteral("--image"));
    if (im >= 0 && im + 1 < args.size()) {
        const QImage img(args[im + 1]);
        QJsonArray pixels;
        for (const QString& xy : args.mid(im + 2)) {
            const QStringList f = xy.split(u',');
            const QColor c = img.pixelColor(f.value(0).toInt(), f.value(1).toInt());
            pixels.append(QJsonArray{c.red(), c.green(), c.blue()});
        }
        out["image"] = QJsonObject{{"width", img.width()}, {"height", img.height()}, {"pixels", pixels}};
    }
    printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}
