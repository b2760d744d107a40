#include "platform/JpegEncoder.h"

#include "platform/Parallel.h"

#include <cstdio> // before libjpeg's headers, which need FILE
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <new>
#include <thread>
#include <vector>

namespace zc {

namespace {

// 4:4:4 sampling: an MCU is 8 rows high.
constexpr int kMcuRows = 8;

// libjpeg reports an error by calling error_exit, which must not return; the
// default one ends the process. Ours jumps back into the encoding that failed
// (each encoding, so each strip's thread, has its own), keeping the message.
struct ErrorTrap {
    jpeg_error_mgr mgr;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void trapError(j_common_ptr cinfo)
{
    ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, trap->message);
    std::longjmp(trap->back, 1);
}

void keepQuiet(j_common_ptr) {}

// The encoded bytes, in memory we own: nothing in it dangles when libjpeg
// gives up half-way.
struct Output {
    jpeg_destination_mgr mgr;
    std::vector<unsigned char> bytes;
    bool outOfMemory = false;
};

Output* outputOf(j_compress_ptr cinfo) { return reinterpret_cast<Output*>(cinfo->dest); }

bool grow(Output* out, size_t size)
{
    try {
        out->bytes.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        out->outOfMemory = true;
        return false;
    }
}

void failForMemory(j_compress_ptr cinfo)
{
    cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
    cinfo->err->msg_parm.i[0] = 0;
    (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
}

void initOutput(j_compress_ptr cinfo)
{
    Output* out = outputOf(cinfo);
    if (!grow(out, 64 * 1024))
        failForMemory(cinfo);
    out->mgr.next_output_byte = out->bytes.data();
    out->mgr.free_in_buffer = out->bytes.size();
}

// Called with the buffer full: all of it holds output.
boolean growOutput(j_compress_ptr cinfo)
{
    Output* out = outputOf(cinfo);
    const size_t used = out->bytes.size();
    if (!grow(out, used * 2))
        failForMemory(cinfo);
    out->mgr.next_output_byte = out->bytes.data() + used;
    out->mgr.free_in_buffer = out->bytes.size() - used;
    return TRUE;
}

void finishOutput(j_compress_ptr cinfo)
{
    Output* out = outputOf(cinfo);
    out->bytes.resize(out->bytes.size() - out->mgr.free_in_buffer);
}

// Encodes `rows` rows of `image` from `firstRow` as a complete JPEG of that
// height; false (with libjpeg's message) when libjpeg fails.
bool encodeRows(const QImage& image, int firstRow, int rows, int quality, int restartRows, Output* out,
                QString* error)
{
    jpeg_compress_struct cinfo;
    ErrorTrap trap;
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = trapError;
    trap.mgr.output_message = keepQuiet;
    trap.message[0] = 0;
    out->mgr.init_destination = initOutput;
    out->mgr.empty_output_buffer = growOutput;
    out->mgr.term_destination = finishOutput;
    // Only libjpeg's C frames lie between here and the jump back: no
    // destructor of ours is skipped.
    if (setjmp(trap.back)) {
        jpeg_destroy_compress(&cinfo);
        out->bytes.clear();
        if (error)
            *error = QString::fromLatin1(trap.message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &out->mgr;
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(rows);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX; // QImage::Format_RGB32 in memory order
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    for (int c = 0; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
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
    return out->bytes.size() > 4;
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

QByteArray failed(QString* error, const char* why)
{
    if (error)
        *error = QString::fromLatin1(why);
    return QByteArray();
}

} // namespace

QByteArray encodeJpegSerial(const QImage& source, int quality, int restartRows, QString* error)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return failed(error, "no image");
    Output out;
    if (!encodeRows(image, 0, image.height(), quality, restartRows, &out, error))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(out.bytes.data()), qsizetype(out.bytes.size()));
}

QByteArray encodeJpeg(const QImage& source, int quality, int strips, QString* error)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return failed(error, "no image");
    // Each strip alone would fit, but the joined frame could not say its height.
    if (image.height() > kJpegMaxDimension)
        return failed(error, "image too tall for JPEG");
    const int mcuRows = (image.height() + kMcuRows - 1) / kMcuRows;
    if (strips <= 0) {
        // A strip of fewer than an eighth of a megapixel isn't worth a thread.
        const long pixels = long(image.width()) * image.height();
        strips = int(std::clamp<long>(pixels / (1 << 17), 1, std::max(1u, std::thread::hardware_concurrency())));
    }
    strips = std::clamp(strips, 1, mcuRows);
    if (strips == 1)
        return encodeJpegSerial(image, quality, 0, error);

    // Every strip but the last has the same number of MCU rows: that is the
    // restart interval of the joined image.
    const int stripMcuRows = (mcuRows + strips - 1) / strips;
    strips = (mcuRows + stripMcuRows - 1) / stripMcuRows;
    std::vector<Output> parts(static_cast<size_t>(strips));
    std::vector<QString> errors(static_cast<size_t>(strips));
    std::vector<char> ok(size_t(strips), 0);
    runPieces(strips, [&](int s) {
        const int first = s * stripMcuRows * kMcuRows;
        const int rows = std::min(image.height() - first, stripMcuRows * kMcuRows);
        ok[size_t(s)] = encodeRows(image, first, rows, quality, stripMcuRows, &parts[size_t(s)], &errors[size_t(s)]);
    });
    for (int s = 0; s < strips; ++s) {
        if (!ok[size_t(s)]) {
            if (error)
                *error = errors[size_t(s)];
            return QByteArray();
        }
    }

    // The first strip's header with the whole image's height, then each
    // strip's entropy-coded data, a restart marker between two strips.
    size_t heightOffset = 0;
    const std::vector<unsigned char>& firstPart = parts[0].bytes;
    const size_t head = headerLength(firstPart.data(), firstPart.size(), &heightOffset);
    if (head == 0 || heightOffset == 0)
        return failed(error, "malformed strip");
    QByteArray jpeg(reinterpret_cast<const char*>(firstPart.data()), qsizetype(head));
    jpeg[qsizetype(heightOffset)] = char((image.height() >> 8) & 0xFF);
    jpeg[qsizetype(heightOffset) + 1] = char(image.height() & 0xFF);
    for (int s = 0; s < strips; ++s) {
        const std::vector<unsigned char>& p = parts[size_t(s)].bytes;
        size_t unused = 0;
        const size_t h = s == 0 ? head : headerLength(p.data(), p.size(), &unused);
        if (h == 0 || p.size() < h + 2)
            return failed(error, "malformed strip");
        if (s > 0) {
            jpeg.append(char(0xFF));
            jpeg.append(char(0xD0 + (s - 1) % 8));
        }
        jpeg.append(reinterpret_cast<const char*>(p.data() + h), qsizetype(p.size() - h - 2)); // without EOI
    }
    jpeg.append(char(0xFF));
    jpeg.append(char(0xD9));
    return jpeg;
}

} // namespace zc
