#include "platform/JpegEncoder.h"

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace zc {

namespace {

// 4:2:0 sampling: an MCU is 16 rows high.
constexpr int kMcuRows = 16;

struct Output {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ~Output() { free(data); }
};

// Encodes `rows` rows of `image` from `firstRow` as a complete JPEG of that
// height; false when libjpeg fails.
bool encodeRows(const QImage& image, int firstRow, int rows, int quality, int restartRows, Output* out)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    // Errors inside libjpeg end in error_exit; an image we made ourselves in
    // a known format gives none, so the default handler is kept.
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out->data, &out->size);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(rows);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX; // QImage::Format_RGB32 in memory order
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.restart_in_rows = restartRows;
    cinfo.density_unit = 1; // dots per inch
    cinfo.X_density = cinfo.Y_density = 96;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(firstRow + int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return out->size > 4;
}

// Length of the header of a JPEG up to the end of its start-of-scan
// segment, and the offset of the frame's height field; 0 when malformed.
size_t headerLength(const unsigned char* d, size_t n, size_t* heightOffset)
{
    size_t i = 2; // after SOI
    while (i + 4 <= n && d[i] == 0xFF) {
        const unsigned char marker = d[i + 1];
        const size_t len = (size_t(d[i + 2]) << 8) | d[i + 3];
        if (marker == 0xC0 && i + 7 <= n)
            *heightOffset = i + 5;
        i += 2 + len;
        if (marker == 0xDA)
            return i <= n ? i : 0;
    }
    return 0;
}

} // namespace

QByteArray encodeJpegSerial(const QImage& source, int quality, int restartRows)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    Output out;
    if (image.isNull() || !encodeRows(image, 0, image.height(), quality, restartRows, &out))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(out.data), qsizetype(out.size));
}

QByteArray encodeJpeg(const QImage& source, int quality, int strips)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return QByteArray();
    const int mcuRows = (image.height() + kMcuRows - 1) / kMcuRows;
    if (strips <= 0) {
        // A strip of fewer than a quarter megapixel isn't worth a thread.
        const long pixels = long(image.width()) * image.height();
        strips = int(std::clamp<long>(pixels / (1 << 18), 1, std::max(1u, std::thread::hardware_concurrency())));
    }
    strips = std::clamp(strips, 1, mcuRows);
    if (strips == 1)
        return encodeJpegSerial(image, quality, 0);

    // Every strip but the last has the same number of MCU rows: that is the
    // restart interval of the joined image.
    const int stripMcuRows = (mcuRows + strips - 1) / strips;
    strips = (mcuRows + stripMcuRows - 1) / stripMcuRows;
    std::vector<Output> parts(static_cast<size_t>(strips) + 0);
    std::vector<std::thread> workers;
    std::vector<char> ok(size_t(strips), 0);
    for (int s = 0; s < strips; ++s) {
        const int first = s * stripMcuRows * kMcuRows;
        const int rows = std::min(image.height() - first, stripMcuRows * kMcuRows);
        workers.emplace_back([&, s, first, rows] {
            ok[size_t(s)] = encodeRows(image, first, rows, quality, stripMcuRows, &parts[size_t(s)]);
        });
    }
    for (std::thread& t : workers)
        t.join();
    if (std::find(ok.begin(), ok.end(), 0) != ok.end())
        return QByteArray();

    // The first strip's header with the whole image's height, then each
    // strip's entropy-coded data, a restart marker between two strips.
    size_t heightOffset = 0;
    const size_t head = headerLength(parts[0].data, parts[0].size, &heightOffset);
    if (head == 0 || heightOffset == 0)
        return QByteArray();
    QByteArray jpeg(reinterpret_cast<const char*>(parts[0].data), qsizetype(head));
    jpeg[qsizetype(heightOffset)] = char((image.height() >> 8) & 0xFF);
    jpeg[qsizetype(heightOffset) + 1] = char(image.height() & 0xFF);
    for (int s = 0; s < strips; ++s) {
        const Output& p = parts[size_t(s)];
        size_t unused = 0;
        const size_t h = s == 0 ? head : headerLength(p.data, p.size, &unused);
        if (h == 0 || p.size < h + 2)
            return QByteArray();
        if (s > 0) {
            jpeg.append(char(0xFF));
            jpeg.append(char(0xD0 + (s - 1) % 8));
        }
        jpeg.append(reinterpret_cast<const char*>(p.data + h), qsizetype(p.size - h - 2)); // without EOI
    }
    jpeg.append(char(0xFF));
    jpeg.append(char(0xD9));
    return jpeg;
}

} // namespace zc
