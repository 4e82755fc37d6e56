// Laying out a list report on the print engine's pages: the page header
// (page number/date line, title), the columns layout (one row of cells per
// record, header row, grid, totals row, memos continued in the same columns
// on the next page) and the rows layout (a block of label/value lines per
// record), and the page footer.
//
// The records come from a TRecordSource (report_source.h reads the record
// table); the pages go to a TPrintDocument, whose PageSink may take them one
// at a time.
//
// Logic only (QtGui).
#pragma once

#include "report_def.h"

#include <QImage>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace qb::print {
class TPrintDocument;
}

namespace qb::reports {

enum class TFieldKind { Text, Number, Date, Memo, Picture, Other };

// What the layout needs of one column's field.
struct TColumnField {
    QString Label;
    TFieldKind Kind = TFieldKind::Text;
    int Size = 0;          // defined size of a text field
    bool Decimals = false; // numbers: two decimals when the field declares any
};

// The records of a report, one at a time.
class TRecordSource {
public:
    virtual ~TRecordSource() = default;
    // Moves to the first record on the first call, then to the next; false
    // at the end.
    virtual bool Next() = 0;
    // The value of column `c` (the column's field) of the current record:
    // display text of text, date and other fields, the number of numeric
    // fields, the text of memos, the image of pictures.
    virtual QString Text(int c) = 0;
    virtual long double Number(int c) = 0;
    virtual QImage Picture(int c) = 0;
};

// The page checks: an empty text when the page is usable, otherwise the
// warning to show.
QString CheckPage(const TReportRec &def);
inline const QString kWidthMessage = QStringLiteral("Left/Right Margins too large or Page Width too small!");
inline const QString kHeightMessage = QStringLiteral("Top/Bottom Margins too large or Page Heiht too small!");

// The paper, orientation and margins of a definition in inches.
QPageLayout ReportPageLayout(const TReportRec &def);

// Width of a column in inches.
double ColumnInches(const TReportRec &def, TReportColumn column);

// Fits the columns into `printable` inches: the first column at which the
// sum of widths exceeds it is narrowed to end at the right margin and every
// later column is removed from `def`. Gives the widths in inches.
std::vector<double> FitColumns(TReportRec &def, double printable);

// Numbers with thousands separators, 2 or 0 decimals.
QString FormatReportNumber(long double value, bool decimals);

// Word-wraps text into lines no wider than `width` (document units) in the
// document's current font.
QStringList WrapText(const print::TPrintDocument &doc, const QString &text, double width);

struct TReportOptions {
    bool OneRecord = false;
    QString DateText; // the page number/date line's date (today when empty)
    // Called after every finished page with its number; false cancels the
    // run after that page.
    std::function<bool(int page)> PageDone;
    // Called after every record read (a long page lets window events through).
    std::function<void()> Working;
};

struct TReportRunResult {
    int Pages = 0;
    bool Cancelled = false;
    bool Totals = false;   // a totals block was printed
};

// Runs the report: `fields` holds one entry per column of `def` (in the
// same order). The columns layout may drop columns from `def` (FitColumns),
// and `fields` with them. The document must have been made on
// ReportPageLayout(def).
TReportRunResult RunListReport(print::TPrintDocument &doc, TReportRec &def, std::vector<TColumnField> &fields,
                               TRecordSource &source, const TReportOptions &options);

} // namespace qb::reports
