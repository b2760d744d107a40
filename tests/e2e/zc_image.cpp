// Image files for the end-to-end tests: "zc_image <in> <out>" reads a JPEG
// or PNG (or an X window dump, the screen file Xvfb keeps with -fbdir) and
// writes it as PNG (out ending in .png) or as raw pixels: "W H\n" followed
// by W x H x 3 bytes of RGB, rows from the top.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>

#include <cstdio>

namespace {

// An X window dump of a 24-bit TrueColor screen in ZPixmap format.
QImage readXwd(const QByteArray& data)
{
    if (data.size() < 100)
        return QImage();
    const auto field = [&](int i) { return qFromBigEndian<quint32>(data.constData() + 4 * i); };
    const quint32 headerSize = field(0), width = field(4), height = field(5);
    const quint32 byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
    const quint32 colours = field(19);
    const qsizetype start = qsizetype(headerSize) + qsizetype(colours) * 12;
    if (bitsPerPixel != 32 || start + qsizetype(bytesPerLine) * height > data.size())
        return QImage();
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const uchar* row = reinterpret_cast<const uchar*>(data.constData()) + start + qsizetype(bytesPerLine) * y;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x) {
            const quint32 v = byteOrder == 0 ? qFromLittleEndian<quint32>(row + 4 * x)
                                             : qFromBigEndian<quint32>(row + 4 * x);
            out[x] = 0xff000000u | (v & 0xffffffu);
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        fprintf(stderr, "usage: zc_image <in> <out.png|out.rgb>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray data = in.readAll();
    QImage image = QImage::fromData(data);
    if (image.isNull())
        image = readXwd(data);
    if (image.isNull()) {
        fprintf(stderr, "unreadable image\n");
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (out.endsWith(QLatin1String(".png")))
        return image.save(out) ? 0 : 1;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QByteArray::number(rgb.width()) + ' ' + QByteArray::number(rgb.height()) + '\n');
    for (int y = 0; y < rgb.height(); ++y)
        file.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    return 0;
}
