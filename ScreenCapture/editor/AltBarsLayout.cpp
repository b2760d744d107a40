/*
 * Computes the geometry and image names of the two alternative toolbars and their colour swatches,
 * with no state kept between calls. The toolbar is built by filtering the shared tool table and
 * walking the result with a running x; the layout argument then picks image names, offsets and
 * colours at each step.
 */
#include "editor/AltBarsLayout.h"

#include "editor/BarsLayout.h"
#include "editor/ToolTable.h"

namespace zc {

namespace {

// The rows these layouts build: the flat layout's, then one more separator.
QList<ToolbarElement> altOrder()
{
    QList<ToolbarElement> order;
    for (const ToolRow& row : toolRows())
        if (row.altToolbar)
            order.append(toolbarElement(row));
    return order;
}

} // namespace

// isShown must hold a callable: it is asked once for each row, separators included, and once more
// for "rectsize". With every answer no, the standard layout is 8 points wide, the starting 3 plus
// the closing 5.
AltToolbarLayout layoutAltToolbar(AltLayout layout, const std::function<bool(const QString& key)>& isShown)
{
    const bool standard = layout == AltLayout::Standard;
    AltToolbarLayout out;
    int x = 3;
    for (const ToolbarElement& e : altOrder()) {
        if (!isShown(e.key)) {
            // The dark-grey layout keeps a small gap where this separator would have stood, so the
            // groups on either side do not run together.
            if (!standard && e.key == QLatin1String("barsplit1"))
                x += 5;
            continue;
        }
        AltToolbarElement a;
        a.key = e.key;
        a.separator = e.separator;
        a.extension = e.extension;
        a.nineCorner = e.nineCorner;
        if (e.separator) {
            a.frame = QRectF(x, 4, 14, 23);
            a.fore = standard ? AltImage{QStringLiteral("splitstd"), QRectF(0, 0, 1, 22), QRectF(7, 4, 1, 18)}
                              : AltImage{QStringLiteral("split"), QRectF(0, 0, 2, 2), QRectF(6, 2, 2, 18)};
            x += 14;
            out.elements.append(a);
            continue;
        }
        const bool finish = e.key == QLatin1String("finish");
        a.frame = QRectF(x, 5, finish ? 66 : 22, 22);
        // Extension buttons draw the host's image: the name stays empty.
        const QString name = e.extension ? QString() : (standard ? e.image + QStringLiteral("std") : e.image);
        a.fore = standard ? AltImage{name, QRectF(0, 0, 18, 18), QRectF(2, 2, 18, 18)}
                          : AltImage{name, QRectF(0, 0, 16, 16), QRectF(3, 3, 16, 16)};
        // The standard layout has hover icons only for the host's buttons.
        if (!standard && !e.extension)
            a.hoverFore = e.hoverImage;
        if (!standard)
            a.disabledImage = e.disabledImage;
        a.hoverBackground = standard ? QStringLiteral("btn_hover") : QStringLiteral("btn_hot");
        a.pushBackground = standard ? QStringLiteral("btn_push") : QStringLiteral("btn_hot");
        // The finish button's background stops 4 points short of its 66-point frame, while the
        // other buttons' backgrounds fill theirs.
        a.backgroundDst = QRectF(0, 0, finish ? 62 : 22, 22);
        // Most icons get a 5-point gap after their 22 points. "text" gets none, so the next
        // element starts right at its edge.
        x += finish ? 66 : e.key == QLatin1String("text") ? 22 : 27;
        out.elements.append(a);
    }
    out.sizeLabel = QRectF(x, 7, 80, 19);
    out.sizeLabelShown = isShown(QStringLiteral("rectsize"));
    out.width = out.sizeLabelShown ? x + 80 + 5 : x + 5;
    return out;
}

QList<AltSwatch> altSwatches(AltLayout layout)
{
    static const QColor palette[16] = {
        QColor(255, 255, 255), QColor(76, 76, 76),   QColor(255, 0, 0),   QColor(255, 255, 0),
        QColor(0, 255, 0),     QColor(0, 0, 255),    QColor(255, 0, 255), QColor(0, 255, 255),
        QColor(0, 0, 0),       QColor(125, 125, 125), QColor(125, 0, 0),  QColor(125, 125, 0),
        QColor(0, 125, 0),     QColor(0, 0, 125),    QColor(125, 0, 125), QColor(0, 125, 125),
    };
    const bool standard = layout == AltLayout::Standard;
    const qreal side = standard ? 15 : 12;
    QList<AltSwatch> out;
    // Tags start at 2, hence the shift into the palette. Tag 11 takes palette[9] and column 1 of
    // the second row, so its x is 150 and its y is 20 in the standard layout; with y upward, that
    // row is the upper one.
    for (int tag = 2; tag <= 17; ++tag) {
        const qreal y = tag <= 9 ? (standard ? 4 : 7) : (standard ? 20 : 23);
        out.append({tag, palette[tag - 2], QRectF(132 + 18 * ((tag - 2) % 8), y, side, side)});
    }
    return out;
}

QColor altBarColor(AltLayout layout, float alpha)
{
    // fromRgbF expects components from 0 to 1, so an alpha outside that range is clamped first.
    const float a = qBound(0.0f, alpha, 1.0f);
    return layout == AltLayout::Standard ? QColor::fromRgbF(234 / 255.0f, 238 / 255.0f, 245 / 255.0f, a)
                                         : QColor::fromRgbF(58 / 255.0f, 57 / 255.0f, 75 / 255.0f, a);
}

} // namespace zc
