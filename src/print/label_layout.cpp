/*
 * Places equal labels on sheets and drives a label run onto a TPrintDocument. LabelRect gives a
 * label's position in inches from its index, and CheckLabelSheet validates a sheet against the
 * paper before printing. RunLabels turns each rectangle into document units and draws all outlines
 * first. It then calls the per-label callback in order, ends a page after each sheet and asks
 * sheetDone whether to go on.
 */
#include "label_layout.h"

#include "print_document.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qb::print {

namespace {

// Measurements are typed to a few decimals: allow for their rounding.
constexpr double kTolerance = 0.01;

QString Inches(double v) { return QString::number(v, 'g', 6); }

} // namespace

QRectF LabelRect(const TLabelSheet &s, int index)
{
    // Across is floored at 1 so a sheet without columns cannot divide by zero; index 5 with 3
    // across is column 2, row 1.
    const int across = std::max(1, s.Across);
    const int column = index % across;
    const int row = index / across;
    return QRectF(s.Left + column * s.PitchX, s.Top + row * s.PitchY, s.Width, s.Height);
}

QString CheckLabelSheet(const TLabelSheet &s, double paperWidth, double paperHeight)
{
    const auto finite = [](double v) { return std::isfinite(v); };
    if (!finite(s.Width) || !finite(s.Height) || !finite(s.PitchX) || !finite(s.PitchY) || !finite(s.Left)
        || !finite(s.Top))
        return QStringLiteral("The label sizes are not numbers.");
    if (s.Width <= 0 || s.Height <= 0)
        return QStringLiteral("The label width and height must be greater than 0.");
    if (s.Across < 1 || s.Down < 1)
        return QStringLiteral("There must be at least one label across and one label down.");
    if (s.Left < 0 || s.Top < 0)
        return QStringLiteral("The page margins must not be negative.");
    // Pitch is checked only in a direction with more than one label, since a single column's pitch
    // is never used; the tolerance lets a pitch typed as 2.99 pass for a 3-inch label.
    if ((s.Across > 1 && s.PitchX < s.Width - kTolerance) || (s.Down > 1 && s.PitchY < s.Height - kTolerance))
        return QStringLiteral("The label pitch (size + gap) must not be smaller than the label size.");
    if (s.Width > paperWidth + kTolerance || s.Height > paperHeight + kTolerance)
        return QStringLiteral("A label is larger than the page (%1 x %2 inches).").arg(Inches(paperWidth), Inches(paperHeight));
    // The far edge is the last label's start plus its size: 3 across at 2.75 pitch, 2.625 wide,
    // from a 0.1875 margin gives 0.1875 + 5.5 + 2.625 = 8.3125 inches.
    const double right = s.Left + (s.Across - 1) * s.PitchX + s.Width;
    const double bottom = s.Top + (s.Down - 1) * s.PitchY + s.Height;
    if (right > paperWidth + kTolerance || bottom > paperHeight + kTolerance)
        return QStringLiteral("The labels do not fit on the page (%1 x %2 inches).").arg(Inches(paperWidth), Inches(paperHeight));
    return QString();
}

void DrawLabelOutline(QPainter &p, const QRectF &r, TLabelShape shape, double unitsPerInch)
{
    p.save();
    // The pen is 1/144 inch wide whatever the document's resolution.
    p.setPen(QPen(QColor(160, 160, 160), unitsPerInch / 144.0));
    p.setBrush(Qt::NoBrush);
    switch (shape) {
    case TLabelShape::Rectangle:
        p.drawRect(r);
        break;
    case TLabelShape::Round:
        p.drawEllipse(r);
        break;
    case TLabelShape::RoundRect: {
        // The corner radius is an eighth of an inch, but never more than a quarter of the label's
        // width or height, so small labels keep some straight edge between the corners.
        const double radius = std::min({unitsPerInch / 8.0, r.width() / 4, r.height() / 4});
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    }
    p.restore();
}

TLabelRunResult RunLabels(TPrintDocument &document, const TLabelSheet &sheet,
                          const std::function<bool(TPrintDocument &, const TLabelCell &)> &printLabel,
                          const std::function<bool(int sheet)> &sheetDone)
{
    TLabelRunResult result;
    const int perSheet = LabelsPerSheet(sheet);
    // An empty sheet or a missing callback returns a zero result without opening a page.
    if (perSheet == 0 || !printLabel)
        return result;
    const double u = document.UnitsPerInch();
    const auto toUnits = [u](const QRectF &r) { return QRectF(r.x() * u, r.y() * u, r.width() * u, r.height() * u); };
    bool more = true;
    while (more) {
        const int sheetNo = result.Sheets + 1;
        QPainter &p = document.Painter();
        // Outlines for every position are drawn before any label, so they also appear on a last
        // sheet that is only partly filled.
        if (sheet.Outlines)
            for (int i = 0; i < perSheet; ++i)
                DrawLabelOutline(p, toUnits(LabelRect(sheet, i)), sheet.Shape, u);
        for (int i = 0; i < perSheet && more; ++i) {
            TLabelCell cell;
            cell.Sheet = sheetNo;
            cell.Number = i + 1;
            cell.Column = i % sheet.Across;
            cell.Row = i / sheet.Across;
            cell.Rect = toUnits(LabelRect(sheet, i));
            // Saving and restoring the painter around each label keeps one callback's pen, font or
            // clip from carrying into the next label.
            p.save();
            more = printLabel(document, cell);
            document.Painter().restore();
            // Counted even when the callback reports that no label follows, so Labels includes the
            // last one drawn.
            ++result.Labels;
        }
        document.EndCurrentPage();
        ++result.Sheets;
        // Cancelled is set only when labels were still to come; a sheetDone returning false after
        // the last label leaves it false.
        if (sheetDone && !sheetDone(sheetNo)) {
            result.Cancelled = more;
            break;
        }
    }
    return result;
}

} // namespace qb::print
