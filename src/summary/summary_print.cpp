/*
 * Builds the printed summary table and places the printed graph. BuildSummaryReport hands three
 * callbacks to print::RunReport: one prints the title and header row, one prints the next item
 * row, and one prints the totals row. The row callback advances a counter it shares by reference
 * and reports false once the keys run out, which ends the item rows.
 */
#include "summary_print.h"

namespace qb::summary {

QStringList SummaryHeader(const QString &label)
{
    return {label, QStringLiteral("Count"), QStringLiteral("Amount"), QStringLiteral("   %")};
}

void BuildSummaryReport(print::TPrintDocument &document, const TSummaryTable &table)
{
    using print::TJustify;
    const QString arial = QStringLiteral("Arial");
    auto header = [&](print::TPrintDocument &doc) {
        // The title's font style is set before each header, and the body font and tab stops are
        // set again after it, so every page starts from the same layout.
        doc.SetFont(arial, 14, true, false, true);
        doc.PrintCentered(QStringLiteral("Summary By ") + table.Label);
        doc.NewLine(2);
        doc.SetFont(arial, 10);
        doc.ClearTabs();
        doc.AddTab({1.0, TJustify::Left, 4.5, 5, print::BoxAll, 0});
        doc.AddTab({-1, TJustify::Right, 0.5, 5, print::BoxAll, 0});
        doc.AddTab({-1, TJustify::Right, 1.0, 5, print::BoxAll, 0});
        doc.AddTab({-1, TJustify::Right, 0.5, 5, print::BoxAll, 0});
        doc.SetFontStyle(true, true, false);
        for (const QString &cell : SummaryHeader(table.Label))
            doc.PrintTab(cell);
        doc.NewLine();
        doc.SetFontStyle(false, false, false);
    };
    int row = 0;
    auto printRow = [&](print::TPrintDocument &doc) {
        // The row count comes from Keys alone. QStringList::value returns an empty string past the
        // end, so a shorter Counts, Amounts or Percents list prints blank cells rather than
        // failing.
        if (row >= table.Keys.size())
            return false;
        doc.PrintTab(table.Keys.value(row));
        doc.PrintTab(table.Counts.value(row));
        doc.PrintTab(table.Amounts.value(row));
        doc.PrintTab(table.Percents.value(row));
        doc.NewLine();
        ++row;
        return true;
    };
    auto totals = [&](print::TPrintDocument &doc) {
        doc.SetFontStyle(true, false, false);
        doc.PrintTab(QStringLiteral("Total :"));
        doc.PrintTab(table.TotalCount);
        doc.PrintTab(table.TotalAmount);
        // The percent column is left empty in the totals row.
        doc.PrintTab(QString());
        doc.NewLine();
        doc.SetFontStyle(false, false, false);
    };
    print::RunReport(document, header, printRow, totals);
}

QRectF GraphPrintRect(const QRectF &paper, const QSizeF &window)
{
    const double left = paper.left() + paper.width() / 10;
    const double top = paper.top() + paper.height() / 10;
    const double width = paper.width() * 8 / 10;
    // For example, a 1000 x 1500 page with a 400 x 300 window gives a rectangle at (100, 150), 800
    // wide and 800 * 300 / 400 = 600 tall. A window of zero width gives a square.
    double height = window.width() > 0 ? width * window.height() / window.width() : width;
    height = std::min(height, paper.bottom() - top);
    // The height is clamped at zero in case the paper's lower edge lies above the computed top.
    return QRectF(left, top, width, std::max(height, 0.0));
}

} // namespace qb::summary
