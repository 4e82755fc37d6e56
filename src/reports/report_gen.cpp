/*
 * Lays out a list report on a print document, page by page, in one of two forms: columns, with one
 * row per record, or rows, with one labelled line per field. RunListReport builds a TRun, which
 * reads records from the TRecordSource, turns their values into text and draws them. BeginPage and
 * EndPage wrap every page. EndPage passes each finished page number to the options' PageDone
 * callback, and a false answer cancels the run. FitColumns may shorten the definition's column
 * list, and so the field list, to fit the printable width. Numbers are added to the totals as
 * their text is made. The free helpers check page sizes, build the page layout, format numbers and
 * wrap text.
 */
#include "report_gen.h"

#include "filter_list.h"
#include "print_document.h"

#include <QDate>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qb::reports {

namespace {

// Both pads are in inches; they are multiplied by u_ to give document units.
constexpr double kCellMarginInches = 0.04; // the inner margin of grid cells
constexpr double kRowPadInches = 0.03;     // above and below the text of a row

// Reads a length as stored in the definition and converts it to inches when the report's units are
// centimetres (Units == 1); otherwise the value is already in inches.
double Inches(const TReportRec &def, const QString &text)
{
    const double v = ReadUnits(text);
    return def.Units == 1 ? v * kInchesPerCm : v;
}

// The stored colour keeps red in the lowest byte, green in the next and blue in the third, so
// 0x0000FF gives red and 0xFF0000 gives blue.
QColor FontColour(qint32 bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

bool IsNumeric(const TColumnField &f) { return f.Kind == TFieldKind::Number; }

// One run of a report over a document.
class TRun {
public:
    // Stores the document's scale and rectangles once. For the flags read from the definition, 0
    // means "on": Totals == 0 turns totals on (only when some field is a number), FieldNames == 0
    // shows labels, and Grid == 0 draws lines, but only in the columns layout (Layout 0).
    TRun(print::TPrintDocument &doc, TReportRec &def, std::vector<TColumnField> &fields, TRecordSource &source,
         const TReportOptions &options)
        : doc_(doc), def_(def), fields_(fields), source_(source), options_(options)
    {
        u_ = doc.UnitsPerInch();
        text_ = doc.TextRect();
        paper_ = doc.PaperRect();
        date_ = options.DateText.isEmpty() ? QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)
                                           : options.DateText;
        for (const TColumnField &f : fields_)
            numeric_ += IsNumeric(f) ? 1 : 0;
        totalsOn_ = def.Totals == 0 && numeric_ > 0;
        totals_.assign(fields_.size(), 0.0L);
        fieldNames_ = def.FieldNames == 0;
        grid_ = def.Grid == 0 && def.Layout == 0;
        colour_ = FontColour(def.FontColor);
    }

    // When a PageDone answer cancelled the run, that page was already ended inside EndPage, so it
    // is not ended a second time.
    TReportRunResult Run()
    {
        BeginPage();
        if (def_.Layout == 1)
            RunRows();
        else
            RunColumns();
        if (!result_.Cancelled)
            EndPage();
        result_.Pages = doc_.PageNumber() - 1;
        return result_;
    }

private:
    // --- fonts and pages ---
    void ReportFont(bool bold = false, bool italic = false, bool underline = false)
    {
        // The size is at least 1 point. The definition's style bits are combined with the bold,
        // italic and underline asked for, so a caller can add these styles but cannot remove them.
        doc_.SetFont(def_.FontName, std::max(1, int(def_.FontSize)), bold || (def_.FontStyle & kStyleBold),
                     italic || (def_.FontStyle & kStyleItalic), underline || (def_.FontStyle & kStyleUnderline));
        doc_.SetFontStrikeOut(def_.FontStyle & kStyleStrikeOut);
    }

    QPainter &P() { return doc_.Painter(); }

    // Applies the document's current font and the colour, then draws one line centred vertically
    // and clipped to the rectangle, so long text is cut off at the cell edge. save/restore keeps
    // the clip from reaching later drawing.
    void DrawText(const QRectF &rect, const QString &text, Qt::Alignment align, const QColor &colour)
    {
        QPainter &p = P();
        p.setFont(doc_.Font());
        p.setPen(colour);
        p.save();
        p.setClipRect(rect);
        p.drawText(rect, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, text);
        p.restore();
    }

    // The date and the page number share one 8-point line, aligned left and right.
    void PageNumberLine(double top)
    {
        doc_.SetFont(QStringLiteral("Arial"), 8);
        const QRectF line(text_.left(), top, text_.width(), doc_.LineHeight());
        DrawText(line, QStringLiteral("Date ") + date_, Qt::AlignLeft, Qt::black);
        DrawText(line, QStringLiteral("Page ") + QString::number(doc_.PageNumber()), Qt::AlignRight, Qt::black);
    }

    // A page number at the top sits one line height above the text rectangle. A title prints on
    // every page when TitleOption is 1, otherwise only on page one. It is centred across the whole
    // paper width and followed by two blank lines. atTop_ marks a page with nothing drawn on it
    // yet.
    void BeginPage()
    {
        doc_.Painter();
        if (def_.PageNumOption == kPageNumTop) {
            doc_.SetFont(QStringLiteral("Arial"), 8);
            PageNumberLine(text_.top() - doc_.LineHeight());
        }
        doc_.SetY(text_.top());
        if (!def_.Title.isEmpty() && (def_.TitleOption == 1 || doc_.PageNumber() == 1)) {
            doc_.SetFont(QStringLiteral("Arial"), 24, false, false, true);
            const double h = doc_.LineHeight();
            const QRectF line(paper_.left(), doc_.Y(), paper_.width(), h);
            DrawText(line, def_.Title, Qt::AlignHCenter, Qt::black);
            ReportFont();
            doc_.SetY(doc_.Y() + h + 2 * doc_.LineHeight());
        } else {
            ReportFont();
        }
        atTop_ = true;
    }

    // The page line at the bottom sits half a line below the text rectangle. The page number is
    // read before the page is ended, so PageDone receives the number of the page just finished.
    void EndPage()
    {
        if (def_.PageNumOption == kPageNumBottom)
            PageNumberLine(text_.bottom() + 0.5 * doc_.LineHeight());
        const int page = doc_.PageNumber();
        doc_.EndCurrentPage();
        if (options_.PageDone && !options_.PageDone(page))
            result_.Cancelled = true;
    }

    // Ends the page and starts the next; false when the run was cancelled.
    bool NextPage()
    {
        EndPage();
        if (result_.Cancelled)
            return false;
        BeginPage();
        return true;
    }

    double Left() const { return doc_.Y(); }
    double Room() const { return text_.bottom() - doc_.Y(); }

    // With OneRecord set, only the first record is read. Working is called after each record that
    // is read.
    bool NextRecord()
    {
        if (options_.OneRecord) {
            if (recordsRead_ > 0)
                return false;
        }
        if (!source_.Next())
            return false;
        ++recordsRead_;
        if (options_.Working)
            options_.Working();
        return true;
    }

    // Numbers are added to the totals while their text is made, so each numeric field must be
    // formatted exactly once per record. MakeRow and RunRows each call this once per field.
    QString ValueText(int c)
    {
        const TColumnField &f = fields_[size_t(c)];
        if (IsNumeric(f)) {
            const long double v = source_.Number(c);
            if (totalsOn_)
                totals_[size_t(c)] += v;
            return FormatReportNumber(v, f.Decimals);
        }
        return source_.Text(c);
    }

    // --- columns layout ---
    struct TCell {
        QString Text;
        QStringList Lines; // memos: the lines still to print
        QImage Image;
        double ImageHeight = 0;
    };

    double RowPad() const { return kRowPadInches * u_; }

    // Draws a vertical line at the left of each column and one after the last column. The bottom
    // line is drawn only when asked for, so a row split across pages stays open at the foot.
    void CellLines(double x, double top, double height, bool bottomLine)
    {
        if (!grid_)
            return;
        QPainter &p = P();
        // A pen width of u_/96 is 1/96 inch.
        p.setPen(QPen(Qt::black, u_ / 96.0));
        double cx = x;
        for (double w : widths_) {
            p.drawLine(QPointF(cx, top), QPointF(cx, top + height));
            cx += w;
        }
        p.drawLine(QPointF(cx, top), QPointF(cx, top + height));
        if (bottomLine)
            p.drawLine(QPointF(x, top + height), QPointF(cx, top + height));
    }

    // A label is drawn only when it is narrower than its cell; otherwise the cell stays empty.
    // Labels are underlined when there is no grid.
    void HeaderRow()
    {
        if (!fieldNames_ && !grid_)
            return;
        ReportFont(true, false, !grid_);
        const double h = doc_.LineHeight() + 2 * RowPad();
        double x = text_.left();
        const double top = doc_.Y();
        QPainter &p = P();
        for (size_t c = 0; c < widths_.size(); ++c) {
            const QRectF cell(x, top, widths_[c], h);
            if (grid_) {
                p.setPen(QPen(Qt::black, u_ / 96.0));
                p.drawRect(cell);
            }
            const QString &label = fields_[c].Label;
            if (fieldNames_ && doc_.TextWidth(label) < cell.width())
                DrawText(cell, label, grid_ ? Qt::AlignHCenter : Qt::AlignLeft, Qt::black);
            x += widths_[c];
        }
        doc_.SetY(top + h);
        ReportFont();
    }

    // fields_ and totals_ are cut to the number of fitted columns, and the count of numeric fields
    // is taken again, so totals switch off when every numeric column was dropped.
    void RunColumns()
    {
        const double printable = text_.width() / u_;
        std::vector<double> inches = FitColumns(def_, printable);
        fields_.resize(inches.size());
        totals_.resize(inches.size());
        widths_.clear();
        for (double w : inches)
            widths_.push_back(w * u_);
        numeric_ = 0;
        for (const TColumnField &f : fields_)
            numeric_ += IsNumeric(f) ? 1 : 0;
        totalsOn_ = totalsOn_ && numeric_ > 0;
        if (widths_.empty())
            return;
        HeaderRow();
        std::vector<TCell> row;
        bool continuing = false;
        // When continuing is true, the last record still has memo lines left; they are drawn under
        // the new page's header without reading another record.
        for (;;) {
            if (!continuing) {
                if (!NextRecord())
                    break;
                row = MakeRow();
            }
            const double lh = doc_.LineHeight();
            double need = lh;
            bool hasPicture = false;
            for (const TCell &cell : row) {
                need = std::max(need, cell.Lines.size() * lh);
                if (!cell.Image.isNull()) {
                    need = std::max(need, cell.ImageHeight);
                    hasPicture = true;
                }
            }
            need += 2 * RowPad();
            // A row moves to the next page only when it does not fit and either holds a picture or
            // less than one padded line remains. Other rows are drawn in part by DrawRow. An empty
            // page never moves, so a row taller than a page cannot loop. For example, with lh 20
            // and pad 3, Room 24 moves the row; Room 30 draws 1 memo line.
            if (need > Room() && (hasPicture || Room() < lh + 2 * RowPad()) && !atTop_) {
                // Closes the bottom of the row left above before the page ends.
                CloseLastRow();
                if (!NextPage())
                    return;
                HeaderRow();
                continue;
            }
            continuing = DrawRow(row);
            if (continuing) {
                if (!NextPage())
                    return;
                HeaderRow();
            }
        }
        if (totalsOn_)
            TotalsRow();
    }

    // The inner width leaves out both grid margins. A picture's height keeps its aspect over the
    // column width less 0.2 inch: a 2-inch column at u_ = 100 and a 400×200 image give 180 × 100 /
    // 200... height 90. Text is cut to the field's Size, then shortened one character at a time
    // until it fits.
    std::vector<TCell> MakeRow()
    {
        std::vector<TCell> row(fields_.size());
        for (size_t c = 0; c < fields_.size(); ++c) {
            const TColumnField &f = fields_[c];
            TCell &cell = row[c];
            const double inner = widths_[c] - (grid_ ? 2 * kCellMarginInches * u_ : 0);
            if (f.Kind == TFieldKind::Picture) {
                cell.Image = source_.Picture(int(c));
                if (!cell.Image.isNull()) {
                    const double w = std::max(0.0, widths_[c] - 0.2 * u_);
                    cell.ImageHeight = w * cell.Image.height() / std::max(1, cell.Image.width());
                }
            } else if (f.Kind == TFieldKind::Memo) {
                cell.Lines = WrapText(doc_, source_.Text(int(c)), inner);
            } else {
                QString text = ValueText(int(c));
                if (f.Kind == TFieldKind::Text) {
                    if (f.Size > 0 && text.size() > f.Size)
                        text.truncate(f.Size);
                    while (!text.isEmpty() && doc_.TextWidth(text) > inner)
                        text.chop(1);
                }
                cell.Text = text;
            }
        }
        return row;
    }

    // Draws the row (or the part of its memos that fits); true when memo
    // lines remain for the next page.
    bool DrawRow(std::vector<TCell> &row)
    {
        const double lh = doc_.LineHeight();
        const double top = doc_.Y();
        // At least one line, so every row makes progress. For example, Room 100, pad 3 and lh 20
        // give (100 − 6) / 20, which is 4 lines.
        const int fitLines = std::max(1, int((Room() - 2 * RowPad()) / lh));
        bool more = false;
        double height = lh;
        double x = text_.left();
        for (size_t c = 0; c < row.size(); ++c) {
            TCell &cell = row[c];
            const double margin = grid_ ? kCellMarginInches * u_ : 0;
            const QRectF area(x + margin, top + RowPad(), widths_[c] - 2 * margin, lh);
            if (!cell.Image.isNull()) {
                const double w = std::max(0.0, widths_[c] - 0.2 * u_);
                double h = cell.ImageHeight;
                double iw = w;
                // The image keeps its aspect and is at least one line high.
                if (h > Room() - 2 * RowPad()) { // taller than a whole page: scaled down
                    h = std::max(lh, Room() - 2 * RowPad());
                    iw = h * cell.Image.width() / std::max(1, cell.Image.height());
                }
                P().drawImage(QRectF(x + 0.1 * u_, top + RowPad(), iw, h), cell.Image);
                height = std::max(height, h);
                // Cleared so that a row continued on the next page does not draw the picture
                // again.
                cell.Image = QImage();
            } else if (!cell.Lines.isEmpty()) {
                const int n = std::min<int>(fitLines, int(cell.Lines.size()));
                for (int i = 0; i < n; ++i)
                    DrawText(area.translated(0, i * lh), cell.Lines[i], Qt::AlignLeft, colour_);
                // The lines not drawn stay in the cell for the next page.
                cell.Lines = cell.Lines.mid(n);
                height = std::max(height, n * lh);
                more = more || !cell.Lines.isEmpty();
            } else if (!cell.Text.isEmpty()) {
                DrawText(area, cell.Text, IsNumeric(fields_[c]) ? Qt::AlignRight : Qt::AlignLeft, colour_);
                cell.Text.clear();
            }
            x += widths_[c];
        }
        height += 2 * RowPad();
        CellLines(text_.left(), top, height, !more);
        lastRowTop_ = top;
        lastRowHeight_ = height;
        doc_.SetY(top + height);
        atTop_ = false;
        return more;
    }

    void CloseLastRow()
    {
        if (grid_ && lastRowHeight_ > 0)
            CellLines(text_.left(), lastRowTop_, lastRowHeight_, true);
    }

    // The totals row moves to a new page, under the header, when it does not fit on a page that
    // already has content. "Totals:" goes in the first column only when that column is not a
    // number.
    void TotalsRow()
    {
        ReportFont(true);
        const double h = doc_.LineHeight() + 2 * RowPad();
        if (h > Room() && !atTop_) {
            if (!NextPage())
                return;
            HeaderRow();
            ReportFont(true);
        }
        const double top = doc_.Y();
        double x = text_.left();
        for (size_t c = 0; c < widths_.size(); ++c) {
            const double margin = grid_ ? kCellMarginInches * u_ : 0;
            const QRectF area(x + margin, top + RowPad(), widths_[c] - 2 * margin, doc_.LineHeight());
            if (IsNumeric(fields_[c]))
                DrawText(area, FormatReportNumber(totals_[c], fields_[c].Decimals), Qt::AlignRight, colour_);
            else if (c == 0)
                DrawText(area, QStringLiteral("Totals:"), Qt::AlignLeft, colour_);
            x += widths_[c];
        }
        CellLines(text_.left(), top, h, true);
        doc_.SetY(top + h);
        result_.Totals = true;
        ReportFont();
    }

    // --- rows layout ---
    void RunRows()
    {
        const int count = int(fields_.size());
        if (count == 0)
            return;
        ReportFont();
        double labelWidth = 0;
        for (const TColumnField &f : fields_)
            labelWidth = std::max(labelWidth, doc_.TextWidth(f.Label));
        labelWidth += 0.1 * u_;
        const double valueX = text_.left() + (fieldNames_ ? labelWidth : 0);
        const double valueWidth = text_.right() - valueX;
        while (NextRecord()) {
            for (int c = 0; c < count; ++c) {
                const TColumnField &f = fields_[size_t(c)];
                const double lh = doc_.LineHeight();
                // Every field except the last needs two free lines and the last needs one. With
                // fewer, a new page starts unless the page is still empty.
                const int needLines = c == count - 1 ? 1 : 2;
                if (LinesLeft() < needLines && !atTop_ && !NextPage())
                    return;
                bool continued = false;
                // Pictures are 2.2 inches wide with a height that keeps their aspect. A missing
                // picture takes one line.
                if (f.Kind == TFieldKind::Picture) {
                    const QImage image = source_.Picture(c);
                    const double w = 2.2 * u_;
                    double h = image.isNull() ? lh
                                              : w * image.height() / std::max(1, image.width());
                    if (h > Room() && !atTop_) {
                        if (!NextPage())
                            return;
                    }
                    RowLabel(f.Label, false);
                    double iw = w;
                    if (h > Room()) {
                        h = std::max(lh, Room());
                        iw = image.isNull() ? w : h * image.width() / std::max(1, image.height());
                    }
                    if (!image.isNull())
                        P().drawImage(QRectF(valueX, doc_.Y(), iw, h), image);
                    doc_.SetY(doc_.Y() + std::max(h, lh));
                } else if (f.Kind == TFieldKind::Memo) {
                    QStringList lines = WrapText(doc_, source_.Text(c), valueWidth);
                    if (lines.isEmpty())
                        lines << QString();
                    while (!lines.isEmpty()) {
                        if (LinesLeft() < 1 && !NextPage())
                            return;
                        RowLabel(f.Label, continued);
                        const int n = std::max(1, std::min<int>(LinesLeft(), int(lines.size())));
                        for (int i = 0; i < n; ++i) {
                            DrawText(QRectF(valueX, doc_.Y(), valueWidth, lh), lines[i], Qt::AlignLeft, colour_);
                            doc_.SetY(doc_.Y() + lh);
                        }
                        lines = lines.mid(n);
                        continued = true;
                        if (!lines.isEmpty() && !NextPage())
                            return;
                    }
                } else {
                    RowLabel(f.Label, false);
                    DrawText(QRectF(valueX, doc_.Y(), valueWidth, lh), ValueText(c), Qt::AlignLeft, colour_);
                    doc_.SetY(doc_.Y() + lh);
                }
                atTop_ = false;
            }
            // A blank line separates records when there is room for it.
            if (LinesLeft() > 0)
                doc_.SetY(doc_.Y() + doc_.LineHeight());
        }
        if (!totalsOn_)
            return;
        // The totals block starts a new page when four lines or fewer remain.
        if (LinesLeft() <= 4 && !NextPage())
            return;
        const double lh = doc_.LineHeight();
        doc_.SetY(doc_.Y() + lh);
        ReportFont(true, false, true);
        DrawText(QRectF(text_.left(), doc_.Y(), text_.width(), doc_.LineHeight()), QStringLiteral("Totals:"),
                 Qt::AlignLeft, Qt::black);
        doc_.SetY(doc_.Y() + 2 * doc_.LineHeight());
        ReportFont();
        for (int c = 0; c < count; ++c) {
            const TColumnField &f = fields_[size_t(c)];
            if (!IsNumeric(f))
                continue;
            if (LinesLeft() < 1 && !NextPage())
                return;
            RowLabel(f.Label, false);
            DrawText(QRectF(valueX, doc_.Y(), valueWidth, lh), FormatReportNumber(totals_[size_t(c)], f.Decimals),
                     Qt::AlignLeft, colour_);
            doc_.SetY(doc_.Y() + lh);
        }
        result_.Totals = true;
    }

    // The 0.01 absorbs rounding: Room 59.995 with lh 20 gives floor(60.005 / 20), which is 3
    // lines, not 2.
    int LinesLeft() const { return int(std::floor((Room() + 0.01) / doc_.LineHeight())); }

    // Draws the label in italic underline in the current family and size, on the same line as the
    // value, then restores the report font. A continued label draws nothing but still restores the
    // font.
    void RowLabel(const QString &label, bool continued)
    {
        if (!fieldNames_)
            return;
        const QFont keep = doc_.Font();
        doc_.SetFont(keep.family(), keep.pointSizeF(), false, true, true);
        if (!continued)
            DrawText(QRectF(text_.left(), doc_.Y(), text_.width(), doc_.LineHeight()), label, Qt::AlignLeft,
                     Qt::black);
        ReportFont();
    }

    print::TPrintDocument &doc_;
    TReportRec &def_;
    std::vector<TColumnField> &fields_;
    TRecordSource &source_;
    const TReportOptions &options_;
    double u_ = 96;
    QRectF text_, paper_;
    QString date_;
    int numeric_ = 0;
    bool totalsOn_ = false;
    bool fieldNames_ = true;
    bool grid_ = true;
    QColor colour_;
    std::vector<long double> totals_;
    std::vector<double> widths_;
    bool atTop_ = true;
    double lastRowTop_ = 0, lastRowHeight_ = 0;
    int recordsRead_ = 0;
    TReportRunResult result_;
};

} // namespace

// Landscape swaps width and height. Each printable size must be at least 1 in the definition's own
// units; the width is checked first. For example, width 8.5 with margins of 4 and 4 leaves 0.5,
// which gives kWidthMessage.
QString CheckPage(const TReportRec &def)
{
    const bool landscape = def.Orientation == 1;
    const double width = ReadUnits(landscape ? def.PageHeight : def.PageWidth);
    const double height = ReadUnits(landscape ? def.PageWidth : def.PageHeight);
    if (width - ReadUnits(def.LeftMargin) - ReadUnits(def.RightMargin) < 1)
        return kWidthMessage;
    if (height - ReadUnits(def.TopMargin) - ReadUnits(def.BottomMargin) < 1)
        return kHeightMessage;
    return QString();
}

// Paper codes not listed use the custom width and height, each at least one inch. Margins are
// clamped to zero or more. They are set after FullPageMode, so Qt does not limit them to the
// page's minimum margins.
QPageLayout ReportPageLayout(const TReportRec &def)
{
    QPageSize size;
    switch (def.PaperSize) {
    case kPaperLetter: size = QPageSize(QPageSize::Letter); break;
    case kPaperLegal: size = QPageSize(QPageSize::Legal); break;
    case kPaperA4: size = QPageSize(QPageSize::A4); break;
    case kPaperEnvelope10: size = QPageSize(QPageSize::Comm10E); break;
    default:
        size = QPageSize(QSizeF(std::max(1.0, Inches(def, def.PageWidth)), std::max(1.0, Inches(def, def.PageHeight))),
                         QPageSize::Inch, QString(), QPageSize::ExactMatch);
        break;
    }
    const QMarginsF margins(std::max(0.0, Inches(def, def.LeftMargin)), std::max(0.0, Inches(def, def.TopMargin)),
                            std::max(0.0, Inches(def, def.RightMargin)), std::max(0.0, Inches(def, def.BottomMargin)));
    QPageLayout layout(size, def.Orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Inch);
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMargins(margins);
    return layout;
}

// Stored widths are hundredths of the report's units, so 250 in centimetres becomes 2.5 cm times
// kInchesPerCm inches.
double ColumnInches(const TReportRec &def, TReportColumn column)
{
    const double w = ColumnWidth(column) / 100.0;
    return def.Units == 1 ? w * kInchesPerCm : w;
}

// Columns are added left to right until the next one would overflow. That column gets whatever
// width remains, and any later columns are dropped. def.Columns is cut to match. With a printable
// width of 7: widths 3, 3, 2 give 3, 3, 1, and widths 3, 4, 2 give 3, 4.
std::vector<double> FitColumns(TReportRec &def, double printable)
{
    std::vector<double> widths;
    double sum = 0;
    for (size_t i = 0; i < def.Columns.size(); ++i) {
        const double w = ColumnInches(def, def.Columns[i]);
        if (sum + w > printable + 1e-9) {
            // A column left with no width at all is dropped too.
            const double rest = printable - sum;
            if (rest > 1e-9)
                widths.push_back(rest);
            def.Columns.resize(widths.size());
            break;
        }
        widths.push_back(w);
        sum += w;
    }
    return widths;
}

// Rounds to two decimals or none and inserts the locale's thousand separator every three digits
// from the right. The minus sign is dropped when the rounded value is zero, so -0.004 gives
// "0.00". With "," and "." as separators, 1234567.891 gives "1,234,567.89".
QString FormatReportNumber(long double value, bool decimals)
{
    const store::TLocaleFormats &formats = store::FilterList().Formats;
    const int places = decimals ? 2 : 0;
    QString plain = QString::number(double(value), 'f', places);
    QString sign;
    if (plain.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        plain.remove(0, 1);
    }
    const int dot = plain.indexOf(QLatin1Char('.'));
    QString digits = dot >= 0 ? plain.left(dot) : plain;
    const QString fraction = dot >= 0 ? plain.mid(dot + 1) : QString();
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, formats.ThousandSeparator);
    if (sign == QLatin1String("-") && digits.count(QLatin1Char('0')) == digits.size()
        && fraction.count(QLatin1Char('0')) == fraction.size())
        sign.clear();
    return sign + digits + (fraction.isEmpty() ? QString() : formats.DecimalSeparator + fraction);
}

namespace {
// Removes trailing spaces only.
QString Trimmed(QString line)
{
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}
} // namespace

// Carriage returns are removed, paragraphs are split at line feeds and words at single spaces. The
// first word on a line is always taken; a word still too wide is broken before the longest prefix
// that fits, which is at least one character. Trailing blank lines are dropped, so empty text
// gives an empty list.
QStringList WrapText(const print::TPrintDocument &doc, const QString &text, double width)
{
    QStringList lines;
    QString normal = text;
    normal.remove(QLatin1Char('\r'));
    for (const QString &paragraph : normal.split(QLatin1Char('\n'))) {
        QString line;
        const QStringList words = paragraph.split(QLatin1Char(' '));
        for (const QString &word : words) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (doc.TextWidth(candidate) <= width || line.isEmpty()) {
                line = candidate;
            } else {
                lines << Trimmed(line);
                line = word;
            }
            // A word wider than the line is broken between characters.
            while (doc.TextWidth(line) > width && line.size() > 1) {
                int n = line.size() - 1;
                while (n > 1 && doc.TextWidth(line.left(n)) > width)
                    --n;
                lines << line.left(n);
                line = line.mid(n);
            }
        }
        lines << Trimmed(line);
    }
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

// def.Columns and fields may come back shorter, cut to the columns that fit the page.
TReportRunResult RunListReport(print::TPrintDocument &doc, TReportRec &def, std::vector<TColumnField> &fields,
                               TRecordSource &source, const TReportOptions &options)
{
    TRun run(doc, def, fields, source, options);
    return run.Run();
}

} // namespace qb::reports
