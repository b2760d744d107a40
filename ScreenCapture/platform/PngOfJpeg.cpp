#include "platform/PngOfJpeg.h"

#include "platform/Parallel.h"
#include "platform/RowDeflate.h"

#include <cstdio> // before libjpeg's headers, which need FILE
#include <jpeglib.h>
#include <jerror.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <csetjmp>
#include <functional>
#include <memory>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zc {

namespace {

// --- The JPEG's layout -------------------------------------------------------

// What the header says, and where the entropy-coded data of each restart
// interval lies when the image can be decoded strip by strip.
struct Layout {
    int width = 0, height = 0;
    size_t sosEnd = 0;         // the entropy-coded data starts here
    size_t heightOffset = 0;   // of the frame's height field
    size_t restartOffset = 0;  // of the restart interval's field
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
            l.restartOffset = i + 4;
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

// Decodes the pieces as RGB, row y into into(y), calling decoded(y) once it
// is there; false when libjpeg fails or the size is not the one expected.
bool decodeRows(Pieces& src, int width, int rows, const std::function<unsigned char*(int)>& into,
                const std::function<void(int)>& decoded)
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
    // Only libjpeg's C frames lie between here and the jump back: the
    // callbacks run between libjpeg's calls, never inside one.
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
            const int y = int(cinfo.output_scanline);
            JSAMPROW row = into(y);
            jpeg_read_scanlines(&cinfo, &row, 1);
            if (decoded)
                decoded(y);
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return sized;
}

// --- Encoding ----------------------------------------------------------------

// Rows are deflated this many at a time, while they are in the cache.
constexpr int kRowsAtOnce = 16;

const unsigned char kIdat[4] = {'I', 'D', 'A', 'T'};

// One strip's part of the zlib stream: its rows filtered as they come (the
// first with Sub, every other with Up, so that no strip needs another's
// pixels) and deflated a few at a time, in a part that ends byte-aligned,
// or finished for the last strip, so that the parts join into one stream.
// Also the Adler-32 of the filtered rows, which zlib's trailer needs for the
// whole, and the CRC of the part's IDAT chunk.
class StripEncoder {
public:
    StripEncoder(int width, int rows) : m_width(width), m_rows(rows), m_rowBytes(size_t(width) * 3 + 1)
    {
        try {
            // The rows being deflated, after the last row deflated before.
            m_window.reset(new unsigned char[m_rowBytes * (kRowsAtOnce + 1)]);
            m_deflater = std::make_unique<RowDeflater>(m_rowBytes * size_t(rows), m_rowBytes);
        } catch (const std::bad_alloc&) {
            m_deflater.reset();
        }
    }

    // The next row's pixels, and the row above it (nullptr for the first).
    void addRow(const unsigned char* row, const unsigned char* above)
    {
        if (!m_deflater || !m_deflater->ok() || m_added >= m_rows)
            return;
        const size_t bytes = size_t(m_width) * 3;
        unsigned char* rows = m_window.get() + m_rowBytes;
        unsigned char* o = rows + size_t(m_waiting) * m_rowBytes;
        if (!above) {
            o[0] = 1; // Sub
            std::memcpy(o + 1, row, std::min<size_t>(3, bytes));
            for (size_t x = 3; x < bytes; ++x)
                o[1 + x] = static_cast<unsigned char>(row[x] - row[x - 3]);
        } else {
            o[0] = 2; // Up
            subtract(row, above, o + 1, bytes);
        }
        ++m_added;
        if (++m_waiting < kRowsAtOnce && m_added < m_rows)
            return;
        const size_t n = size_t(m_waiting) * m_rowBytes;
        m_adler = adler32(m_adler, rows, uInt(n));
        m_deflater->add(rows, n, m_added > m_waiting ? m_rowBytes : 0);
        // The last row stays, for the repeats of the next rows to look back.
        std::memcpy(m_window.get(), rows + n - m_rowBytes, m_rowBytes);
        m_waiting = 0;
    }

    // Ends the part; false when a row is missing or there was no memory.
    bool finish(bool last)
    {
        if (!m_deflater || !m_deflater->ok() || m_added != m_rows)
            return false;
        m_deflater->finish(last);
        m_crc = crc32(crc32(0, kIdat, 4), m_deflater->output(), uInt(m_deflater->outputSize()));
        m_window.reset();
        return true;
    }

    const unsigned char* data() const { return m_deflater->output(); }
    size_t size() const { return m_deflater->outputSize(); }
    uLong adler() const { return m_adler; }
    uLong filteredSize() const { return uLong(m_rowBytes * size_t(m_rows)); }
    uLong crc() const { return m_crc; } // of "IDAT" and the data

private:
    // out = a - b, byte by byte: the Up filter.
    static void subtract(const unsigned char* a, const unsigned char* b, unsigned char* out, size_t n)
    {
        size_t x = 0;
#if defined(__SSE2__)
        for (; x + 16 <= n; x += 16) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_sub_epi8(va, vb));
        }
#endif
        for (; x < n; ++x)
            out[x] = static_cast<unsigned char>(a[x] - b[x]);
    }

    int m_width, m_rows;
    size_t m_rowBytes;
    int m_added = 0;   // rows given
    int m_waiting = 0; // rows in the window, not yet deflated
    std::unique_ptr<unsigned char[]> m_window;
    std::unique_ptr<RowDeflater> m_deflater;
    uLong m_adler = 1;
    uLong m_crc = 0;
};

void put32(unsigned char* out, quint32 v)
{
    out[0] = static_cast<unsigned char>(v >> 24);
    out[1] = static_cast<unsigned char>(v >> 16);
    out[2] = static_cast<unsigned char>(v >> 8);
    out[3] = static_cast<unsigned char>(v);
}

// A whole chunk at `out`; returns the bytes written.
size_t chunk(unsigned char* out, const char* type, const unsigned char* data, size_t size)
{
    put32(out, quint32(size));
    std::memcpy(out + 4, type, 4);
    if (size)
        std::memcpy(out + 8, data, size);
    put32(out + 8 + size, quint32(crc32(0, out + 4, uInt(size + 4))));
    return size + 12;
}

// What comes before the strips' IDATs: the signature, IHDR (RGB, 8 bits),
// pHYs (the JFIF density as pixels per metre) and the zlib header in an
// IDAT of its own.
std::vector<unsigned char> pngHead(const Layout& l)
{
    // Dots per inch (1) or per centimetre (2) as whole dots per metre.
    const double perMetre = l.densityUnit == 1 ? 100 / 2.54 : l.densityUnit == 2 ? 100 : 0;
    const bool density = perMetre > 0 && l.xDensity > 0 && l.yDensity > 0;
    std::vector<unsigned char> head(8 + 25 + (density ? 21 : 0) + 14);
    unsigned char* out = head.data();
    std::memcpy(out, "\x89PNG\r\n\x1a\n", 8);
    size_t n = 8;
    unsigned char ihdr[13] = {};
    put32(ihdr, quint32(l.width));
    put32(ihdr + 4, quint32(l.height));
    ihdr[8] = 8; // bits per sample
    ihdr[9] = 2; // RGB
    n += chunk(out + n, "IHDR", ihdr, sizeof ihdr);
    if (density) {
        unsigned char phys[9] = {};
        put32(phys, quint32(l.xDensity * perMetre + 0.5));
        put32(phys + 4, quint32(l.yDensity * perMetre + 0.5));
        phys[8] = 1; // metres
        n += chunk(out + n, "pHYs", phys, sizeof phys);
    }
    // Deflate, 32K window, fastest level.
    static const unsigned char zlibHeader[2] = {0x78, 0x01};
    chunk(out + n, "IDAT", zlibHeader, 2);
    return head;
}

// Strips for an image decoded in one piece: an eighth of a megapixel at
// least, no more than there are cores.
int stripsFor(int width, int height)
{
    const long pixels = long(width) * height;
    return int(std::clamp<long>(pixels / (1 << 17), 1, std::min<long>(height, std::max(1u, std::thread::hardware_concurrency()))));
}

} // namespace

struct PngMaking::Impl {
    QByteArray jpeg;
    std::function<void()> progressed;
    std::atomic<bool> stopping{false};
    std::thread thread;

    Layout layout;
    std::vector<unsigned char> head;
    std::vector<std::unique_ptr<StripEncoder>> parts;
    // Each part's chunk: its length and type before the data; the zlib
    // trailer (the last part only) and the CRC after it.
    struct Frame {
        unsigned char before[8];
        unsigned char after[8];
        size_t afterSize;
    };
    std::vector<Frame> frames;
    static constexpr unsigned char kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

    // The readable bytes: pieces of memory that never change once here, in
    // the PNG's order, each with its offset.
    struct Segment {
        const unsigned char* data;
        size_t size, at;
    };
    mutable std::mutex mutex;
    std::vector<Segment> segments;
    size_t readySize = 0;
    std::vector<char> done; // of each part
    int published = 0;      // parts readable
    uLong adler = 1;        // of the parts readable
    State state = State::Making;

    void make();
    bool makeStrips();
    bool makeInOnePiece();
    void partDone(int s, std::unique_ptr<StripEncoder> part);
    // Room for `strips` parts; under the lock, as a reader may look at the
    // segments meanwhile.
    void prepare(int strips)
    {
        std::lock_guard<std::mutex> lock(mutex);
        parts.resize(size_t(strips));
        frames.resize(size_t(strips));
        done.assign(size_t(strips), 0);
        segments.reserve(size_t(strips) * 3 + 2);
    }
    void fail();
    void add(const unsigned char* data, size_t size)
    {
        segments.push_back(Segment{data, size, readySize});
        readySize += size;
    }
    // Tells the one who waits; never under the lock, so that they may read.
    void tell()
    {
        if (progressed)
            progressed();
    }
};

void PngMaking::Impl::make()
{
    const auto* d = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const size_t n = size_t(jpeg.size());
    if (!readLayout(d, n, layout)) {
        fail();
        return;
    }
    if (layout.stripRows > 0 && !findStrips(d, n, layout))
        layout.stripRows = 0;
    head = pngHead(layout);
    const bool made = layout.stripRows > 0 ? makeStrips() : makeInOnePiece();
    if (!made)
        fail();
}

void PngMaking::Impl::fail()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (state != State::Making)
            return;
        state = State::Failed;
    }
    tell();
}

// Part s done (nullptr: it failed): every part done in a row from the first
// not yet readable becomes readable, with IEND after the last.
void PngMaking::Impl::partDone(int s, std::unique_ptr<StripEncoder> part)
{
    if (!part) {
        fail();
        return;
    }
    const int count = int(parts.size());
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (state != State::Making)
            return;
        parts[size_t(s)] = std::move(part);
        done[size_t(s)] = 1;
        if (s != published)
            return;
        if (published == 0)
            add(head.data(), head.size());
        for (; published < count && done[size_t(published)]; ++published) {
            const StripEncoder& p = *parts[size_t(published)];
            Frame& f = frames[size_t(published)];
            adler = adler32_combine(adler, p.adler(), z_off_t(p.filteredSize()));
            const bool last = published + 1 == count;
            // The Adler-32 of all the filtered rows ends the last part's chunk.
            f.afterSize = last ? 8 : 4;
            unsigned char* crc = f.after;
            if (last) {
                put32(f.after, quint32(adler));
                crc += 4;
            }
            put32(crc, quint32(crc32(p.crc(), f.after, uInt(crc - f.after))));
            put32(f.before, quint32(p.size() + (last ? 4 : 0)));
            std::memcpy(f.before + 4, kIdat, 4);
            add(f.before, 8);
            add(p.data(), p.size());
            add(f.after, f.afterSize);
        }
        if (published == count) {
            add(kIend, sizeof kIend);
            state = State::Done;
        }
    }
    tell();
}

// Each restart interval: decoded alone from the header with its own height,
// its rows filtered and deflated as they come, all side by side, in order.
// Only a strip's last two rows of pixels are kept.
bool PngMaking::Impl::makeStrips()
{
    const auto* d = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const Layout& l = layout;
    const size_t stride = size_t(l.width) * 3;
    const int strips = int(l.strips.size());
    prepare(strips);
    runPieces(strips, [&](int s) {
        if (stopping)
            return partDone(s, nullptr);
        const int first = s * l.stripRows;
        const int rows = std::min(l.stripRows, l.height - first);
        std::vector<unsigned char> header(d, d + l.sosEnd);
        header[l.heightOffset] = static_cast<unsigned char>(rows >> 8);
        header[l.heightOffset + 1] = static_cast<unsigned char>(rows & 0xFF);
        // One interval alone has no restart: libjpeg's faster Huffman
        // decoding is taken only where no restart interval is set.
        header[l.restartOffset] = header[l.restartOffset + 1] = 0;
        Pieces src;
        src.part[0] = header.data();
        src.size[0] = header.size();
        src.part[1] = d + l.strips[size_t(s)].first;
        src.size[1] = l.strips[size_t(s)].second - l.strips[size_t(s)].first;
        static const unsigned char eoi[2] = {0xFF, 0xD9};
        src.part[2] = eoi;
        src.size[2] = 2;
        std::unique_ptr<unsigned char[]> twoRows;
        std::unique_ptr<StripEncoder> encoder;
        try {
            twoRows.reset(new unsigned char[2 * stride]);
            encoder = std::make_unique<StripEncoder>(l.width, rows);
        } catch (const std::bad_alloc&) {
            return partDone(s, nullptr);
        }
        const auto row = [&](int y) { return twoRows.get() + size_t(y & 1) * stride; };
        const bool decoded = decodeRows(src, l.width, rows, row, [&](int y) {
            encoder->addRow(row(y), y > 0 ? row(y - 1) : nullptr);
        });
        if (!decoded || !encoder->finish(s + 1 == strips))
            encoder.reset();
        partDone(s, std::move(encoder));
    });
    return true;
}

// The whole JPEG decoded, then encoded in strips side by side.
bool PngMaking::Impl::makeInOnePiece()
{
    const Layout& l = layout;
    const size_t stride = size_t(l.width) * 3;
    std::unique_ptr<unsigned char[]> pixels;
    try {
        pixels.reset(new unsigned char[stride * size_t(l.height)]);
    } catch (const std::bad_alloc&) {
        return false;
    }
    Pieces src;
    src.part[0] = reinterpret_cast<const unsigned char*>(jpeg.constData());
    src.size[0] = size_t(jpeg.size());
    src.size[1] = src.size[2] = 0;
    if (!decodeRows(src, l.width, l.height, [&](int y) { return pixels.get() + size_t(y) * stride; }, {}))
        return false;
    const int strips = stripsFor(l.width, l.height);
    prepare(strips);
    runPieces(strips, [&](int s) {
        if (stopping)
            return partDone(s, nullptr);
        const int first = int(long(l.height) * s / strips), end = int(long(l.height) * (s + 1) / strips);
        std::unique_ptr<StripEncoder> encoder;
        try {
            encoder = std::make_unique<StripEncoder>(l.width, end - first);
        } catch (const std::bad_alloc&) {
            return partDone(s, nullptr);
        }
        for (int y = first; y < end; ++y)
            encoder->addRow(pixels.get() + size_t(y) * stride, y > first ? pixels.get() + size_t(y - 1) * stride : nullptr);
        if (!encoder->finish(s + 1 == strips))
            encoder.reset();
        partDone(s, std::move(encoder));
    });
    return true;
}

PngMaking::PngMaking(QByteArray jpeg, std::function<void()> progressed) : d(std::make_unique<Impl>())
{
    d->jpeg = std::move(jpeg);
    d->progressed = std::move(progressed);
    try {
        d->thread = std::thread([impl = d.get()] { impl->make(); });
    } catch (const std::system_error&) {
        d->make(); // no thread to be had: made here
    }
}

PngMaking::~PngMaking()
{
    d->stopping = true;
    if (d->thread.joinable())
        d->thread.join();
}

PngMaking::State PngMaking::state() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->state;
}

size_t PngMaking::ready() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->readySize;
}

size_t PngMaking::read(size_t offset, char* out, size_t max) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const auto& segments = d->segments;
    // The segment that holds `offset`: the last one starting at or before it.
    auto it = std::upper_bound(segments.begin(), segments.end(), offset,
                               [](size_t o, const Impl::Segment& s) { return o < s.at; });
    if (it == segments.begin())
        return 0;
    --it;
    size_t n = 0;
    for (; it != segments.end() && n < max; ++it) {
        const size_t from = offset + n - it->at;
        if (from >= it->size)
            continue;
        const size_t take = std::min(it->size - from, max - n);
        std::memcpy(out + n, it->data + from, take);
        n += take;
    }
    return n;
}

QByteArray PngMaking::whole()
{
    if (d->thread.joinable())
        d->thread.join();
    if (state() != State::Done)
        return QByteArray();
    QByteArray png;
    try {
        png = QByteArray(qsizetype(d->readySize), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return QByteArray();
    }
    const auto& segments = d->segments;
    runPieces(int(segments.size()), [&](int i) {
        const Impl::Segment& s = segments[size_t(i)];
        std::memcpy(png.data() + s.at, s.data, s.size);
    });
    return png;
}

QByteArray pngOfJpeg(const QByteArray& jpeg)
{
    return PngMaking(jpeg).whole();
}

} // namespace zc
