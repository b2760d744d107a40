// Measures text for the end-to-end tests: "--text T --px N" prints the ink
// bounds of T set in Arial at N pixels; "--ink x,y,w,h" grabs that screen
// rectangle (global top-left points) and prints the bounds of its dark
// pixels. Both as JSON, [x, y, width, height]. "--draw T --px N" draws T
// in white on black in Arial at N pixels and prints its ink, the pixels
// brighter than half, as rows of "0" and "1" from its top-left ink pixel.
#include "platform/X11Platform.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QStaticText>
#include <cstdio>

using namespace zc;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QJsonObject out;

    const int t = args.indexOf(QStringLiteral("--text"));
    const int px = args.indexOf(QStringLiteral("--px"));
    if (t >= 0 && t + 1 < args.size()) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(px >= 0 && px + 1 < args.size() ? args[px + 1].toInt() : 13);
        const QRectF r = QFontMetricsF(font).tightBoundingRect(args[t + 1]);
        out["text"] = QJsonArray{r.x(), r.y(), r.width(), r.height()};
    }

    const int d = args.indexOf(QStringLiteral("--draw"));
    if (d >= 0 && d + 1 < args.size()) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(px >= 0 && px + 1 < args.size() ? args[px + 1].toInt() : 12);
        QImage canvas(400, 60, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        {
            QPainter p(&canvas);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawStaticText(QPointF(10, 10), QStaticText(args[d + 1]));
        }
        QRect ink;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (qGray(canvas.pixel(x, y)) > 128)
                    ink |= QRect(x, y, 1, 1);
        QJsonArray rows;
        for (int y = ink.top(); y <= ink.bottom(); ++y) {
            QString row;
            for (int x = ink.left(); x <= ink.right(); ++x)
                row += qGray(canvas.pixel(x, y)) > 128 ? u'1' : u'0';
            rows.append(row);
        }
        out["draw"] = rows;
    }

    const int g = args.indexOf(QStringLiteral("--ink"));
    if (g >= 0 && g + 1 < args.size()) {
        X11Platform x11;
        x11.install();
        const QStringList f = args[g + 1].split(u',');
        const QImage img = platform().screenshooter->capture(
            QRectF(f.value(0).toDouble(), f.value(1).toDouble(), f.value(2).toDouble(), f.value(3).toDouble()));
        int left = img.width(), top = img.height(), right = -1, bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
        out["ink"] = right < 0 ? QJsonArray{0, 0, 0, 0} : QJsonArray{left, top, right - left + 1, bottom - top + 1};
    }
    printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}
