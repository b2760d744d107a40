// The clipboard PNG's deflater: parts deflated apart, joined, must inflate
// with zlib to exactly the bytes given, whatever the bytes, however they
// are handed over, and whatever the row length.
#include "platform/RowDeflate.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <QRandomGenerator>

#include <functional>
#include <vector>

namespace zc::test {

namespace {

using Bytes = std::vector<unsigned char>;

// Deflates `data` in `parts` parts (rows kept whole), each handed over
// `rowsAtOnce` rows at a time with the row before it behind, as the PNG
// encoder does, and inflates the joined parts with zlib.
Bytes roundTrip(const Bytes& data, size_t rowBytes, int parts, int rowsAtOnce)
{
    const size_t rows = data.size() / rowBytes;
    Bytes joined;
    for (int p = 0; p < parts; ++p) {
        const size_t first = rows * size_t(p) / size_t(parts), end = rows * size_t(p + 1) / size_t(parts);
        RowDeflater deflater((end - first) * rowBytes, rowBytes);
        EXPECT_TRUE(deflater.ok());
        // A copy of what is handed over, so that reading past it or behind
        // more than one row is caught by the address checks.
        for (size_t y = first; y < end; y += size_t(rowsAtOnce)) {
            const size_t n = std::min(size_t(rowsAtOnce), end - y);
            const size_t behind = y > first ? rowBytes : 0;
            Bytes piece(data.begin() + long((y * rowBytes) - behind), data.begin() + long((y + n) * rowBytes));
            deflater.add(piece.data() + behind, n * rowBytes, behind);
        }
        deflater.finish(p + 1 == parts);
        joined.insert(joined.end(), deflater.output(), deflater.output() + deflater.outputSize());
    }
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK); // raw deflate, no zlib header
    Bytes out(data.size() + 1);
    z.next_in = joined.data();
    z.avail_in = uInt(joined.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    EXPECT_EQ(result, Z_STREAM_END) << (z.msg ? z.msg : "");
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the final block";
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

Bytes make(size_t n, const std::function<unsigned char(size_t, QRandomGenerator&)>& byte)
{
    QRandomGenerator rng(7);
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = byte(i, rng);
    return b;
}

} // namespace

TEST(RowDeflate, InflatesToExactlyTheBytesGiven)
{
    struct Case {
        const char* name;
        size_t rowBytes, rows;
        std::function<unsigned char(size_t, QRandomGenerator&)> byte;
    };
    const auto noise = [](size_t, QRandomGenerator& r) { return static_cast<unsigned char>(r.bounded(256)); };
    // Only the bytes the fixed codes send in 9 bits: where no code of its
    // own helps much, the output is at its largest.
    const auto highNoise = [](size_t, QRandomGenerator& r) { return static_cast<unsigned char>(144 + r.bounded(112)); };
    const auto zeros = [](size_t, QRandomGenerator&) { return static_cast<unsigned char>(0); };
    const auto pixelRun = [](size_t i, QRandomGenerator&) { return static_cast<unsigned char>(i % 3 * 70 + 5); };
    // A row of noise repeated: only the row above matches.
    const auto sameRows = [](size_t rowBytes) {
        return [rowBytes](size_t i, QRandomGenerator&) { return static_cast<unsigned char>((i % rowBytes) * 2654435761u >> 13); };
    };
    // Flat stretches, runs of pixels, noise and short repeats mixed, as a
    // screenshot's filtered rows are.
    const auto mixed = [](size_t i, QRandomGenerator& r) {
        const size_t stretch = i / 97 % 5;
        return static_cast<unsigned char>(stretch == 0 ? 0 : stretch == 1 ? i % 3 : stretch == 2 ? r.bounded(256) : stretch == 3 ? i / 4 : 255);
    };
    const Case cases[] = {
        {"one byte", 1, 1, noise},
        {"a row of two", 2, 1, zeros},
        {"rows of four (one pixel), few", 4, 7, pixelRun},
        {"rows of four (one pixel), many", 4, 5000, mixed},
        {"31 bytes", 31, 1, zeros},
        {"33 bytes", 33, 1, pixelRun},
        {"noise, several blocks", 3001, 40, noise},
        {"9-bit noise, several blocks", 3001, 40, highNoise},
        {"zeros, runs longer than a repeat", 5761, 30, zeros},
        {"one pixel repeated", 5761, 30, pixelRun},
        {"the same row again and again", 1001, 60, sameRows(1001)},
        {"mixed", 11521, 20, mixed},
        {"8K rows", 23041, 20, mixed},
        {"rows longer than the window", 33001, 6, sameRows(33001)},
    };
    for (const Case& c : cases) {
        const Bytes data = make(c.rowBytes * c.rows, c.byte);
        for (const int parts : {1, 3})
            for (const int rowsAtOnce : {1, 16}) {
                if (size_t(parts) > c.rows)
                    continue;
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(parts) + " parts, "
                             + std::to_string(rowsAtOnce) + " rows at once");
                EXPECT_TRUE(roundTrip(data, c.rowBytes, parts, rowsAtOnce) == data);
            }
    }
}

} // namespace zc::test
