#pragma once
// A deflate encoder made for the filtered rows of a PNG of a screen, several
// times faster than zlib's fastest level. It looks for repeats at three
// distances only: 1 (a run of one byte: after the Up filter a flat area is a
// run of zeros), 3 (a run of one RGB pixel) and the length of a row (the row
// above, filtered the same way). Each block gets Huffman codes of its own
// (or the fixed codes, or is stored, whichever is smallest).
//
// A part ends byte-aligned with an empty stored block (zlib's sync flush),
// or with the final block, so that parts deflated side by side, each with no
// reference to the ones before it, join into one deflate stream.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zc {

class RowDeflater {
public:
    // Deflates the `size` bytes at `data`, rows of `rowBytes` each, as they
    // are filled in.
    RowDeflater(const unsigned char* data, size_t size, size_t rowBytes);
    ~RowDeflater();
    RowDeflater(const RowDeflater&) = delete;
    RowDeflater& operator=(const RowDeflater&) = delete;

    // False when there was no memory for the output.
    bool ok() const { return m_out != nullptr; }

    // Deflates the data up to `end` (its first `end` bytes are filled in and
    // stay unchanged). A repeat never reaches past `end`.
    void add(size_t end);

    // Deflates what is left and ends the part: byte-aligned for another part
    // to follow, or with the final block when `last`. The part's bytes are
    // then output()[0, outputSize()).
    void finish(bool last);
    const unsigned char* output() const { return m_out.get(); }
    size_t outputSize() const { return size_t(m_w.at - m_out.get()); }

private:
    struct Bits;
    void endBlock(bool final);
    void writeStored(size_t begin, size_t end, bool final);

    const unsigned char* m_data;
    size_t m_size;
    size_t m_distance[3];   // the distances looked at, shortest first
    int m_distances;        // how many of them a window can reach
    size_t m_pos = 0;       // deflated up to here
    size_t m_blockStart = 0;
    std::unique_ptr<uint32_t[]> m_tokens; // the block's literals and repeats
    size_t m_tokenCount = 0;
    uint32_t m_litFreq[286];
    uint32_t m_distFreq[30];
    std::unique_ptr<unsigned char[]> m_out;
    struct Bits {
        uint64_t bits = 0;
        int count = 0;
        unsigned char* at = nullptr;
        void put(uint32_t value, int n);
        void flush();
        void align();
    } m_w;
};

} // namespace zc
