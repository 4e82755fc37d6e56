// Placement rules of the main window's button bars, kept apart from the
// widgets so they can be checked without a window:
// - the speed bars Panel3 and Panel4: buttons side by side from x = 4 with 4
//   pixels between them, all of them square glyph-only buttons while either
//   panel is too narrow for its captions;
// - the list page's paging panel Panel6: B_First and B_PgUp at the left,
//   B_PgDn and B_Last at the right, the home-page button centred between.
#pragma once

#include <array>
#include <vector>

namespace qb::app {

// Left edge and width of one button inside its panel.
struct TButtonPlace {
    int X = 0;
    int Width = 0;

    bool operator==(const TButtonPlace &) const = default;
};

struct TSpeedBarPlaces {
    bool GlyphOnly = false;
    std::vector<TButtonPlace> Panel3;
    std::vector<TButtonPlace> Panel4;
};

// Lays out both speed-bar panels (each panelWidth wide). fullWidths3/4 are the
// buttons' widths with captions, in tab order. A captioned bar turns
// glyph-only when the last button of either panel would end beyond the panel
// (4 + sum of widths + 4 x (n - 1) > panelWidth); a glyph-only bar gets its
// captions back only when 8 + sum of (full width + 4) - 4 fits inside each
// panel, so a width between the two keeps the current mode and the bar does
// not flicker while the window is dragged across the limit. Glyph-only
// buttons are buttonHeight wide.
TSpeedBarPlaces LayoutSpeedBar(const std::vector<int> &fullWidths3, const std::vector<int> &fullWidths4,
                               int panelWidth, int buttonHeight, bool glyphOnlyNow);

// The paging panel: First, PgUp, PgDn, Last and the home-page button.
struct TPagingPlaces {
    bool GlyphOnly = false;
    TButtonPlace First, PgUp, PgDn, Last, Sponsor;
};

// B_First at x = 4, B_PgUp 2 pixels after it, B_Last ending 4 pixels before
// the right edge, B_PgDn 2 pixels before B_Last, the home-page button
// (sponsorWidth wide) centred in the gap between B_PgUp and B_PgDn. The four
// buttons are square glyph-only buttons (buttonHeight wide) while the panel is
// narrower than their full widths + sponsorWidth + 12. fullWidths: First,
// PgUp, PgDn, Last.
TPagingPlaces LayoutPagingPanel(const std::array<int, 4> &fullWidths, int sponsorWidth, int panelWidth,
                                int buttonHeight);

} // namespace qb::app
