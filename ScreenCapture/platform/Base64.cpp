#include "platform/Base64.h"

#include "platform/Parallel.h"

#include <algorithm>
#include <thread>

namespace zc {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Below this a thread costs more than it saves.
constexpr qsizetype kPieceBytes = 256 * 1024;

// `n` bytes from `in` as base64 at `out`, padded at the end.
void encode(const unsigned char* in, qsizetype n, char* out)
{
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3, out += 4) {
        const unsigned v = (unsigned(in[i]) << 16) | (unsigned(in[i + 1]) << 8) | in[i + 2];
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = kAlphabet[(v >> 6) & 63];
        out[3] = kAlphabet[v & 63];
    }
    if (i < n) {
        const unsigned v = (unsigned(in[i]) << 16) | (i + 1 < n ? unsigned(in[i + 1]) << 8 : 0u);
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
        out[3] = '=';
    }
}

} // namespace

QByteArray toBase64(const QByteArray& data)
{
    const qsizetype n = data.size();
    if (n < 2 * kPieceBytes)
        return data.toBase64();
    QByteArray out((n + 2) / 3 * 4, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    // Pieces of whole 3-byte groups, each written at its own place; only
    // the last one can end in padding.
    const int pieces = int(std::clamp<qsizetype>(n / kPieceBytes, 1, std::max(1u, std::thread::hardware_concurrency())));
    const qsizetype step = n / pieces / 3 * 3;
    runPieces(pieces, [&](int p) {
        const qsizetype first = p * step;
        const qsizetype length = p == pieces - 1 ? n - first : step;
        encode(in + first, length, out.data() + first / 3 * 4);
    });
    return out;
}

} // namespace zc
