#include "platform/JpegEncoder.h"

#include "platform/Parallel.h"

#include <cstdio> // before libjpeg's headers, which need FILE
#include <jpeglib.h>
#include <jerror.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <csetjmp>
#include <cstdint>
#include <cstring>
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

// The encoded bytes. They start in a slot of the caller's memory when one
// is given (a strip writes straight into the joined image's buffer), else in
// memory of our own; output beyond the slot moves to memory of our own.
// Plain malloc, never zero-filled: pages that are not written are never
// touched, so a generous first size costs nothing, and a large block grows
// by remapping rather than copying. Nothing dangles when libjpeg gives up
// half-way.
struct Output {
    jpeg_destination_mgr mgr;
    unsigned char* data = nullptr;
    size_t capacity = 0;
    size_t size = 0;
    size_t firstCapacity = 64 * 1024;
    unsigned char* slot = nullptr; // firstCapacity bytes, not ours
    bool owned = false;
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output()
    {
        if (owned)
            std::free(data);
    }
    bool spilled() const { return slot && data != slot; }
};

Output* outputOf(j_compress_ptr cinfo) { return reinterpret_cast<Output*>(cinfo->dest); }

void failForMemory(j_compress_ptr cinfo)
{
    cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
    cinfo->err->msg_parm.i[0] = 0;
    (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
}

void growTo(j_compress_ptr cinfo, size_t capacity, size_t used)
{
    Output* out = outputOf(cinfo);
    void* grown = out->owned ? std::realloc(out->data, capacity) : std::malloc(capacity);
    if (!grown)
        failForMemory(cinfo);
    if (!out->owned && used > 0)
        std::memcpy(grown, out->data, used);
    out->data = static_cast<unsigned char*>(grown);
    out->owned = true;
    out->capacity = capacity;
    out->mgr.next_output_byte = out->data + used;
    out->mgr.free_in_buffer = capacity - used;
}

void initOutput(j_compress_ptr cinfo)
{
    Output* out = outputOf(cinfo);
    if (!out->slot) {
        growTo(cinfo, out->firstCapacity, 0);
        return;
    }
    out->data = out->slot;
    out->capacity = out->firstCapacity;
    out->mgr.next_output_byte = out->data;
    out->mgr.free_in_buffer = out->capacity;
}

// Called with the buffer full: all of it holds output.
boolean growOutput(j_compress_ptr cinfo)
{
    const size_t used = outputOf(cinfo)->capacity;
    growTo(cinfo, used * 2, used);
    return TRUE;
}

void finishOutput(j_compress_ptr cinfo)
{
    Output* out = outputOf(cinfo);
    out->size = out->capacity - out->mgr.free_in_buffer;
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
        out->size = 0;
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

// The first buffer of an encoding of `rows` rows: about the size of the raw
// pixels, more than a screenshot at the best quality needs, so that it rarely
// grows; only the pages written are ever touched.
size_t firstCapacity(int width, int rows)
{
    return size_t(width) * size_t(rows) * 3 + 64 * 1024;
}

// The buffer cut to its first `size` bytes; the pages behind them, written
// by the strips before the bytes moved, go back to the system.
void releaseTail(QByteArray& buffer, size_t size)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(buffer.constData()) + size + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(buffer.constData()) + uintptr_t(buffer.size())) & ~(page - 1);
    if (end > from)
        madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED);
    buffer.resize(qsizetype(size));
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
    out.firstCapacity = firstCapacity(image.width(), image.height());
    if (!encodeRows(image, 0, image.height(), quality, restartRows, &out, error))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(out.data), qsizetype(out.size));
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
        // Strips of a thirty-second of a megapixel at least, up to four a
        // core: the pool hands them out as cores come free, which keeps a
        // busy machine's cores filled, and the clipboard's PNG is made
        // interval by interval in the same pieces, in order.
        const long pixels = long(image.width()) * image.height();
        strips = int(std::clamp<long>(pixels / (1 << 15), 1, 4 * std::max(1u, std::thread::hardware_concurrency())));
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
    // Each strip writes into its own slot of the joined image's buffer, so
    // that joining moves the bytes within memory already touched instead of
    // copying them all into fresh memory.
    const auto firstRow = [&](int s) { return s * stripMcuRows * kMcuRows; };
    const auto rowsOf = [&](int s) { return std::min(image.height() - firstRow(s), stripMcuRows * kMcuRows); };
    std::vector<size_t> slotAt(size_t(strips) + 1, 0);
    for (int s = 0; s < strips; ++s) {
        parts[size_t(s)].firstCapacity = firstCapacity(image.width(), rowsOf(s));
        slotAt[size_t(s) + 1] = slotAt[size_t(s)] + parts[size_t(s)].firstCapacity;
    }
    QByteArray jpeg;
    try {
        jpeg = QByteArray(qsizetype(slotAt.back()), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return failed(error, "no memory for the image");
    }
    unsigned char* base = reinterpret_cast<unsigned char*>(jpeg.data());
    for (int s = 0; s < strips; ++s)
        parts[size_t(s)].slot = base + slotAt[size_t(s)];
    runPieces(strips, [&](int s) {
        ok[size_t(s)] = encodeRows(image, firstRow(s), rowsOf(s), quality, stripMcuRows, &parts[size_t(s)],
                                   &errors[size_t(s)]);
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
    std::vector<size_t> headers(size_t(strips), 0);
    size_t heightOffset = 0, total = 2; // EOI
    bool spilled = false;
    for (int s = 0; s < strips; ++s) {
        const Output& p = parts[size_t(s)];
        size_t unused = 0;
        headers[size_t(s)] = headerLength(p.data, p.size, s == 0 ? &heightOffset : &unused);
        if (headers[size_t(s)] == 0 || p.size < headers[size_t(s)] + 2 || (s == 0 && heightOffset == 0))
            return failed(error, "malformed strip");
        // Without its EOI: the first with its header, the others with RST instead.
        total += s == 0 ? p.size - 2 : p.size - headers[size_t(s)];
        spilled |= p.spilled();
    }
    // A strip that outgrew its slot (none at the best quality, short of
    // noise) is copied from its own memory into a buffer of the exact size.
    QByteArray joined;
    if (spilled)
        joined = QByteArray(qsizetype(total), Qt::Uninitialized);
    unsigned char* to = spilled ? reinterpret_cast<unsigned char*>(joined.data()) : base;
    // In place, every strip's bytes move towards the start, never over a
    // later strip's: each one ends inside its own slot.
    size_t at = 0;
    for (int s = 0; s < strips; ++s) {
        const Output& p = parts[size_t(s)];
        const size_t skip = s == 0 ? 0 : headers[size_t(s)];
        if (s > 0) {
            to[at++] = 0xFF;
            to[at++] = (unsigned char)(0xD0 + (s - 1) % 8);
        }
        const size_t n = p.size - skip - 2;
        std::memmove(to + at, p.data + skip, n);
        at += n;
    }
    to[at++] = 0xFF;
    to[at++] = 0xD9;
    to[heightOffset] = (unsigned char)((image.height() >> 8) & 0xFF);
    to[heightOffset + 1] = (unsigned char)(image.height() & 0xFF);
    if (spilled)
        return joined;
    releaseTail(jpeg, at);
    return jpeg;
}

} // namespace zc
