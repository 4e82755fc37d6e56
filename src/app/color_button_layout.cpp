/*
 * Provides pure functions for the colours and geometry of the coloured buttons. Text widths come
 * from a function the caller supplies, so results depend only on the arguments. LayoutColumns
 * places the columns of a row, using CutToWidth for left-aligned texts and ElideToWidth for
 * right-aligned ones.
 */
#include "color_button_layout.h"

#include <algorithm>

namespace qb::app {

TButtonColors ColorsInUse(const TButtonColorSet &colors, bool enabled, bool focused, bool down)
{
    // A disabled button ignores both focus and down state.
    if (!enabled)
        return {QColor(128, 128, 128), QColor(192, 192, 192)};
    if (focused || down)
        return {colors.SelTextColor, colors.SelBgndColor};
    return {colors.TextColor, colors.BgndColor};
}

TPoint CaptionOrigin(int buttonWidth, int buttonHeight, int textWidth, int textHeight, bool pushed)
{
    // Example: an 80 x 20 button with a 50 x 14 caption gives (15, 3), or (16, 4) while pushed. A
    // caption wider than the button is clamped to x = 4.
    TPoint p{std::max(4, (buttonWidth - textWidth) / 2), std::max(1, (buttonHeight - textHeight) / 2)};
    if (pushed) {
        ++p.X;
        ++p.Y;
    }
    return p;
}

bool FocusRectangle(int buttonWidth, int buttonHeight, int &left, int &top, int &right, int &bottom)
{
    if (buttonHeight <= 16)
        return false;
    left = 6;
    top = 4;
    // The outputs are written even when the result is false. For example, a button 12 wide gives
    // right = 6 = left, so the function returns false.
    right = buttonWidth - 6;
    bottom = buttonHeight - 4;
    return right > left && bottom > top;
}

QString CutToWidth(const QString &text, int width, const TextWidthFn &textWidth)
{
    QString cut = text;
    // Drops one character at a time and measures again. A negative width ends with an empty
    // string.
    while (!cut.isEmpty() && textWidth(cut) > width) {
        cut.chop(1);
        // Never leave half of a surrogate pair at the end.
        if (!cut.isEmpty() && cut.back().isHighSurrogate())
            cut.chop(1);
    }
    return cut;
}

QString ElideToWidth(const QString &text, int width, const TextWidthFn &textWidth)
{
    if (textWidth(text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    if (textWidth(ellipsis) <= width)
        return CutToWidth(text, width - textWidth(ellipsis), textWidth) + ellipsis;
    const QString hash = QStringLiteral("#");
    return textWidth(hash) <= width ? hash : QString();
}

QVector<TPlacedColumn> LayoutColumns(const QVector<TButtonColumn> &columns, int buttonWidth, int gap,
                                     bool pushed, const TextWidthFn &textWidth)
{
    QVector<TPlacedColumn> placed;
    if (columns.isEmpty())
        return placed;
    const int count = static_cast<int>(columns.size());
    // A single zero-width column switches every column to the equal share, ignoring the widths the
    // others have.
    const bool shareEqually =
        std::any_of(columns.begin(), columns.end(), [](const TButtonColumn &c) { return c.Width == 0; });
    // Example: width 200, gap 4 and 3 columns give (200 - 8 - 8) / 3 = 61. The columns then span
    // 6..67 and 71..132, and the third, 136..197, is clipped to the limit 194.
    const int equalWidth = (buttonWidth - gap * (count - 1) - 8) / count;
    const int limit = buttonWidth - 6;
    const int shift = pushed ? 1 : 0;

    int x = 6;
    for (const TButtonColumn &column : columns) {
        const int width = shareEqually ? equalWidth : column.Width;
        const int left = x;
        const int right = std::min(x + width, limit);
        x += width + gap;
        // With widths and gap not negative, later columns start even further right, so the loop
        // can stop here.
        if (left >= limit)
            break;
        // An empty column is skipped, but x has already advanced past it and its gap.
        if (right <= left)
            continue;
        TPlacedColumn out;
        out.Left = left + shift;
        out.Right = right + shift;
        // Room is measured before the pushed shift, so pushing moves text without changing what
        // fits.
        const int room = right - left;
        if (column.RightAligned) {
            const QString blank = QStringLiteral(" ");
            // The blank's width is reserved first. TextX then puts the end of text plus blank
            // exactly at the right edge.
            const QString cut = ElideToWidth(column.Text, room - textWidth(blank), textWidth);
            out.Text = cut + blank;
            out.TextX = right - textWidth(out.Text) + shift;
        } else {
            out.Text = CutToWidth(column.Text, room, textWidth);
            out.TextX = left + shift;
        }
        placed.append(out);
    }
    return placed;
}

int ColumnTextTop(int buttonHeight, int textHeight, bool pushed)
{
    return std::max(2, (buttonHeight - textHeight) / 2) + (pushed ? 1 : 0);
}

} // namespace qb::app
