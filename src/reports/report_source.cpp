/*
 * Reads a report's records from a table file through its own read-only engine cursor and turns
 * field values into what the layout wants: formatted dates, decoded memo text, numbers and images.
 * ReportFields first drops columns whose fields the table lacks, so that TTableSource, built on
 * the pruned definition, keeps per-column lists that line up with the TColumnField list. Next
 * walks the records in the tag's order and admits them by the filter mark; in one-record mode it
 * gives a single bookmarked record. RunReportJob ties these to a print document and RunListReport.
 */
#include "report_source.h"

#include "field_layout.h"
#include "filter_list.h"
#include "filter_state.h"
#include "locale_formats.h"
#include "settings.h"
#include "table.h"
#include "text_file.h"

namespace qb::reports {

namespace {

QString DateText(engine::JulianDay day, const QString &format)
{
    // A day of zero or below gives empty text. Otherwise each token is replaced by its zero-padded
    // number: format "dd/mm/yyyy" on 2 March 2021 gives "02/03/2021".
    if (day <= 0)
        return QString();
    int y = 0, m = 0, d = 0;
    engine::ymdFromJulian(day, y, m, d);
    QString out = format;
    out.replace(QLatin1String("yyyy"), QString::number(y).rightJustified(4, QLatin1Char('0')));
    out.replace(QLatin1String("mm"), QString::number(m).rightJustified(2, QLatin1Char('0')));
    out.replace(QLatin1String("dd"), QString::number(d).rightJustified(2, QLatin1Char('0')));
    return out;
}

bool Admits(int state, const std::string &mark)
{
    if (state == store::FilterAllRecords)
        return true;
    // Only a mark whose first character is '2' to '9' counts; an empty mark or one starting with
    // '1' does not. The normal state admits only counted marks, any other state except all records
    // admits only the rest.
    const bool above1 = !mark.empty() && mark[0] > '1' && mark[0] <= '9';
    return state == store::FilterNormal ? above1 : !above1;
}

} // namespace

TFieldKind KindOfType(char type)
{
    switch (type) {
    case 'C': return TFieldKind::Text;
    case 'N': case 'F': case 'I': case 'Y': case 'O': return TFieldKind::Number;
    case 'D': case 'T': case '@': return TFieldKind::Date;
    case 'M': return TFieldKind::Memo;
    case 'B': case 'G': return TFieldKind::Picture;
    // Any letter not listed, including an unknown one, is Other.
    default: return TFieldKind::Other;
    }
}

int DefaultColumnWidth(char type, bool centimetres)
{
    double w = 2;
    switch (type) {
    case 'B': case 'G': w = 4; break;
    case 'M': w = 3; break;
    case 'F': case 'Y': case 'N': w = 1.5; break;
    case 'D': case 'T': case '@': w = 1; break;
    default: break;
    }
    // The width starts in inches and is scaled by 2.54 for centimetres, then by 100: a memo in
    // inches gives 3 * 100 = 300 before RoundEven.
    return RoundEven(w * (centimetres ? 2.54 : 1) * 100);
}

std::vector<TColumnField> ReportFields(TReportRec &def, const std::vector<engine::FieldDescriptor> &fields,
                                      const QStringList &labels)
{
    std::vector<TColumnField> out;
    std::vector<TReportColumn> kept;
    for (const TReportColumn c : def.Columns) {
        // Column field numbers leave out the system fields, so the descriptor index is offset by
        // their count; columns past the last descriptor are skipped.
        const int fieldNo = ColumnField(c) + store::SystemFieldCount;
        if (fieldNo >= int(fields.size()))
            continue;
        const engine::FieldDescriptor &fd = fields[size_t(fieldNo)];
        TColumnField f;
        // The label is taken by user field number when labels.dat has one, else the descriptor's
        // own name.
        f.Label = ColumnField(c) < labels.size() ? labels[ColumnField(c)] : QString::fromStdString(fd.name);
        f.Kind = KindOfType(fd.type);
        f.Size = fd.width;
        f.Decimals = fd.decimals > 0;
        out.push_back(f);
        kept.push_back(c);
    }
    // def.Columns keeps only the columns that got an entry, so both lists stay in the same order
    // and length as RunListReport requires.
    def.Columns = kept;
    return out;
}

TTableSource::TTableSource(const std::string &tablePath, const std::string &tag, int filterState,
                           const TReportRec &def, quint32 onlyRecord, const std::string &range)
    : filterState_(filterState), onlyRecord_(onlyRecord)
{
    cursor_ = engine::Cursor::open(tablePath, engine::OpenMode::ReadOnly);
    // Tag and range are ignored in one-record mode, where the record is reached by bookmark.
    if (!tag.empty() && !onlyRecord) {
        cursor_->selectTag(tag);
        if (!range.empty())
            cursor_->setRange(range, range);
    }
    const auto &fields = cursor_->fields();
    for (const TReportColumn c : def.Columns) {
        const int fieldNo = ColumnField(c) + store::SystemFieldCount;
        // Both lists get an entry for every column, with an empty format for non-dates, so both
        // are indexed by column number in Text and Number.
        fieldOf_.push_back(fieldNo);
        QString format;
        if (fieldNo < int(fields.size()) && KindOfType(fields[size_t(fieldNo)].type) == TFieldKind::Date) {
            int index = 0;
            // The Nth field of type 'D' in the table uses the Nth configured date format code;
            // when fewer codes exist, code "0" is used.
            for (int f = 0; f < fieldNo; ++f)
                if (fields[size_t(f)].type == 'D')
                    ++index;
            const QStringList &codes = store::DateFormats();
            format = store::DateFormatForCode(index < codes.size() ? codes[index] : QStringLiteral("0"),
                                              store::FilterList().Formats);
        }
        dateFormat_.push_back(format);
    }
}

TTableSource::~TTableSource() = default;

bool TTableSource::Next()
{
    // The first call goes to the bookmark and returns whether that worked; every later call
    // returns false.
    if (onlyRecord_) {
        if (started_)
            return false;
        started_ = true;
        return cursor_->goToBookmark(onlyRecord_);
    }
    // Tables without the mark field are filtered as if every mark were empty.
    const bool hasMark = store::kFilterMarkField < cursor_->fieldCount();
    for (bool on = started_ ? cursor_->next() : cursor_->first(); on; on = cursor_->next()) {
        started_ = true;
        if (filterState_ == store::FilterAllRecords
            || Admits(filterState_, hasMark ? cursor_->getText(store::kFilterMarkField) : std::string()))
            return true;
    }
    // Set even when the table is empty, so a later call uses next() rather than starting over.
    started_ = true;
    return false;
}

QString TTableSource::Text(int c)
{
    const int f = fieldOf_[size_t(c)];
    const char type = cursor_->fields()[size_t(f)].type;
    // Dates use this column's format from the constructor; memos are read from their blob and
    // decoded; pictures give no text.
    if (type == 'D')
        return DateText(cursor_->getDate(f), dateFormat_[size_t(c)]);
    if (type == 'M')
        return store::DecodeText(QByteArray::fromStdString(cursor_->readBlob(f)));
    if (type == 'B' || type == 'G')
        return QString();
    return QString::fromStdString(cursor_->getText(f));
}

long double TTableSource::Number(int c)
{
    const int f = fieldOf_[size_t(c)];
    const std::string text = cursor_->getText(f);
    // Unparsable text, such as an empty field, makes stold throw and the number is 0.
    try {
        return std::stold(text);
    } catch (...) {
        return 0;
    }
}

QImage TTableSource::Picture(int c)
{
    const std::string bytes = cursor_->readBlob(fieldOf_[size_t(c)]);
    // An empty blob gives a null image; bytes QImage cannot decode also give a null image.
    if (bytes.empty())
        return QImage();
    return QImage::fromData(QByteArray::fromStdString(bytes));
}

} // namespace qb::reports

#include "print_document.h"

namespace qb::reports {

TReportRunResult RunReportJob(TReportRec &def, const TReportContext &context,
                              const std::function<void(const QPicture &)> &sink,
                              const std::function<bool(int page)> &pageDone, const QString &dateText,
                              const std::function<void()> &working)
{
    // ReportFields prunes def.Columns before the source is built from def, so the source's field
    // numbers match the fields list.
    std::vector<TColumnField> fields = ReportFields(def, context.Fields, context.Labels);
    // The current record is passed only in one-record mode; 0 lets the source read the whole view.
    TTableSource source(context.TablePath, context.Tag, context.FilterState, def,
                        context.OneRecord ? context.CurrentRecord : 0, context.Range);
    print::TPrintDocument doc(ReportPageLayout(def));
    doc.PageSink = sink;
    TReportOptions options;
    options.OneRecord = context.OneRecord;
    options.DateText = dateText;
    options.PageDone = pageDone;
    options.Working = working;
    return RunListReport(doc, def, fields, source, options);
}

} // namespace qb::reports
