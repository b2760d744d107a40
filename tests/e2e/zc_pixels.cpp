// Pixels for the end-to-end tests as binary PPM files: "--root out.ppm" the
// whole X screen as it is shown (windows included), "--image in out.ppm" an
// image file decoded.
#include <QCoreApplication>
#include <QImage>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool writePpm(const QImage& source, const char* path)
{
    // P6 wants three bytes per pixel in the order red, green, blue. RGB888 stores them just so,
    // and each row can be written as it lies in memory.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", image.width(), image.height());
    // One row at a time, because QImage pads its rows to a multiple of four bytes: a row 5 pixels
    // wide holds 15 bytes in 16, and writing the block whole would shift what follows.
    for (int y = 0; y < image.height(); ++y)
        std::fwrite(image.constScanLine(y), 3, size_t(image.width()), f);
    // Closing flushes the buffer, so a full disk may show up here first.
    return std::fclose(f) == 0;
}

static QImage grabRoot()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return QImage();
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int w = screen->width_in_pixels, h = screen->height_in_pixels;
    QImage image(w, h, QImage::Format_RGB32);
    // In bands, so that no reply exceeds the request size limit.
    for (int y = 0; y < h; y += 64) {
        // The last band takes what is left: a height of 1080 gives 16 bands of 64 rows and one of
        // 56.
        const int rows = std::min(64, h - y);
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, int16_t(y), uint16_t(w), uint16_t(rows), ~0u),
            nullptr);
        // The copy below reads four bytes per pixel, so a shorter reply counts as a failure.
        // free() accepts null, which lets both cases share the clean-up.
        if (!r || xcb_get_image_data_length(r) < w * rows * 4) {
            std::free(r);
            xcb_disconnect(c);
            return QImage();
        }
        const uint8_t* data = xcb_get_image_data(r);
        for (int k = 0; k < rows; ++k)
            std::memcpy(image.scanLine(y + k), data + size_t(k) * w * 4, size_t(w) * 4);
        std::free(r);
    }
    xcb_disconnect(c);
    return image;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--root") == 0)
        return writePpm(grabRoot(), argv[2]) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "--image") == 0) {
        const QImage image(QString::fromLocal8Bit(argv[2]));
        return !image.isNull() && writePpm(image, argv[3]) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: zc_pixels --root out.ppm | --image in out.ppm\n");
    return 2;
}
