// Colour and layout rules of the coloured buttons, kept apart from painting so
// they can be checked without a window: which colours a button shows in each
// state, where its caption goes, and how a row button lays out its columns
// (widths, gaps, cut texts, right alignment).
#pragma once

#include <QColor>
#include <QString>
#include <QVector>

#include <functional>

namespace qb::app {

struct TButtonColors {
    QColor Text;
    QColor Background;

    bool operator==(const TButtonColors &) const = default;
};

// A button's four colours and the state that picks between them.
struct TButtonColorSet {
    QColor TextColor = Qt::black;
    QColor BgndColor = QColor(192, 192, 192);
    QColor SelTextColor = Qt::black;
    QColor SelBgndColor = QColor(192, 192, 192);
};

// Disabled: gray text on silver. Focused or down (stays down and selected):
// the selected colours. Otherwise the normal ones.
TButtonColors ColorsInUse(const TButtonColorSet &colors, bool enabled, bool focused, bool down);

// Top-left corner of a caption of the given size: centred, at least 4 pixels
// from the left and 1 from the top, one pixel right and down while pushed.
struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint &) const = default;
};
TPoint CaptionOrigin(int buttonWidth, int buttonHeight, int textWidth, int textHeight, bool pushed);

// The dotted focus rectangle: 6 pixels in from the sides, 4 from top and
// bottom; only for buttons taller than 16 pixels (false otherwise).
bool FocusRectangle(int buttonWidth, int buttonHeight, int &left, int &top, int &right, int &bottom);

// One column of a row button.
struct TButtonColumn {
    QString Text;
    int Width = 0; // pixels; 0 while the column has no width yet
    bool RightAligned = false;

    bool operator==(const TButtonColumn &) const = default;
};

// Where a column's text is drawn: the text (cut to fit, with the trailing blank
// of a right-aligned column), its x, and the column's clip [Left, Right).
struct TPlacedColumn {
    QString Text;
    int TextX = 0;
    int Left = 0;
    int Right = 0;

    bool operator==(const TPlacedColumn &) const = default;
};

using TextWidthFn = std::function<int(const QString &)>;

// `text` with characters dropped from its end until it is at most `width`
// pixels wide (possibly empty).
QString CutToWidth(const QString &text, int width, const TextWidthFn &textWidth);

// `text` as it fits `width` pixels: whole, or cut with "…" at its end, or
// "#" when not even that fits (empty when nothing does). For numbers, whose
// cut-off form would read as another number.
QString ElideToWidth(const QString &text, int width, const TextWidthFn &textWidth);

// Lays out the columns of a row button `buttonWidth` wide: the first starts 6
// pixels from the left, each next one `gap` pixels after the previous; when a
// column has no width yet, all columns share the button width less the gaps
// and 8 pixels equally; no column reaches beyond buttonWidth - 6. A text too
// wide loses characters at its end; a right-aligned text (a number) gets one
// trailing blank, ends at the column's right edge and, too wide, is elided
// (ElideToWidth) rather than cut into another number. Pushed shifts everything 1 pixel
// right. Columns that start beyond the limit are left out.
QVector<TPlacedColumn> LayoutColumns(const QVector<TButtonColumn> &columns, int buttonWidth, int gap,
                                     bool pushed, const TextWidthFn &textWidth);

// Top of a row button's column texts: centred, at least 2; plus 1 when pushed.
int ColumnTextTop(int buttonHeight, int textHeight, bool pushed);

} // namespace qb::app
