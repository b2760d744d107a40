#include "platform/RowDeflate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zc {

namespace {

// A block ends after this many literals and repeats: its codes fit what it
// holds, and the tokens stay in the processor's cache.
constexpr size_t kBlockTokens = 32768;
constexpr size_t kMaxRepeat = 258;
constexpr size_t kWindow = 32768;

// Four literals' codes and the bits left over fit the 64 bits of Bits.
constexpr int kMaxLiteralBits = 14;

constexpr int kLitCodes = 286, kDistCodes = 30, kLengthCodes = 19;

// Repeats in the token list: the flag, the length and which distance.
constexpr uint32_t kRepeat = 0x80000000u;

// Deflate's length and distance codes: the first value of each, and the
// number of extra bits that follow it.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the lengths of the code-length code are sent.
constexpr uint8_t kLengthOrder[kLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct Code {
    uint16_t symbol;
    uint8_t extraBits;
    uint16_t extra;
};

// The code of each repeat length, 3 to 258.
const std::array<Code, kMaxRepeat + 1>& lengthCodes()
{
    static const std::array<Code, kMaxRepeat + 1> table = [] {
        std::array<Code, kMaxRepeat + 1> t{};
        for (int c = 0; c < 29; ++c) {
            const int end = c == 28 ? 259 : kLengthBase[c] + (1 << kLengthExtra[c]);
            for (int len = kLengthBase[c]; len < end && len <= 258; ++len)
                t[size_t(len)] = Code{uint16_t(257 + c), kLengthExtra[c], uint16_t(len - kLengthBase[c])};
        }
        // 258 has a code of its own, with no extra bits.
        t[258] = Code{285, 0, 0};
        return t;
    }();
    return table;
}

Code distanceCode(size_t distance)
{
    int c = 29;
    while (kDistBase[c] > distance)
        --c;
    return Code{uint16_t(c), kDistExtra[c], uint16_t(distance - kDistBase[c])};
}

// Code lengths of at most `maxBits` for the frequencies (0 for a symbol
// not used), the shortest for the most frequent. At least two symbols get
// a code, as decoders want a complete code.
void codeLengths(const uint32_t* freq, int n, int maxBits, uint8_t* lengths)
{
    struct Symbol {
        uint32_t freq;
        uint16_t index;
    };
    Symbol s[kLitCodes];
    int used = 0;
    for (int i = 0; i < n; ++i)
        if (freq[i])
            s[used++] = Symbol{freq[i], uint16_t(i)};
    for (int i = 0; used < 2; ++i)
        if (!freq[i])
            s[used++] = Symbol{1, uint16_t(i)};
    std::sort(s, s + used, [](const Symbol& a, const Symbol& b) { return a.freq < b.freq || (a.freq == b.freq && a.index < b.index); });

    // Huffman's lengths, computed in place (Moffat and Katajainen): the
    // first pass pairs the nodes, the second sets the inner nodes' depths,
    // the third the leaves'.
    uint32_t a[kLitCodes];
    for (int i = 0; i < used; ++i)
        a[i] = s[i].freq;
    a[0] += a[1];
    int root = 0, leaf = 2;
    for (int next = 1; next < used - 1; ++next) {
        if (leaf >= used || a[root] < a[leaf]) {
            a[next] = a[root];
            a[root++] = uint32_t(next);
        } else {
            a[next] = a[leaf++];
        }
        if (leaf >= used || (root < next && a[root] < a[leaf])) {
            a[next] += a[root];
            a[root++] = uint32_t(next);
        } else {
            a[next] += a[leaf++];
        }
    }
    a[used - 2] = 0;
    for (int next = used - 3; next >= 0; --next)
        a[next] = a[a[next]] + 1;
    int available = 1, inner = 0, depth = 0;
    root = used - 2;
    int next = used - 1;
    while (available > 0) {
        while (root >= 0 && int(a[root]) == depth) {
            ++inner;
            --root;
        }
        while (available > inner) {
            a[next--] = uint32_t(depth);
            --available;
        }
        available = 2 * inner;
        ++depth;
        inner = 0;
    }

    // No code longer than maxBits: the longer ones are cut to it, then codes
    // are lengthened one by one, from the longest below maxBits, until the
    // code is complete again.
    int count[33] = {};
    for (int i = 0; i < used; ++i)
        ++count[std::min<uint32_t>(a[i], 32)];
    for (int l = maxBits + 1; l <= 32; ++l) {
        count[maxBits] += count[l];
        count[l] = 0;
    }
    uint32_t total = 0;
    for (int l = maxBits; l > 0; --l)
        total += uint32_t(count[l]) << (maxBits - l);
    while (total > (1u << maxBits)) {
        --count[maxBits];
        for (int l = maxBits - 1; l > 0; --l)
            if (count[l]) {
                --count[l];
                count[l + 1] += 2;
                break;
            }
        --total;
    }
    // The longest codes to the least frequent symbols.
    std::memset(lengths, 0, size_t(n));
    int k = 0;
    for (int l = maxBits; l > 0; --l)
        for (int c = count[l]; c > 0; --c)
            lengths[s[k++].index] = uint8_t(l);
}

// The canonical codes of the lengths, bit-reversed as deflate sends them
// (first bit lowest).
void canonicalCodes(const uint8_t* lengths, int n, uint16_t* codes)
{
    int count[16] = {};
    for (int i = 0; i < n; ++i)
        ++count[lengths[i]];
    count[0] = 0;
    uint16_t next[16] = {};
    for (int l = 1, code = 0; l < 16; ++l) {
        code = (code + count[l - 1]) << 1;
        next[l] = uint16_t(code);
    }
    for (int i = 0; i < n; ++i) {
        const int l = lengths[i];
        if (!l) {
            codes[i] = 0;
            continue;
        }
        uint16_t c = next[l]++, r = 0;
        for (int b = 0; b < l; ++b, c >>= 1)
            r = uint16_t(r << 1 | (c & 1));
        codes[i] = r;
    }
}

// The fixed codes' lengths.
void fixedLengths(uint8_t* lit, uint8_t* dist)
{
    for (int i = 0; i < 288; ++i)
        lit[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    for (int i = 0; i < kDistCodes; ++i)
        dist[i] = 5;
}

// The lengths of both codes as the code-length alphabet sends them: a
// symbol 0..18 with its extra bits in the upper byte.
int runLengths(const uint8_t* lengths, int n, uint16_t* out)
{
    int k = 0;
    for (int i = 0; i < n;) {
        const uint8_t l = lengths[i];
        int run = 1;
        while (i + run < n && lengths[i + run] == l)
            ++run;
        i += run;
        if (l == 0) {
            while (run >= 11) {
                const int r = std::min(run, 138);
                out[k++] = uint16_t(18 | (r - 11) << 8);
                run -= r;
            }
            if (run >= 3) {
                out[k++] = uint16_t(17 | (run - 3) << 8);
                run = 0;
            }
        } else {
            out[k++] = l;
            --run;
            while (run >= 3) {
                const int r = std::min(run, 6);
                out[k++] = uint16_t(16 | (r - 3) << 8);
                run -= r;
            }
        }
        while (run-- > 0)
            out[k++] = l;
    }
    return k;
}

constexpr int kRunExtraBits[3] = {2, 3, 7}; // of symbols 16, 17, 18

#if defined(__SSE2__)
// Bit j (0 to 15) set where three bytes from p + j repeat those 1, 3 or
// `row` bytes back (row 0: not looked at). Reads from p - 3 (p - row) to
// p + 31.
uint32_t repeatStarts(const unsigned char* p, size_t row)
{
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const auto starts = [&](size_t distance) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - distance));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 - distance));
        const uint32_t same = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a0, b0)))
            | uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a1, b1))) << 16;
        return same & same >> 1 & same >> 2;
    };
    uint32_t found = starts(1) | starts(3);
    if (row)
        found |= starts(row);
    return found & 0xFFFF;
}
#endif

size_t matchLength(const unsigned char* a, const unsigned char* b, size_t max)
{
    size_t len = 0;
    while (len + 8 <= max) {
        uint64_t x, y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        if (x != y)
            return len + size_t(__builtin_ctzll(x ^ y) >> 3);
        len += 8;
    }
    while (len < max && a[len] == b[len])
        ++len;
    return len;
}

} // namespace

RowDeflater::RowDeflater(size_t size, size_t rowBytes) : m_size(size)
{
    m_distance[0] = 1;
    m_distance[1] = 3;
    m_distance[2] = rowBytes;
    m_distances = rowBytes > 3 && rowBytes <= kWindow ? 3 : 2;
    std::memset(m_litFreq, 0, sizeof m_litFreq);
    std::memset(m_litFreq2, 0, sizeof m_litFreq2);
    std::memset(m_distFreq, 0, sizeof m_distFreq);
    // At most 9 bits a byte (the fixed codes' most), a block's header and
    // end for every block, the end of the part, and eight bytes that Bits
    // writes beyond.
    const size_t blocks = size / kBlockTokens + 2;
    const size_t bound = size + size / 8 + 300 * blocks + 64;
    try {
        m_tokens.reset(new uint32_t[kBlockTokens]);
        m_out.reset(new unsigned char[bound]);
    } catch (const std::bad_alloc&) {
        m_out.reset();
    }
    m_w.at = m_out.get();
}

RowDeflater::~RowDeflater() = default;

// The output's bits, first bit lowest, written out eight bytes at a time
// and moved on by the whole bytes filled (the buffer has room for the bytes
// written beyond). A block's bits are kept in a local copy, in registers.
// At most 56 bits between two flushes.
inline void RowDeflater::Bits::put(uint32_t value, int n)
{
    bits |= uint64_t(value) << count;
    count += n;
}

inline void RowDeflater::Bits::flush()
{
    std::memcpy(at, &bits, 8); // little-endian, as deflate's bytes are
    at += count >> 3;
    bits >>= count & ~7;
    count &= 7;
}

// To the next byte boundary.
inline void RowDeflater::Bits::align()
{
    flush();
    if (count) {
        ++at; // the partial byte, written by flush
        bits = 0;
        count = 0;
    }
}

void RowDeflater::add(const unsigned char* data, size_t size, size_t behind)
{
    if (!ok())
        return;
    size = std::min(size, m_size - m_given);
    m_given += size;
    const auto& lengths = lengthCodes();
    const unsigned char* d = data;
    const size_t row = m_distances == 3 ? m_distance[2] : SIZE_MAX;
    uint16_t distSymbol[3];
    for (int c = 0; c < m_distances; ++c)
        distSymbol[c] = distanceCode(m_distance[c]).symbol;
    uint32_t* tokens = m_tokens.get();
    size_t t = m_tokenCount;
    size_t i = 0;
    const auto blockFull = [&] {
        m_tokenCount = t;
        endBlock(false);
        t = 0;
    };
    while (i < size) {
#if defined(__SSE2__)
        // Literals up to the next place where a repeat may start, sixteen
        // places looked at a time: most of a detailed picture is literals.
        while (i + behind >= 3 && size - i >= 32) {
            const uint32_t starts = repeatStarts(d + i, i + behind >= row ? row : 0);
            const size_t n = starts ? size_t(__builtin_ctz(starts)) : 16;
            if (t + n > kBlockTokens)
                blockFull();
            // Two tables of counts, so that a byte repeated does not wait
            // for its own count.
            size_t k = 0;
            for (; k + 2 <= n; k += 2) {
                tokens[t + k] = d[i + k];
                tokens[t + k + 1] = d[i + k + 1];
                ++m_litFreq[d[i + k]];
                ++m_litFreq2[d[i + k + 1]];
            }
            if (k < n) {
                tokens[t + k] = d[i + k];
                ++m_litFreq[d[i + k]];
            }
            t += n;
            i += n;
            if (starts)
                break;
        }
#endif
        // One literal or repeat here.
        size_t best = 0;
        int which = 0;
        const size_t max = std::min(size - i, kMaxRepeat);
        if (max >= 3) {
            const unsigned char* p = d + i;
            for (int c = 0; c < m_distances && m_distance[c] <= i + behind; ++c) {
                const unsigned char* q = p - m_distance[c];
                if (q[0] != p[0] || q[1] != p[1] || q[2] != p[2])
                    continue;
                const size_t len = matchLength(p, q, max);
                if (len > best) {
                    best = len;
                    which = c;
                }
            }
        }
        if (t == kBlockTokens)
            blockFull();
        if (best >= 3) {
            tokens[t++] = kRepeat | uint32_t(best) << 2 | uint32_t(which);
            ++m_litFreq[lengths[best].symbol];
            ++m_distFreq[distSymbol[which]];
            i += best;
        } else {
            tokens[t++] = d[i];
            ++m_litFreq[d[i]];
            ++i;
        }
    }
    m_tokenCount = t;
}

void RowDeflater::finish(bool last)
{
    if (!ok())
        return;
    if (m_tokenCount > 0 || last)
        endBlock(last);
    if (!last) {
        // An empty stored block: the part ends on a byte boundary.
        m_w.put(0, 3);
        m_w.align();
        const unsigned char sync[4] = {0x00, 0x00, 0xFF, 0xFF};
        std::memcpy(m_w.at, sync, 4);
        m_w.at += 4;
    } else {
        m_w.align();
    }
    m_tokens.reset(); // only the output is kept
}

void RowDeflater::endBlock(bool final)
{
    ++m_litFreq[256]; // the end of the block
    for (int b = 0; b < 256; ++b)
        m_litFreq[b] += m_litFreq2[b];
    const auto& lengths = lengthCodes();

    // This block's own codes, and what sending them costs.
    uint8_t litLen[288], distLen[kDistCodes];
    // Literal codes of at most 14 bits: four of them are sent at once.
    codeLengths(m_litFreq, kLitCodes, kMaxLiteralBits, litLen);
    codeLengths(m_distFreq, kDistCodes, 15, distLen);
    int hlit = kLitCodes, hdist = kDistCodes;
    while (hlit > 257 && !litLen[hlit - 1])
        --hlit;
    while (hdist > 1 && !distLen[hdist - 1])
        --hdist;
    uint8_t both[kLitCodes + kDistCodes];
    std::memcpy(both, litLen, size_t(hlit));
    std::memcpy(both + hlit, distLen, size_t(hdist));
    uint16_t runs[kLitCodes + kDistCodes];
    const int runCount = runLengths(both, hlit + hdist, runs);
    uint32_t runFreq[kLengthCodes] = {};
    for (int i = 0; i < runCount; ++i)
        ++runFreq[runs[i] & 0xFF];
    uint8_t runLen[kLengthCodes];
    codeLengths(runFreq, kLengthCodes, 7, runLen);
    int hclen = kLengthCodes;
    while (hclen > 4 && !runLen[kLengthOrder[hclen - 1]])
        --hclen;

    uint8_t fixedLit[288], fixedDist[kDistCodes];
    fixedLengths(fixedLit, fixedDist);
    uint64_t extra = 0, dynamicBits = 3 + 14 + 3 * uint64_t(hclen), fixedBits = 3;
    for (int s = 0; s < kLitCodes; ++s) {
        if (s >= 257)
            extra += uint64_t(m_litFreq[s]) * kLengthExtra[s - 257];
        dynamicBits += uint64_t(m_litFreq[s]) * litLen[s];
        fixedBits += uint64_t(m_litFreq[s]) * fixedLit[s];
    }
    for (int s = 0; s < kDistCodes; ++s) {
        extra += uint64_t(m_distFreq[s]) * kDistExtra[s];
        dynamicBits += uint64_t(m_distFreq[s]) * distLen[s];
        fixedBits += uint64_t(m_distFreq[s]) * fixedDist[s];
    }
    for (int s = 0; s < kLengthCodes; ++s)
        dynamicBits += uint64_t(runFreq[s]) * (runLen[s] + (s >= 16 ? kRunExtraBits[s - 16] : 0));
    dynamicBits += extra;
    fixedBits += extra;
    {
        const bool fixed = fixedBits <= dynamicBits;
        const uint8_t* lit = fixed ? fixedLit : litLen;
        const uint8_t* dist = fixed ? fixedDist : distLen;
        uint16_t litCode[288], distCode[kDistCodes];
        canonicalCodes(lit, fixed ? 288 : kLitCodes, litCode);
        canonicalCodes(dist, kDistCodes, distCode);
        Bits w = m_w;
        w.put(final ? 1 : 0, 1);
        w.put(fixed ? 1 : 2, 2);
        if (!fixed) {
            uint16_t runCode[kLengthCodes];
            canonicalCodes(runLen, kLengthCodes, runCode);
            w.put(uint32_t(hlit - 257), 5);
            w.put(uint32_t(hdist - 1), 5);
            w.put(uint32_t(hclen - 4), 4);
            w.flush();
            for (int i = 0; i < hclen; ++i) {
                w.put(runLen[kLengthOrder[i]], 3);
                w.flush();
            }
            for (int i = 0; i < runCount; ++i) {
                const int s = runs[i] & 0xFF;
                w.put(runCode[s], runLen[s]);
                if (s >= 16)
                    w.put(uint32_t(runs[i] >> 8), kRunExtraBits[s - 16]);
                w.flush();
            }
        }
        // Each distance's code with its extra bits, sent as one.
        uint32_t distBits[3];
        int distCount[3];
        for (int c = 0; c < m_distances; ++c) {
            const Code dc = distanceCode(m_distance[c]);
            distBits[c] = distCode[dc.symbol] | uint32_t(dc.extra) << dist[dc.symbol];
            distCount[c] = dist[dc.symbol] + dc.extraBits;
        }
        // A literal's code with its length, one look-up.
        uint32_t literal[256];
        for (int b = 0; b < 256; ++b)
            literal[b] = uint32_t(litCode[b]) | uint32_t(lit[b]) << 16;
        const uint32_t* tokens = m_tokens.get();
        const size_t n = m_tokenCount;
        for (size_t k = 0; k < n;) {
            if (k + 4 <= n && !((tokens[k] | tokens[k + 1] | tokens[k + 2] | tokens[k + 3]) & kRepeat)) {
                for (size_t j = k; j < k + 4; ++j)
                    w.put(literal[tokens[j]] & 0xFFFF, int(literal[tokens[j]] >> 16));
                w.flush();
                k += 4;
                continue;
            }
            const uint32_t t = tokens[k++];
            if (!(t & kRepeat)) {
                w.put(literal[t] & 0xFFFF, int(literal[t] >> 16));
            } else {
                const Code& lc = lengths[(t >> 2) & 0x1FF];
                w.put(litCode[lc.symbol] | uint32_t(lc.extra) << lit[lc.symbol], lit[lc.symbol] + lc.extraBits);
                w.put(distBits[t & 3], distCount[t & 3]);
            }
            w.flush();
        }
        w.put(litCode[256], lit[256]);
        w.flush();
        m_w = w;
    }

    m_tokenCount = 0;
    std::memset(m_litFreq, 0, sizeof m_litFreq);
    std::memset(m_litFreq2, 0, sizeof m_litFreq2);
    std::memset(m_distFreq, 0, sizeof m_distFreq);
}

} // namespace zc
