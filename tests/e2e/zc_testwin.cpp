// Sample windows of known position, size, colour and title for end-to-end
// tests and the demo run. Each argument is "x,y,w,h,#rrggbb,title" (the
// colour "noise": random pixels, which no JPEG makes small); with
// "--frameless" before it, the window asks for no frame.
// Prints "ready <window ids>" on standard output once all are mapped.
#include <QApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QWidget*> windows;
    bool frameless = false;
    for (const QString& arg : app.arguments().mid(1)) {
        if (arg == QLatin1String("--frameless")) {
            frameless = true;
            continue;
        }
        const QStringList f = arg.split(u',');
        if (f.size() < 6)
            continue;
        auto* w = new QWidget(nullptr, frameless ? Qt::FramelessWindowHint : Qt::Window);
        w->setWindowTitle(f.mid(5).join(u','));
        w->setAutoFillBackground(true);
        QPalette pal = w->palette();
        if (f[4] == QLatin1String("noise")) {
            QImage noise(f[2].toInt(), f[3].toInt(), QImage::Format_RGB32);
            QRandomGenerator random(1);
            for (int y = 0; y < noise.height(); ++y) {
                auto* row = reinterpret_cast<quint32*>(noise.scanLine(y));
                for (int x = 0; x < noise.width(); ++x)
                    row[x] = 0xff000000u | random.generate();
            }
            pal.setBrush(QPalette::Window, QBrush(noise));
        } else {
            pal.setColor(QPalette::Window, QColor(f[4]));
        }
        w->setPalette(pal);
        w->setGeometry(f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt());
        w->show();
        windows << w;
    }
    QTimer::singleShot(300, [&] {
        QStringList ids;
        for (QWidget* w : windows)
            ids << QString::number(w->winId());
        printf("ready %s\n", qPrintable(ids.join(u' ')));
        fflush(stdout);
    });
    return app.exec();
}
