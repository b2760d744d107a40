#pragma once
// A deflate encoder made for the filtered rows of a PNG of a screen, several
// times faster than zlib's fastest level. It looks for repeats at three
// distances only: 1 (a run of one byte: after the Up filter a flat area is a
// run of zeros), 3 (a run of one RGB pixel) and the length of a row (the row
// above, filtered the same way). Each block gets Huffman codes of its own,
// or the fixed codes where they cost less; no block is stored, so that the
// rows need not be kept: the fixed codes never take more than 9 bits a byte.
//
// A part ends byte-aligned with an empty stored block (zlib's sync flush),
// or with the final block, so that parts deflated side by side, each with no
// reference to the ones before it, join into one deflate stream.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zc {

class RowDeflater {
public:
    // A part of at most `size` bytes in all, rows of `rowBytes` each.
    RowDeflater(size_t size, size_t rowBytes);
    ~RowDeflater();
    RowDeflater(const RowDeflater&) = delete;
    RowDeflater& operator=(const RowDeflater&) = delete;

    // False when there was no memory for the output.
    bool ok() const { return m_out != nullptr; }

    // Deflates the next `size` bytes at `data`. The `behind` bytes before
    // `data` are the last ones given before (0 for the part's first bytes);
    // repeats look back into them, never further than a row.
    void add(const unsigned char* data, size_t size, size_t behind);

    // Ends the part: byte-aligned for another part to follow, or with the
    // final block when `last`. The part's bytes are then
    // output()[0, outputSize()); nothing more may be added.
    void finish(bool last);
    const unsigned char* output() const { return m_out.get(); }
    size_t outputSize() const { return size_t(m_w.at - m_out.get()); }

private:
    void endBlock(bool final);

    size_t m_size;
    size_t m_given = 0;
    size_t m_distance[3]; // the distances looked at, shortest first
    int m_distances;      // how many of them the window reaches
    std::unique_ptr<uint32_t[]> m_tokens; // the block's literals and repeats
    size_t m_tokenCount = 0;
    uint32_t m_litFreq[286];
    uint32_t m_litFreq2[256]; // more counts of literals, added in at a block's end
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
