#include "speed_bar_layout.h"

#include <cstddef>
#include <numeric>

namespace qb::app {

namespace {

constexpr int kEdge = 4;       // first button's x, last button's gap to the edge
constexpr int kSpacing = 4;    // between speed buttons
constexpr int kPagingGap = 2;  // between First/PgUp and PgDn/Last

// Right end of the last of the buttons laid side by side from x = 4.
int RowEnd(const std::vector<int> &widths)
{
    if (widths.empty())
        return 0;
    return kEdge + std::accumulate(widths.begin(), widths.end(), 0) + kSpacing * (int(widths.size()) - 1);
}

std::vector<TButtonPlace> PlaceRow(const std::vector<int> &fullWidths, bool glyphOnly, int buttonHeight)
{
    std::vector<TButtonPlace> places;
    places.reserve(fullWidths.size());
    int x = kEdge;
    for (int full : fullWidths) {
        const int w = glyphOnly ? buttonHeight : full;
        places.push_back({x, w});
        x += w + kSpacing;
    }
    return places;
}

} // namespace

TSpeedBarPlaces LayoutSpeedBar(const std::vector<int> &fullWidths3, const std::vector<int> &fullWidths4,
                               int panelWidth, int buttonHeight, bool glyphOnlyNow)
{
    const int end3 = RowEnd(fullWidths3);
    const int end4 = RowEnd(fullWidths4);
    bool glyphOnly = glyphOnlyNow;
    if (!glyphOnlyNow)
        glyphOnly = end3 > panelWidth || end4 > panelWidth;
    else
        // 8 + sum(full + 4) - 4 is the row's end plus a 4-pixel right margin;
        // an empty panel asks for nothing.
        glyphOnly = !((fullWidths3.empty() || end3 + kEdge <= panelWidth) &&
                      (fullWidths4.empty() || end4 + kEdge <= panelWidth));

    TSpeedBarPlaces result;
    result.GlyphOnly = glyphOnly;
    result.Panel3 = PlaceRow(fullWidths3, glyphOnly, buttonHeight);
    result.Panel4 = PlaceRow(fullWidths4, glyphOnly, buttonHeight);
    return result;
}

TPagingPlaces LayoutPagingPanel(const std::array<int, 4> &fullWidths, int sponsorWidth, int panelWidth,
                                int buttonHeight)
{
    const int full = std::accumulate(fullWidths.begin(), fullWidths.end(), 0);
    TPagingPlaces p;
    p.GlyphOnly = panelWidth < full + sponsorWidth + 12;
    const auto width = [&](int i) { return p.GlyphOnly ? buttonHeight : fullWidths[std::size_t(i)]; };
    p.First = {kEdge, width(0)};
    p.PgUp = {p.First.X + p.First.Width + kPagingGap, width(1)};
    p.Last = {panelWidth - kEdge - width(3), width(3)};
    p.PgDn = {p.Last.X - kPagingGap - width(2), width(2)};
    const int gapLeft = p.PgUp.X + p.PgUp.Width;
    p.Sponsor = {gapLeft + (p.PgDn.X - gapLeft - sponsorWidth) / 2, sponsorWidth};
    return p;
}

} // namespace qb::app
