/*
 * Turns the tool table into toolbar frames and finds room for the toolbar and colour bar around
 * the captured region. The element table is built once and filtered by visibility on each layout,
 * so a placed element refers back to it by index. Placement is separate and works from the bar
 * sizes it is given.
 */
#include "editor/BarsLayout.h"

#include "editor/ToolTable.h"

#include "platform/Geometry.h"

#include <climits>

namespace zc {

ToolbarElement toolbarElement(const ToolRow& row)
{
    const auto text = [](const char* name) { return name ? QString::fromLatin1(name) : QString(); };
    ToolbarElement e;
    e.key = QString::fromLatin1(row.key);
    e.image = text(row.image);
    e.hoverImage = text(row.hoverImage);
    e.disabledImage = text(row.disabledImage);
    e.separator = row.kind == ToolKind::Separator;
    e.nineCorner = row.nineCorner;
    e.extension = row.kind == ToolKind::HostButton;
    e.borderless = e.separator || e.extension;
    // Both advances leave 16 points after the element: 1 + 16 for a separator, 16 + 16 for an
    // icon.
    e.advance = e.separator ? 17 : 32;
    return e;
}

const std::vector<ToolbarElement>& toolbarElements()
{
    static const std::vector<ToolbarElement> table = [] {
        std::vector<ToolbarElement> t;
        for (const ToolRow& row : toolRows())
            if (row.flatToolbar)
                t.push_back(toolbarElement(row));
        return t;
    }();
    return table;
}

// An icon, a separator and an icon stand at 16, 48 and 65, and the width is 65 + 32 + 16 = 113.
ToolbarLayout layoutToolbar(const std::function<bool(const QString& key)>& isShown)
{
    ToolbarLayout layout;
    const std::vector<ToolbarElement>& table = toolbarElements();
    int x = 16;
    for (int i = 0; i < int(table.size()); ++i) {
        const ToolbarElement& e = table[size_t(i)];
        if (!isShown(e.key))
            continue;
        const QRectF frame = e.separator ? QRectF(x, 12, 1, 12) : QRectF(x, 10, 16, 16);
        layout.elements.append({i, frame});
        x += e.advance;
    }
    layout.width = x + 16;
    return layout;
}

int intValue(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    // Capping at each digit keeps a long number from overflowing: "99999999999" gives INT_MAX, and
    // with a minus sign -INT_MAX. Only one sign is taken, so "+-5" gives 0.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = qMin<long long>(value * 10 + (text[i].unicode() - u'0'), INT_MAX);
    return int(negative ? -value : value);
}

BarPlacement placeBars(const QRectF& region, double screenHeight, const BarSizes& sizes, bool withColorbar,
                       int narrowWidth)
{
    const double x = region.x(), y = region.y(), w = region.width(), h = region.height();
    const int TW = sizes.toolbarWidth, TH = sizes.toolbarHeight;
    const int CW = sizes.colorbarWidth, CH = sizes.colorbarHeight;
    const double H = screenHeight;

    int toolX = truncInt(x + w - TW - 3);
    if (toolX < 0)
        toolX = 0;
    const int top = truncInt(y) + truncInt(h);
    int toolY = truncInt(y - TH - 3);
    int colourY = 0;

    if (!withColorbar) {
        // The second test must see the result of the first. For a region filling a screen 900 high
        // and a bar 36 high, toolY goes from -39 to 903, then to 861 inside the region.
        if (toolY < 0)
            toolY = top + 3;
        if (toolY + TH + 3 > H)
            toolY = top - 3 - TH;
    } else {
        // Passing this test leaves at least TH points beneath the colour bar. With y = 50, h =
        // 300, TH = 36 and CH = 40, toolY is 11, less than 79, so the bars go above at 353 and
        // 392.
        if (toolY >= CH + TH + 3) {
            colourY = toolY - CH - 3;
        } else {
            toolY = top + 3;
            colourY = top + TH + 6;
        }
        if (toolY + TH + CH + 6 > H) {
            toolY = top - 3 - TH;
            colourY = top - TH - CH - 6;
        }
    }

    BarPlacement placed;
    placed.toolbar = QRectF(toolX, toolY, TW, TH);
    if (withColorbar) {
        int colourX = toolX;
        int width = CW;
        if (narrowWidth > 0) {
            width = narrowWidth;
            colourX = truncInt(float(toolX) + float(CW - narrowWidth) * 0.5f);
        }
        placed.colorbar = QRectF(colourX, colourY, width, CH);
    }
    return placed;
}

} // namespace zc
