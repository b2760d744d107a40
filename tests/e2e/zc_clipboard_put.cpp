// Puts a JPEG file on the clipboard through the program's X11 clipboard and
// exits at once, as ZaveloCapture does after a capture. Prints "served <pid>"
// (the serving child) or "failed".
//   zc_clipboard_put [--prepared] FILE.jpg   --prepared: start the child first
//   zc_clipboard_put --prepare-only         start a child, then exit without data
//   zc_clipboard_put --make WIDTH HEIGHT FILE.jpg   writes a test picture
//   zc_clipboard_put --make-capture WIDTH HEIGHT FILE.jpg   the same picture
//       as a capture encodes it (full colour resolution, parallel strips)
#include "platform/JpegEncoder.h"
#include "platform/X11Clipboard.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], zc::ServeClipboardArgument) == 0)
        return zc::serveClipboardMain();

    const bool asCapture = argc == 5 && std::strcmp(argv[1], "--make-capture") == 0;
    if (argc == 5 && (asCapture || std::strcmp(argv[1], "--make") == 0)) {
        // Gradients with noise: a JPEG that does not shrink to nothing.
        const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
        QImage image(w, h, QImage::Format_RGB32);
        QRandomGenerator rng(42);
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = qRgb((x * 255) / std::max(1, w - 1), (y * 255) / std::max(1, h - 1), int(rng.bounded(256)));
        }
        if (!asCapture)
            return image.save(QString::fromLocal8Bit(argv[4]), "JPEG", 100) ? 0 : 1;
        QFile file(QString::fromLocal8Bit(argv[4]));
        const QByteArray jpeg = zc::encodeJpeg(image, 100);
        return !jpeg.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size() ? 0 : 1;
    }

    zc::X11Clipboard clipboard;
    if (argc == 2 && std::strcmp(argv[1], "--prepare-only") == 0) {
        clipboard.prepare();
        printf("prepared\n");
        return 0;
    }
    const bool prepared = argc == 3 && std::strcmp(argv[1], "--prepared") == 0;
    if (argc != 2 && !prepared) {
        fprintf(stderr, "usage: zc_clipboard_put [--prepared] FILE.jpg | --prepare-only | --make[-capture] W H FILE.jpg\n");
        return 2;
    }
    if (prepared)
        clipboard.prepare();
    QFile file(QString::fromLocal8Bit(argv[argc - 1]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    clipboard.clearContents();
    if (!clipboard.writeImage(file.readAll())) {
        printf("failed\n");
        return 1;
    }
    printf("served %lld\n", static_cast<long long>(clipboard.servingPid()));
    return 0;
}
