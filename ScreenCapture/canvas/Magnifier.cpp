/*
 * Places the region's size label and the magnifier box, picks the screen patch to enlarge, and
 * reads the coordinates and colour under the cursor. Positions are in y-up points, but the readout
 * counts rows from the top.
 */
#include "canvas/Magnifier.h"

#include "canvas/Records.h"
#include "platform/Geometry.h"

#include <algorithm>

namespace zc::overlay {

QPoint sizeLabelOrigin(const QRectF& r, qreal H)
{
    int yb = truncInt(r.y() + r.height() + 8);
    // Too high for the screen, the label goes inside the region: with H 1080 and a top edge at
    // 1075, 1083 becomes 1047.
    if (yb > H)
        yb = truncInt(r.y() + r.height() - 28);
    return QPoint(truncInt(r.x() + 2), yb);
}

bool hasSizeLabel(const QRectF& region) { return truncInt(region.width()) != 0; }

QPoint magnifierOrigin(int drawType, const QPointF& c, const QRectF& r, qreal W, int B)
{
    int left, bottom;
    if (drawType != 0) {
        const int right = truncInt(r.x() + r.width());
        // Right of the region if the box fits there, otherwise left of it.
        left = right + kBoxWidth <= W ? right : truncInt(r.x() - kBoxWidth);
        if (left <= 0)
            left = 1;
        bottom = truncInt(r.y()) <= 0 ? 1 : truncInt(r.y()) - 1;
    } else {
        left = c.x() + 149 > W ? truncInt(c.x()) - 149 : truncInt(c.x()) + 5;
        bottom = truncInt(c.y()) - B < 25 ? truncInt(c.y()) + 25 : truncInt(c.y()) - B - 25;
    }
    return QPoint(left, bottom);
}

QRect zoomSource(const QPointF& c)
{
    return QRect(truncInt(c.x() - 17), truncInt(c.y() - 10), kPatchWidth, kPatchHeight);
}

Readout readout(const QPointF& c, qreal W, qreal H, const QImage& colorImage, double scale)
{
    Readout out;
    const double X = std::max(0.0, c.x());
    // The shown x drops the fraction while the sampled one rounds: 10.6 shows 10 but reads column
    // 11 at scale 1.
    out.x = truncInt(X);
    out.xi = truncInt(X + 0.5);
    out.yt = std::max(0, truncInt(H) - truncInt(std::max(0.0, c.y()) + 0.5));
    // Equality passes: at c.y 0 with H 1080, yt is 1080, and the bitmap check below rejects the
    // row.
    if (out.xi > truncInt(W) || out.yt > truncInt(H) || colorImage.isNull()) {
        out.outOfRange = true;
        return out;
    }
    const int column = truncInt(out.xi * scale), row = truncInt(out.yt * scale);
    if (column < 0 || row < 0 || column >= colorImage.width() || row >= colorImage.height())
        return out; // the far edge lies just outside the bitmap
    out.pixel = QPoint(column, row);
    const QRgb rgb = colorImage.pixel(column, row);
    out.colour = QColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
    return out;
}

QString textFamily() { return QStringLiteral("Arial"); }

QString textSample()
{
    // Holds every character readoutText can print; its hex digits are lower case, as %02x gives
    // them.
    return QStringLiteral("0123456789 *(),:#RGBabcdef") + startMagnifierLogoText() + defaultMagnifierLogoText(true)
           + defaultMagnifierLogoText(false);
}

ReadoutText readoutText(const Readout& r)
{
    return {QStringLiteral("(%1, %2)").arg(r.x).arg(r.yt),
            QString::asprintf("RGB:#%02x%02x%02x", r.colour.red(), r.colour.green(), r.colour.blue())};
}

} // namespace zc::overlay
