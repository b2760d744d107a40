#include "canvas/DimmedScreen.h"

#include "platform/Geometry.h"
#include "platform/Parallel.h"

#include <algorithm>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zc {

namespace {

// A band of the dimmed picture is made and drawn before the next: at most
// this many bytes are held at once (about 130 rows at 8K).
constexpr qsizetype kBandBytes = 256 << 10;

} // namespace

DimmedScreen::DimmedScreen(const QImage& screenshot, float alpha)
{
    if (screenshot.isNull())
        return;
    // A grab is RGB32 already and is shared, not copied.
    m_source = screenshot.convertToFormat(QImage::Format_RGB32);
    m_keep = 255 - qRound(alpha * 255.0f);
}

void DimmedScreen::dimRow(const uchar* in, uchar* out, int count) const
{
    // (v * keep + 127) / 255 for every byte, and an opaque fourth byte;
    // t / 255 is (t * 0x8081) >> 23 for every 16-bit t.
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), keep = _mm_set1_epi16(short(m_keep));
    const __m128i half = _mm_set1_epi16(127), magic = _mm_set1_epi16(short(0x8081));
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    const auto dim = [&](__m128i v) {
        return _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(v, keep), half), magic), 7);
    };
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(i) * 4));
        const __m128i d = _mm_packus_epi16(dim(_mm_unpacklo_epi8(v, zero)), dim(_mm_unpackhi_epi8(v, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 4), _mm_or_si128(d, opaque));
    }
#endif
    for (; i < count; ++i)
        for (int c = 0; c < 4; ++c)
            out[i * 4 + c] = c == 3 ? 0xFF : uchar((in[i * 4 + c] * m_keep + 127) / 255);
}

void DimmedScreen::dimInto(const QRect& r, QImage& out) const
{
    // Rows go to all cores: a band of a wide screen is a million pixels.
    const int rows = r.height();
    const int pieces = std::clamp(int(std::thread::hardware_concurrency()), 1, std::max(1, rows / 16));
    runPieces(pieces, [&](int t) {
        for (int y = t * rows / pieces; y < (t + 1) * rows / pieces; ++y)
            dimRow(m_source.constScanLine(r.y() + y) + size_t(r.x()) * 4, out.scanLine(y), r.width());
    });
}

QImage DimmedScreen::pixels(const QRect& wanted) const
{
    const QRect r = wanted & m_source.rect();
    if (r.isEmpty())
        return QImage();
    QImage out(r.size(), QImage::Format_RGB32);
    out.setDevicePixelRatio(m_source.devicePixelRatio());
    dimInto(r, out);
    return out;
}

QImage DimmedScreen::toImage() const { return pixels(m_source.rect()); }

void DimmedScreen::draw(GraphicsContext& g, const QRectF& rect) const
{
    if (m_source.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return;
    const qreal s = m_source.devicePixelRatio();
    const qreal H = imagePointSize(m_source).height();
    // The screenshot's pixels the rectangle touches.
    const QRectF top = flipRect(rect, H);
    const QRect touched =
        QRectF(top.x() * s, top.y() * s, top.width() * s, top.height() * s).toAlignedRect() & m_source.rect();
    if (touched.isEmpty())
        return;
    const int bandRows = int(std::max<qsizetype>(1, kBandBytes / (qsizetype(m_source.width()) * 4)));
    if (m_band.width() < m_source.width() || m_band.height() < bandRows)
        m_band = QImage(m_source.width(), bandRows, QImage::Format_RGB32);
    for (int y0 = touched.top(); y0 <= touched.bottom(); y0 += bandRows) {
        const QRect band(touched.x(), y0, touched.width(), std::min(bandRows, touched.bottom() + 1 - y0));
        // The band in y-up points of the screen, and the part of the
        // rectangle it holds: drawn from the band at the same place.
        const QRectF bandPoints = flipRect(QRectF(band.x() / s, band.y() / s, band.width() / s, band.height() / s), H);
        const QRectF part = rect & bandPoints;
        if (part.isEmpty())
            continue;
        QImage picture(m_band.bits(), band.width(), band.height(), m_band.bytesPerLine(), QImage::Format_RGB32);
        picture.setDevicePixelRatio(s);
        for (int y = 0; y < band.height(); ++y)
            dimRow(m_source.constScanLine(band.y() + y) + size_t(band.x()) * 4, picture.scanLine(y), band.width());
        g.drawImage(picture, part, part.translated(-bandPoints.topLeft()), CompositingOperation::Copy, 1.0);
    }
}

} // namespace zc
