/*
 * Turns a label definition into printed label sheets. RunLabelJob maps the body entries to table
 * columns, drops entries whose field the table lacks, and opens a record source and a print
 * document laid out from the definition. PrintLabelRun then passes each sheet cell to
 * TLabelPrinter, which draws the header lines, the body lines and the logo inside that cell and
 * reads one record per label until records run out. LabelPaperInches, LabelPageLayout and
 * LabelSheet convert the definition's stored measures to inches, and CheckLabelDefinition checks
 * them before a run.
 */
#include "label_gen.h"

#include "print_document.h"
#include "report_source.h"
#include "settings.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace qb::reports {

namespace {

constexpr double kMemoRightGap = 0.1; // inches kept clear right of a memo

// The low byte is red, the next is green and the third is blue, so 0x0000FF gives (255, 0, 0).
QColor ColourOf(qint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

void SetStyledFont(print::TPrintDocument &doc, const QString &name, int size, quint8 style)
{
    // An empty name falls back to Arial, the size is clamped to 1..400, and the style byte's bits
    // become bold, italic and underline.
    doc.SetFont(name.isEmpty() ? QStringLiteral("Arial") : name, std::clamp(size, 1, 400), style & kStyleBold,
                style & kStyleItalic, style & kStyleUnderline);
}

// Removes characters from the end until the text fits `width`.
QString FitLine(const print::TPrintDocument &doc, QString text, double width)
{
    // Chops one character at a time, so it returns an empty string when nothing fits, for example
    // when the width is zero or negative.
    while (!text.isEmpty() && doc.TextWidth(text) > width)
        text.chop(1);
    return text;
}

// Draws one run of labels from a record source. It keeps references to the document, definition,
// fields, source and options, so those must outlive it.
class TLabelPrinter {
public:
    TLabelPrinter(print::TPrintDocument &doc, const TLabelRec &def, const std::vector<TLabelField> &fields,
                  TRecordSource &source, const TLabelOptions &options)
        : doc_(doc), def_(def), fields_(fields), source_(source), options_(options), u_(doc.UnitsPerInch())
    {
        // All offsets are converted to inches once, so each label only compares and scales them.
        bodyLeft_ = LabelInches(def, def.BodyLeft);
        bodyTop_ = LabelInches(def, def.BodyTop);
        headerLeft_ = LabelInches(def, def.HeaderLeft);
        headerTop_ = LabelInches(def, def.HeaderTop);
        logoLeft_ = LabelInches(def, def.LogoLeft);
        logoTop_ = LabelInches(def, def.LogoTop);
        // A FirstLabel of 0 or less still starts at cell 1.
        first_ = std::max(1, LabelCount(def.FirstLabel));
        // A missing file or a failed load leaves logo_ null, and Logo then draws nothing.
        if (!def.LogoFile.isEmpty() && QFileInfo(def.LogoFile).isFile())
            logo_.load(def.LogoFile);
        // The body's lines: runs of entries that continue the first.
        const TBodyItems items = BodyItems(def.Body);
        // Groups entries into lines: entry 0 and every entry that does not continue the one before
        // it start a new line. Continues flags false, true, false give lines {0,1} and {2}.
        for (size_t i = 0; i < items.size() && i < fields.size(); ++i) {
            if (i == 0 || !items[i].Continues)
                lines_.emplace_back();
            lines_.back().push_back(int(i));
        }
    }

    TLabelJobResult Run()
    {
        TLabelJobResult result;
        // The first record is read before any sheet starts, so an empty source returns the default
        // result without running RunLabels.
        if (!NextRecord())
            return result;
        // RunLabels calls the lambda for each cell, and the lambda's false return ends the run.
        const print::TLabelRunResult r = print::RunLabels(
            doc_, LabelSheet(def_),
            [this](print::TPrintDocument &, const print::TLabelCell &cell) { return Label(cell); },
            options_.SheetDone);
        result.Sheets = r.Sheets;
        result.Records = records_;
        result.Cancelled = r.Cancelled;
        return result;
    }

private:
    bool NextRecord()
    {
        // In one-record mode, the read after the first one reports the end.
        if (options_.OneRecord && read_ > 0)
            return false;
        if (!source_.Next())
            return false;
        ++read_;
        return true;
    }

    // Draws one label; false when no record is left for the next one.
    bool Label(const print::TLabelCell &cell)
    {
        // Cells before first_ on sheet 1 stay blank and use no record. With first_ 3, cells 1 and
        // 2 are skipped. Returning true keeps the run going.
        if (cell.Sheet == 1 && cell.Number < first_)
            return true; // left blank, no record used
        QPainter &p = doc_.Painter();
        // Clipping and translating let drawing use coordinates local to the label, and restore
        // undoes both before the next cell.
        p.save();
        p.setClipRect(cell.Rect);
        p.translate(cell.Rect.topLeft());
        const double width = cell.Rect.width() / u_, height = cell.Rect.height() / u_;
        HeaderFooter(p, width, height);
        if (bodyLeft_ < width && bodyTop_ < height)
            Body(p, width, height);
        Logo(p, width, height);
        p.restore();
        // Counts the label just drawn, then loads the record for the next cell.
        ++records_;
        return NextRecord();
    }

    // Prints a line at (x, y) inches when it fits inside the label's height.
    bool Line(QPainter &p, double x, double &y, double height, const QString &text, const QColor &colour)
    {
        const double lh = doc_.LineHeight() / u_;
        // The 1e-6 tolerance still prints a line that exactly fills the remaining height.
        if (y + lh > height + 1e-6)
            return false;
        p.setFont(doc_.Font());
        p.setPen(colour);
        // The rectangle is the measured text width plus two device units.
        p.drawText(QRectF(x * u_, y * u_, doc_.TextWidth(text) + 2, doc_.LineHeight()),
                   int(Qt::AlignLeft | Qt::AlignTop) | Qt::TextSingleLine, text);
        // y is a reference, so the caller's cursor moves down one line height.
        y += lh;
        return true;
    }

    void HeaderFooter(QPainter &p, double width, double height)
    {
        if (def_.HeaderText.isEmpty())
            return;
        SetStyledFont(doc_, def_.HeaderFontName, def_.HeaderFontSize, def_.HeaderFontStyle);
        const QColor colour = ColourOf(def_.HeaderFontColor);
        double y = headerTop_;
        // Room is in device units, matching TextWidth in FitLine.
        const double room = (width - headerLeft_) * u_;
        // Stops at the first header line that does not fit in the label's height.
        for (const QString &text : def_.HeaderText)
            if (!Line(p, headerLeft_, y, height, FitLine(doc_, text, room), colour))
                break;
    }

    QString Value(int c)
    {
        const TLabelField &f = fields_[size_t(c)];
        if (f.Kind == TFieldKind::Number) {
            // A blank number gives an empty string rather than a formatted zero.
            if (source_.Text(c).trimmed().isEmpty())
                return QString();
            return FormatReportNumber(source_.Number(c), f.Decimals);
        }
        return source_.Text(c).trimmed();
    }

    void Body(QPainter &p, double width, double height)
    {
        SetStyledFont(doc_, def_.BodyFontName, def_.BodyFontSize, def_.BodyFontStyle);
        const QColor colour = ColourOf(def_.BodyFontColor);
        double y = bodyTop_;
        const double room = (width - bodyLeft_) * u_;
        // Only the first entry of a line decides its kind. Memo and picture lines use only that
        // entry.
        for (const std::vector<int> &line : lines_) {
            const int c = line.front();
            const TFieldKind kind = fields_[size_t(c)].Kind;
            if (kind == TFieldKind::Memo) {
                // With a 2.5 inch label and a 0.2 inch body left, the memo wraps in 2.2 inches. A
                // memo line that does not fit ends the whole body.
                const double memoRoom = (width - kMemoRightGap - bodyLeft_) * u_;
                if (memoRoom <= 0)
                    continue;
                for (const QString &l : WrapText(doc_, source_.Text(c), memoRoom))
                    if (!Line(p, bodyLeft_, y, height, l, colour))
                        return;
                continue;
            }
            if (kind == TFieldKind::Picture) {
                const QImage image = source_.Picture(c);
                if (image.isNull())
                    continue;
                // The image's size in inches comes from its pixels and PixelsPerInch. It is drawn
                // whenever its top lies inside the label, and the cell's clip cuts off any part
                // that runs past the label.
                const QSizeF size(image.width() / options_.PixelsPerInch, image.height() / options_.PixelsPerInch);
                if (y >= height)
                    return;
                p.drawImage(QRectF(bodyLeft_ * u_, y * u_, size.width() * u_, size.height() * u_), image);
                y += size.height();
                continue;
            }
            QString text = Value(c);
            // Continuing entries are joined with single spaces, so "John" and "Smith" give "John
            // Smith". An empty value still adds its space.
            for (size_t k = 1; k < line.size(); ++k)
                text += QLatin1Char(' ') + Value(line[k]);
            if (!Line(p, bodyLeft_, y, height, FitLine(doc_, text, room), colour))
                return;
        }
    }

    void Logo(QPainter &p, double width, double height)
    {
        // A logo whose origin lies outside the label is not drawn. Otherwise it is drawn at its
        // natural size and clipped to the cell.
        if (logo_.isNull() || logoLeft_ >= width || logoTop_ >= height || logoLeft_ < 0 || logoTop_ < 0)
            return;
        const QSizeF size(logo_.width() / options_.PixelsPerInch, logo_.height() / options_.PixelsPerInch);
        p.drawImage(QRectF(logoLeft_ * u_, logoTop_ * u_, size.width() * u_, size.height() * u_), logo_);
    }

    print::TPrintDocument &doc_;
    const TLabelRec &def_;
    const std::vector<TLabelField> &fields_;
    TRecordSource &source_;
    const TLabelOptions &options_;
    const double u_;
    double bodyLeft_ = 0, bodyTop_ = 0, headerLeft_ = 0, headerTop_ = 0, logoLeft_ = 0, logoTop_ = 0;
    int first_ = 1;
    QImage logo_;
    std::vector<std::vector<int>> lines_;
    int read_ = 0, records_ = 0;
};

} // namespace

QSizeF LabelPaperInches(const TLabelRec &def)
{
    QSizeF size;
    switch (def.PaperSize) {
    case kLabelPaperLetter: size = QSizeF(8.5, 11); break;
    case kLabelPaperLegal: size = QSizeF(8.5, 14); break;
    // A4 is stored in centimetres and converted here. The default case uses the custom page width
    // and height.
    case kLabelPaperA4: size = QSizeF(21 * kInchesPerCm, 29.7 * kInchesPerCm); break;
    default: size = QSizeF(LabelInches(def, def.PageWidth), LabelInches(def, def.PageHeight)); break;
    }
    // Orientation 1 is landscape, so width and height are swapped.
    return def.Orientation == 1 ? size.transposed() : size;
}

QPageLayout LabelPageLayout(const TLabelRec &def)
{
    QPageSize size;
    switch (def.PaperSize) {
    case kLabelPaperLetter: size = QPageSize(QPageSize::Letter); break;
    case kLabelPaperLegal: size = QPageSize(QPageSize::Legal); break;
    case kLabelPaperA4: size = QPageSize(QPageSize::A4); break;
    default:
        // Each side of a custom size is at least 1 inch, and ExactMatch keeps that size instead of
        // snapping it to a standard one.
        size = QPageSize(QSizeF(std::max(1.0, LabelInches(def, def.PageWidth)), std::max(1.0, LabelInches(def, def.PageHeight))),
                         QPageSize::Inch, QString(), QPageSize::ExactMatch);
        break;
    }
    QPageLayout layout(size, def.Orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Inch);
    // Full-page mode with zero margins lets label positions be measured from the paper's edge.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

print::TLabelSheet LabelSheet(const TLabelRec &def)
{
    print::TLabelSheet s;
    s.Width = LabelInches(def, def.LabelWidth);
    s.Height = LabelInches(def, def.LabelHeight);
    s.PitchX = LabelInches(def, def.PitchX);
    s.PitchY = LabelInches(def, def.PitchY);
    s.Left = LabelInches(def, def.PageLeft);
    s.Top = LabelInches(def, def.PageTop);
    s.Across = LabelCount(def.Across);
    s.Down = LabelCount(def.Down);
    // Any shape other than round or rectangle prints as a rounded rectangle.
    s.Shape = def.Shape == kShapeRound ? print::TLabelShape::Round
        : def.Shape == kShapeRectangle ? print::TLabelShape::Rectangle
                                       : print::TLabelShape::RoundRect;
    return s;
}

QString CheckLabelDefinition(const TLabelRec &def)
{
    // The checks run in order (paper, then sheet, then first label), and the first failing check
    // gives the message.
    const QSizeF paper = LabelPaperInches(def);
    if (paper.width() <= 0 || paper.height() <= 0)
        return QStringLiteral("The page width and height must be greater than 0.");
    const print::TLabelSheet sheet = LabelSheet(def);
    const QString problem = print::CheckLabelSheet(sheet, paper.width(), paper.height());
    if (!problem.isEmpty())
        return problem;
    // A first label past the sheet would only waste a blank sheet.
    if (LabelCount(def.FirstLabel) > print::LabelsPerSheet(sheet))
        return QStringLiteral("Print From Label # must be between 1 and %1.").arg(print::LabelsPerSheet(sheet));
    return QString();
}

TLabelJobResult PrintLabelRun(print::TPrintDocument &doc, const TLabelRec &def, const std::vector<TLabelField> &fields,
                              TRecordSource &source, const TLabelOptions &options)
{
    TLabelPrinter printer(doc, def, fields, source, options);
    return printer.Run();
}

TLabelJobResult RunLabelJob(const TLabelRec &def, const TReportContext &context,
                            const std::function<void(const QPicture &)> &sink,
                            const std::function<bool(int sheet)> &sheetDone)
{
    // The body entries become the columns of a record source.
    TReportRec columns;
    std::vector<TLabelField> fields;
    for (const TBodyItem &item : BodyItems(def.Body)) {
        columns.Columns.push_back(MakeColumn(item.Field, 0));
        TLabelField f;
        // The table's field n is entry n + 2 of context.Fields. A field outside that range keeps
        // the default kind.
        const size_t fieldNo = size_t(item.Field) + 2;
        if (item.Field >= 0 && fieldNo < context.Fields.size()) {
            f.Kind = KindOfType(context.Fields[fieldNo].type);
            f.Decimals = context.Fields[fieldNo].decimals > 0;
        }
        fields.push_back(f);
    }
    // Entries whose field the table lacks are left out.
    TLabelRec body = def;
    {
        TBodyItems kept;
        const TBodyItems items = BodyItems(def.Body);
        std::vector<TLabelField> keptFields;
        TReportRec keptColumns;
        for (size_t i = 0; i < items.size(); ++i) {
            const size_t fieldNo = size_t(items[i].Field) + 2;
            if (items[i].Field < 0 || fieldNo >= context.Fields.size())
                continue;
            TBodyItem item = items[i];
            // The first kept entry always starts a line, because the entry it continued may have
            // been dropped.
            if (kept.empty())
                item.Continues = false;
            kept.push_back(item);
            keptFields.push_back(fields[i]);
            keptColumns.Columns.push_back(columns.Columns[i]);
        }
        body.Body = BodyEntries(kept);
        fields = keptFields;
        columns = keptColumns;
    }
    // One-record mode passes the current record to the source, and other runs pass 0.
    TTableSource source(context.TablePath, context.Tag, context.FilterState, columns,
                        context.OneRecord ? context.CurrentRecord : 0, context.Range);
    // The layout comes from the copy, whose page fields match def.
    print::TPrintDocument doc(LabelPageLayout(body));
    doc.PageSink = sink;
    TLabelOptions options;
    options.OneRecord = context.OneRecord;
    options.SheetDone = sheetDone;
    return PrintLabelRun(doc, body, fields, source, options);
}

} // namespace qb::reports
