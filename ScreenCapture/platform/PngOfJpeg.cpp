#include "platform/PngOfJpeg.h"

#include "platform/Parallel.h"

#include <cstdio> // before libjpeg's headers, which need FILE
#include <jpeglib.h>
#include <jerror.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace zc {

namespace {

// --- The JPEG's layout -------------------------------------------------------

// What the header says, and where the entropy-coded data of each restart
// interval lies when the image can be decoded strip by strip.
struct Layout {
    int width = 0, height = 0;
    size_t sosEnd = 0;         // the entropy-coded data starts here
    size_t heightOffset = 0;   // of the frame's height field
    int stripRows = 0;         // rows a restart interval covers; 0: one piece
    std::vector<std::pair<size_t, size_t>> strips; // [begin, end) of each interval's data
    int densityUnit = 0, xDensity = 0, yDensity = 0; // JFIF's
};

unsigned be16(const unsigned char* p) { return unsigned(p[0]) << 8 | p[1]; }

// Reads the header up to the start of scan; false when it is no JPEG we
// can read at all. Sets stripRows only for a sequential JPEG at full colour
// resolution whose restart interval is whole rows of MCUs: there each
// interval decodes alone to exactly the pixels of a whole decoding (no
// sampling reaches across rows of MCUs, and DC prediction starts afresh at
// each marker).
bool readLayout(const unsigned char* d, size_t n, Layout& l)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    bool sequential = false, fullResolution = true;
    int components = 0, restartMcus = 0;
    size_t i = 2;
    for (;;) {
        while (i < n && d[i] == 0xFF && i + 1 < n && d[i + 1] == 0xFF)
            ++i; // fill bytes
        if (i + 4 > n || d[i] != 0xFF)
            return false;
        const unsigned char marker = d[i + 1];
        const size_t len = be16(d + i + 2);
        if (len < 2 || i + 2 + len > n)
            return false;
        const unsigned char* seg = d + i + 4;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (len < 8)
                return false;
            sequential = marker == 0xC0 || marker == 0xC1;
            l.heightOffset = i + 5;
            l.height = int(be16(seg + 1));
            l.width = int(be16(seg + 3));
            components = seg[5];
            if (len < 8 + size_t(components) * 3)
                return false;
            for (int c = 0; c < components; ++c)
                fullResolution = fullResolution && seg[6 + c * 3 + 1] == 0x11;
        } else if (marker == 0xDD && len >= 4) {
            restartMcus = int(be16(seg));
        } else if (marker == 0xE0 && len >= 16 && std::memcmp(seg, "JFIF\0", 5) == 0) {
            l.densityUnit = seg[7];
            l.xDensity = int(be16(seg + 8));
            l.yDensity = int(be16(seg + 10));
        } else if (marker == 0xDA) {
            l.sosEnd = i + 2 + len;
            const bool interleaved = len >= 3 && seg[0] == components;
            const int mcusPerRow = (l.width + 7) / 8;
            if (sequential && fullResolution && interleaved && l.width > 0 && l.height > 0 && restartMcus > 0
                && restartMcus % mcusPerRow == 0)
                l.stripRows = restartMcus / mcusPerRow * 8;
            return true;
        }
        i += 2 + len;
    }
}

// The entropy-coded data of each restart interval; false when the markers
// do not cut it into the intervals the header promises (then the image is
// decoded in one piece, as anything else would).
bool findStrips(const unsigned char* d, size_t n, Layout& l)
{
    const size_t expected = size_t((l.height + l.stripRows - 1) / l.stripRows);
    size_t begin = l.sosEnd, i = l.sosEnd;
    for (;;) {
        const void* ff = std::memchr(d + i, 0xFF, n - i);
        if (!ff)
            return false;
        i = size_t(static_cast<const unsigned char*>(ff) - d);
        if (i + 1 >= n)
            return false;
        const unsigned char next = d[i + 1];
        if (next == 0x00 || next == 0xFF) { // a stuffed byte, or fill before a marker
            i += 1 + (next == 0x00);
            continue;
        }
        if (next >= 0xD0 && next <= 0xD7) {
            l.strips.emplace_back(begin, i);
            begin = i += 2;
            continue;
        }
        if (next != 0xD9)
            return false; // another scan, or a marker we don't expect
        l.strips.emplace_back(begin, i);
        return l.strips.size() == expected;
    }
}

// --- Decoding ----------------------------------------------------------------

// libjpeg reports an error by calling error_exit, which must not return;
// ours jumps back into the decoding that failed.
struct ErrorTrap {
    jpeg_error_mgr mgr;
    std::jmp_buf back;
};

[[noreturn]] void trapError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->back, 1);
}

void keepQuiet(j_common_ptr) {}

// A source of a few pieces of memory read one after the other: a strip is
// the shared header, its own data and an end marker, with no copy of the
// data.
struct Pieces {
    jpeg_source_mgr mgr;
    const unsigned char* part[3];
    size_t size[3];
    int next = 0;
};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo)
{
    static const unsigned char eoi[2] = {0xFF, 0xD9};
    Pieces* p = reinterpret_cast<Pieces*>(cinfo->src);
    while (p->next < 3 && p->size[p->next] == 0)
        ++p->next;
    if (p->next < 3) {
        p->mgr.next_input_byte = p->part[p->next];
        p->mgr.bytes_in_buffer = p->size[p->next];
        ++p->next;
    } else { // past the end: an end marker, as libjpeg's memory source gives
        p->mgr.next_input_byte = eoi;
        p->mgr.bytes_in_buffer = 2;
    }
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr* src = cinfo->src;
    while (count > 0) {
        if (src->bytes_in_buffer == 0)
            fillInput(cinfo);
        const size_t step = std::min(size_t(count), src->bytes_in_buffer);
        src->next_input_byte += step;
        src->bytes_in_buffer -= step;
        count -= long(step);
    }
}

void termSource(j_decompress_ptr) {}

// Decodes the pieces as RGB into `rows` rows of `stride` bytes at `out`;
// false when libjpeg fails or the size is not the one expected.
bool decodeRows(Pieces& src, int width, int rows, unsigned char* out, size_t stride)
{
    jpeg_decompress_struct cinfo;
    ErrorTrap trap;
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = trapError;
    trap.mgr.output_message = keepQuiet;
    src.mgr.init_source = initSource;
    src.mgr.fill_input_buffer = fillInput;
    src.mgr.skip_input_data = skipInput;
    src.mgr.resync_to_restart = jpeg_resync_to_restart;
    src.mgr.term_source = termSource;
    src.mgr.bytes_in_buffer = 0;
    src.mgr.next_input_byte = nullptr;
    // Only libjpeg's C frames lie between here and the jump back.
    if (setjmp(trap.back)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.src = &src.mgr;
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    const bool sized = int(cinfo.output_width) == width && int(cinfo.output_height) == rows
        && cinfo.output_components == 3;
    if (sized) {
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = out + size_t(cinfo.output_scanline) * stride;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return sized;
}

// --- Encoding ----------------------------------------------------------------

// One strip's part of the zlib stream: its rows filtered and deflated as a
// raw stream that ends byte-aligned (a sync flush), or finished for the
// last strip, so that the parts join into one stream. Also the Adler-32 of
// the filtered rows, which zlib's trailer needs for the whole.
struct Deflated {
    std::vector<unsigned char> data;
    uLong adler = 1;
    uLong filteredSize = 0;
    bool ok = false;
};

// Filters rows [0, rows) of the RGB pixels (`stride` bytes a row): the
// first with Sub, the others with Up.
void filterRows(const unsigned char* pixels, size_t stride, int width, int rows, unsigned char* out)
{
    const size_t bytes = size_t(width) * 3;
    for (int y = 0; y < rows; ++y) {
        const unsigned char* row = pixels + size_t(y) * stride;
        unsigned char* o = out + size_t(y) * (bytes + 1);
        if (y == 0) {
            o[0] = 1; // Sub
            std::memcpy(o + 1, row, std::min<size_t>(3, bytes));
            for (size_t x = 3; x < bytes; ++x)
                o[1 + x] = static_cast<unsigned char>(row[x] - row[x - 3]);
        } else {
            o[0] = 2; // Up
            const unsigned char* above = row - stride;
            for (size_t x = 0; x < bytes; ++x)
                o[1 + x] = static_cast<unsigned char>(row[x] - above[x]);
        }
    }
}

Deflated deflateStrip(const unsigned char* pixels, size_t stride, int width, int rows, bool last)
{
    Deflated d;
    const size_t rowBytes = size_t(width) * 3 + 1;
    std::vector<unsigned char> filtered;
    try {
        filtered.resize(rowBytes * size_t(rows));
    } catch (const std::bad_alloc&) {
        return d;
    }
    filterRows(pixels, stride, width, rows, filtered.data());
    d.filteredSize = uLong(filtered.size());
    d.adler = adler32(1, filtered.data(), uInt(filtered.size()));

    z_stream z{};
    // Runs only (matches at distance one): after the Up filter a screen's
    // flat areas are runs of zeros, and its detail gains little from the
    // longer matches the other strategies spend their time on.
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK)
        return d;
    try {
        d.data.resize(deflateBound(&z, uLong(filtered.size())) + 16);
    } catch (const std::bad_alloc&) {
        deflateEnd(&z);
        return d;
    }
    z.next_in = filtered.data();
    z.avail_in = uInt(filtered.size());
    z.next_out = d.data.data();
    z.avail_out = uInt(d.data.size());
    const int r = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    d.ok = (last ? r == Z_STREAM_END : r == Z_OK) && z.avail_in == 0;
    d.data.resize(d.data.size() - z.avail_out);
    deflateEnd(&z);
    return d;
}

void put32(QByteArray& out, quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

void chunk(QByteArray& out, const char* type, const unsigned char* data, size_t size, const unsigned char* tail = nullptr,
           size_t tailSize = 0)
{
    put32(out, quint32(size + tailSize));
    out.append(type, 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (size) {
        out.append(reinterpret_cast<const char*>(data), qsizetype(size));
        crc = crc32(crc, data, uInt(size));
    }
    if (tailSize) {
        out.append(reinterpret_cast<const char*>(tail), qsizetype(tailSize));
        crc = crc32(crc, tail, uInt(tailSize));
    }
    put32(out, quint32(crc));
}

// The PNG of the strips: RGB, 8 bits, the JFIF density as pixels per metre.
QByteArray assemble(const Layout& l, std::vector<Deflated>& parts)
{
    uLong adler = 1;
    size_t total = 8 + 25 + 21 + 12 + 2 + 4 + 12;
    for (const Deflated& p : parts) {
        if (!p.ok)
            return QByteArray();
        adler = adler32_combine(adler, p.adler, z_off_t(p.filteredSize));
        total += p.data.size() + 12;
    }
    QByteArray png;
    try {
        png.reserve(qsizetype(total));
    } catch (const std::bad_alloc&) {
        return QByteArray();
    }
    png.append("\x89PNG\r\n\x1a\n", 8);
    unsigned char ihdr[13] = {};
    for (int i = 0; i < 4; ++i) {
        ihdr[i] = static_cast<unsigned char>(quint32(l.width) >> (24 - 8 * i));
        ihdr[4 + i] = static_cast<unsigned char>(quint32(l.height) >> (24 - 8 * i));
    }
    ihdr[8] = 8; // bits per sample
    ihdr[9] = 2; // RGB
    chunk(png, "IHDR", ihdr, sizeof ihdr);
    // Dots per inch (1) or per centimetre (2) as whole dots per metre.
    const double perMetre = l.densityUnit == 1 ? 100 / 2.54 : l.densityUnit == 2 ? 100 : 0;
    if (perMetre > 0 && l.xDensity > 0 && l.yDensity > 0) {
        unsigned char phys[9] = {};
        const quint32 x = quint32(l.xDensity * perMetre + 0.5), y = quint32(l.yDensity * perMetre + 0.5);
        for (int i = 0; i < 4; ++i) {
            phys[i] = static_cast<unsigned char>(x >> (24 - 8 * i));
            phys[4 + i] = static_cast<unsigned char>(y >> (24 - 8 * i));
        }
        phys[8] = 1; // metres
        chunk(png, "pHYs", phys, sizeof phys);
    }
    // The zlib header (deflate, 32K window, fastest level) opens the first
    // part's chunk; the Adler-32 of all the filtered rows ends the last one's.
    static const unsigned char zlibHeader[2] = {0x78, 0x01};
    chunk(png, "IDAT", zlibHeader, 2);
    const unsigned char trailer[4] = {static_cast<unsigned char>(adler >> 24), static_cast<unsigned char>(adler >> 16),
                                      static_cast<unsigned char>(adler >> 8), static_cast<unsigned char>(adler)};
    for (size_t s = 0; s < parts.size(); ++s) {
        const bool last = s + 1 == parts.size();
        chunk(png, "IDAT", parts[s].data.data(), parts[s].data.size(), last ? trailer : nullptr, last ? 4 : 0);
        std::vector<unsigned char>().swap(parts[s].data);
    }
    chunk(png, "IEND", nullptr, 0);
    return png;
}

// Strips for an image decoded in one piece: an eighth of a megapixel at
// least, no more than there are cores.
int stripsFor(int width, int height)
{
    const long pixels = long(width) * height;
    return int(std::clamp<long>(pixels / (1 << 17), 1, std::min<long>(height, std::max(1u, std::thread::hardware_concurrency()))));
}

} // namespace

QByteArray pngOfJpeg(const QByteArray& jpeg)
{
    const auto* d = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const size_t n = size_t(jpeg.size());
    Layout l;
    if (!readLayout(d, n, l))
        return QByteArray();
    if (l.stripRows > 0 && !findStrips(d, n, l))
        l.stripRows = 0;

    const size_t stride = size_t(l.width) * 3;
    std::vector<unsigned char> pixels;
    try {
        pixels.resize(stride * size_t(l.height));
    } catch (const std::bad_alloc&) {
        return QByteArray();
    }

    if (l.stripRows > 0) {
        // Each restart interval: decoded alone from the header with its own
        // height, then filtered and deflated, all side by side.
        const int strips = int(l.strips.size());
        std::vector<Deflated> parts(static_cast<size_t>(strips));
        runPieces(strips, [&](int s) {
            const int first = s * l.stripRows;
            const int rows = std::min(l.stripRows, l.height - first);
            std::vector<unsigned char> header(d, d + l.sosEnd);
            header[l.heightOffset] = static_cast<unsigned char>(rows >> 8);
            header[l.heightOffset + 1] = static_cast<unsigned char>(rows & 0xFF);
            Pieces src;
            src.part[0] = header.data();
            src.size[0] = header.size();
            src.part[1] = d + l.strips[size_t(s)].first;
            src.size[1] = l.strips[size_t(s)].second - l.strips[size_t(s)].first;
            static const unsigned char eoi[2] = {0xFF, 0xD9};
            src.part[2] = eoi;
            src.size[2] = 2;
            unsigned char* out = pixels.data() + size_t(first) * stride;
            if (decodeRows(src, l.width, rows, out, stride))
                parts[size_t(s)] = deflateStrip(out, stride, l.width, rows, s + 1 == strips);
        });
        return assemble(l, parts);
    }

    // One piece: the whole JPEG decoded, then encoded in strips.
    Pieces src;
    src.part[0] = d;
    src.size[0] = n;
    src.size[1] = src.size[2] = 0;
    if (!decodeRows(src, l.width, l.height, pixels.data(), stride))
        return QByteArray();
    const int strips = stripsFor(l.width, l.height);
    std::vector<Deflated> parts(static_cast<size_t>(strips));
    runPieces(strips, [&](int s) {
        const int first = int(long(l.height) * s / strips), end = int(long(l.height) * (s + 1) / strips);
        parts[size_t(s)] = deflateStrip(pixels.data() + size_t(first) * stride, stride, l.width, end - first,
                                        s + 1 == strips);
    });
    return assemble(l, parts);
}

} // namespace zc
