/*
 * Keeps the filter's conditions, stores them as tagged byte streams and turns them into per-record
 * marks. PrepareCondition prepares each condition's typed values once: it upper-cases them and
 * reads them as numbers or dates. Before marking, Compile turns the conditions in force for one
 * table into CompiledCondition entries, so MatchesCompiled only has to read each record's fields.
 * ApplyFilter walks every record and writes marks through edit and post, while the before-post
 * hook recomputes the mark of any posted record; during that walk active_ lets the hook reuse the
 * same compiled list. Templates reuse the byte format through TFilterTemplateKind, and KindFor
 * points the shared template list at another filter list for a while.
 */
#include "filter_list.h"

#include "paths.h"
#include "settings.h"
#include "tables.h"
#include "tagged_stream.h"
#include "text_file.h"

#include <QDate>

#include <charconv>
#include <string>
#include <vector>

namespace qb::store {

namespace {

// Found in Settings().SettingsDir by FilterFilePath; an empty settings directory gives no path, so
// loading and saving this file both fail.
const QString kFilterFile = QStringLiteral("filter.dat");

// The caption of the progress window while a filter is applied.
const QString kApplyingCaption = QStringLiteral("Applying Filter - Please Wait...");
// Added to an engine error that stopped applying a filter.
const QString kNotAppliedNote = QStringLiteral("\rThe filter was not applied; the view stays as it was.");

// Folds only the bytes a to z and leaves every other byte unchanged, including each byte of a
// multi-byte UTF-8 character, so it agrees with UpperAscii on the QString side.
void UpperAsciiInPlace(std::string &text)
{
    for (char &c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

// The UTF-8 bytes of the text with a to z upper-cased; text conditions compare these against the
// record's text, which UpperAsciiInPlace folds the same way.
std::string UpperUtf8(const QString &text)
{
    std::string bytes = text.toStdString();
    UpperAsciiInPlace(bytes);
    return bytes;
}

// The order of day, month and year in a date format: a string of three
// letters "m", "d", "y".
QString DateOrder(int dateFormat, const TLocaleFormats &formats)
{
    // Codes 0 to 2 fix the order; any other code (3) takes it from the locale.
    switch (dateFormat) {
    case 0:
        return QStringLiteral("mdy");
    case 1:
        return QStringLiteral("dmy");
    case 2:
        return QStringLiteral("ymd");
    default:
        break;
    }
    // Collects the first occurrence of each of d, m and y from the locale's short date format, so
    // "d.M.yyyy" gives "dmy"; a format lacking one of them falls back to month first.
    QString order;
    for (QChar c : formats.ShortDateFormat.toLower()) {
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    }
    return order.size() == 3 ? order : QStringLiteral("mdy");
}

// Accepts slash, hyphen and period whatever the locale, plus the first character of the locale's
// own separator when it has one.
bool IsDateSeparator(QChar c, const TLocaleFormats &formats)
{
    return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.')
        || (!formats.DateSeparator.isEmpty() && c == formats.DateSeparator.at(0));
}

// A stored number field's text ("12.30", "" when blank) as a double.
double StoredNumber(const std::string &text)
{
    // std::from_chars does not skip whitespace, so leading blanks are stepped over first; a blank
    // or all-space text stays 0, and so does a text that does not parse, since from_chars leaves
    // value unwritten on failure.
    size_t begin = 0;
    while (begin < text.size() && text[begin] == ' ')
        ++begin;
    double value = 0;
    if (begin < text.size())
        std::from_chars(text.data() + begin, text.data() + text.size(), value);
    return value;
}

// Which comparison a compiled condition makes, chosen from the condition's FieldType.
enum class Kind { Text, Number, Date };

// A condition in force, with every value it compares against read once, in
// the form the record's values take.
struct CompiledCondition {
    // Index into table.fields(); Compile keeps only conditions whose field number is below the
    // field count, so MatchesCompiled indexes without a check.
    int field = 0;
    Kind kind = Kind::Text;
    quint8 op = OpEqual;
    // Copied from the prepared condition; for a text condition they make MatchesCompiled try the
    // record's text as a number or date before comparing text.
    bool isNumber = false;
    bool isDate = false;
    // Every form is filled whatever the kind, with 0 or FallbackFilterDate for a value that does
    // not read; only the forms of the condition's kind are used.
    double numA = 0, numB = 0;
    engine::JulianDay dateA = 0, dateB = 0;
    std::string textA, textB;
    // Only the list of the condition's kind is filled, and only for One Of.
    std::vector<std::string> textLines;
    std::vector<double> numLines;
    std::vector<engine::JulianDay> dateLines;
};

// Needs only < and == on T. Gives false for OpOneOf and unknown operators; callers handle One Of
// through OneOf. Between excludes both ends: with a 10 and b 20, x 10 fails and 15 passes.
template <typename T>
bool Compare(quint8 op, const T &x, const T &a, const T &b)
{
    switch (op) {
    case OpLess:
        return x < a;
    case OpLessOrEqual:
        return x < a || x == a;
    case OpEqual:
        return x == a;
    case OpGreaterOrEqual:
        return !(x < a);
    case OpGreater:
        return a < x;
    case OpBetween:
        return a < x && x < b;
    default:
        return false;
    }
}

// Exact equality against each line; an empty list never matches.
template <typename T>
bool OneOf(const T &x, const std::vector<T> &lines)
{
    for (const T &line : lines) {
        if (line == x)
            return true;
    }
    return false;
}

} // namespace

QStringList FilterStateCaptions()
{
    return {QStringLiteral("All Records"), QStringLiteral("Normal Filter"), QStringLiteral("Reversed Filter")};
}

// Any code other than 1 and 2, including 3, gives the month-first text.
QString FilterDateFormatText(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("dd/mm/yyyy");
    case 2:
        return QStringLiteral("yyyy/mm/dd");
    default:
        return QStringLiteral("mm/dd/yyyy");
    }
}

int FilterDateFormatCode(const QString &format)
{
    QString letters;
    for (QChar c : format.toLower()) {
        if (c.isLetter())
            letters += c;
    }
    // "dd.mm.yyyy" gives the letters "ddmmyyyy" plus two separators, hence code 1. A format with
    // extra text, such as a time part, fails this length test, and "d/m/yyyy" fails the letter
    // tests; both give 3.
    if (letters.size() + 2 != format.size())
        return 3;
    if (letters == QLatin1String("mmddyyyy"))
        return 0;
    if (letters == QLatin1String("ddmmyyyy"))
        return 1;
    if (letters == QLatin1String("yyyymmdd"))
        return 2;
    return 3;
}

// Every character outside a to z stays as it is, so accented letters keep their case.
QString UpperAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return result;
}

std::optional<double> ReadFilterNumber(const QString &text, const TLocaleFormats &formats)
{
    return TextToFloat(text, formats);
}

std::optional<engine::JulianDay> ReadFilterDate(const QString &text, int dateFormat, const TLocaleFormats &formats)
{
    // Only the ends are trimmed; an inner space is neither a digit nor a separator and rejects the
    // text.
    const QString t = text.trimmed();
    int numbers[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    // Splits the text into at most three groups of one to four digits. A separator counts only
    // after a digit and only twice, so "1//2" and "1/2/3/4" give no value.
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (digits[part] >= 4)
                return std::nullopt;
            numbers[part] = numbers[part] * 10 + (c.unicode() - '0');
            ++digits[part];
        } else if (IsDateSeparator(c, formats) && digits[part] > 0 && part < 2) {
            ++part;
        } else {
            return std::nullopt;
        }
    }
    // A trailing separator ("1/2/") leaves the third group empty and is rejected, as is text with
    // fewer than three groups.
    if (part != 2 || digits[2] == 0)
        return std::nullopt;
    const QString order = DateOrder(dateFormat, formats);
    int year = 0, month = 0, day = 0;
    for (int i = 0; i < 3; ++i) {
        const QChar which = order.at(i);
        if (which == QLatin1Char('y')) {
            year = numbers[i];
            // The threshold's century is added, then one more century if the result falls before
            // the threshold: with a threshold of 1975, 80 becomes 1980 and 30 becomes 2030. Three-
            // and four-digit years are kept as typed.
            if (digits[i] <= 2) {
                // Two-digit years: the hundred years that begin 50 years
                // before today's year.
                const int threshold = QDate::currentDate().year() - 50;
                year += threshold / 100 * 100;
                if (year < threshold)
                    year += 100;
            }
        } else if (which == QLatin1Char('m')) {
            // Month and day allow at most two digits; whether they form a real date is left to
            // julianFromYmd.
            if (digits[i] > 2)
                return std::nullopt;
            month = numbers[i];
        } else {
            if (digits[i] > 2)
                return std::nullopt;
            day = numbers[i];
        }
    }
    const engine::JulianDay jd = engine::julianFromYmd(year, month, day);
    // A result of 0 from julianFromYmd is treated as no valid date.
    if (jd == 0)
        return std::nullopt;
    return jd;
}

engine::JulianDay FallbackFilterDate()
{
    // Computed once, on the first call; the two-digit year of "01/01/01" is resolved against the
    // year of that call, and the result is kept for the rest of the run.
    static const engine::JulianDay date = *ReadFilterDate(QStringLiteral("01/01/01"), 0, TLocaleFormats());
    return date;
}

void PrepareCondition(TFilter &condition, int dateFormat, const TLocaleFormats &formats)
{
    // The stored values are folded here, so text comparisons ignore a-to-z case on both sides.
    condition.Value1 = UpperAscii(condition.Value1);
    condition.Value2 = UpperAscii(condition.Value2);
    condition.IsNumber = false;
    condition.IsDate = false;
    // A number is tried before a date, so "5" or "12.5" becomes numeric and only text that does
    // not read as a number can become a date. One Of derives nothing here; Compile reads each of
    // its lines instead.
    if (condition.Operator <= OpGreater) {
        if (const auto n = ReadFilterNumber(condition.Value1, formats)) {
            condition.Number1 = *n;
            condition.IsNumber = true;
        } else if (const auto d = ReadFilterDate(condition.Value1, dateFormat, formats)) {
            condition.Date1 = *d;
            condition.IsDate = true;
        }
    } else if (condition.Operator == OpBetween) {
        const auto n1 = ReadFilterNumber(condition.Value1, formats);
        const auto n2 = ReadFilterNumber(condition.Value2, formats);
        if (n1 && n2) {
            condition.Number1 = *n1;
            condition.Number2 = *n2;
            condition.IsNumber = true;
        } else {
            const auto d1 = ReadFilterDate(condition.Value1, dateFormat, formats);
            const auto d2 = ReadFilterDate(condition.Value2, dateFormat, formats);
            if (d1 && d2) {
                condition.Date1 = *d1;
                condition.Date2 = *d2;
                condition.IsDate = true;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The list

// The conditions in force, compiled for one table and one date order.
class TFilterList::Compiled : public std::vector<CompiledCondition> {};

TFilterList::TFilterList() = default;
TFilterList::~TFilterList() = default;

// The new condition keeps TFilter's defaults: inactive, text type, operator OpLess, no values.
void TFilterList::AddCondition(int fieldNo)
{
    TFilter condition;
    condition.FieldNo = static_cast<quint8>(fieldNo);
    conditions_.append(condition);
}

void TFilterList::DeleteCondition(int index)
{
    if (index >= 0 && index < conditions_.size())
        conditions_.removeAt(index);
}

void TFilterList::ClearConditions() { conditions_.clear(); }

int TFilterList::IndexOfField(int fieldNo) const
{
    for (int i = 0; i < conditions_.size(); ++i) {
        if (conditions_[i].FieldNo == fieldNo)
            return i;
    }
    return -1;
}

// The pointer is good only until the list changes, since conditions_ is a QVector that may
// reallocate.
TFilter *TFilterList::Condition(int index)
{
    return index >= 0 && index < conditions_.size() ? &conditions_[index] : nullptr;
}

const TFilter *TFilterList::Condition(int index) const
{
    return index >= 0 && index < conditions_.size() ? &conditions_[index] : nullptr;
}

// Setting Inactive to 0 makes the condition count in Compile and HasActiveCondition; the derived
// fields use the date format in force at the time of this call.
void TFilterList::SetCondition(TFilter &condition, const QString &value1, const QString &value2, quint8 fieldType,
                               quint8 op)
{
    condition.Inactive = 0;
    condition.Value1 = value1;
    condition.Value2 = value2;
    condition.FieldType = fieldType;
    condition.Operator = op;
    PrepareCondition(condition, Settings().FilterDateFormat, Formats);
}

// Looks at Inactive, unlike ApplyFilter, which only tests for an empty list.
bool TFilterList::HasActiveCondition() const
{
    for (const TFilter &condition : conditions_) {
        if (condition.Inactive == 0)
            return true;
    }
    return false;
}

// --- files ---

QByteArray TFilterList::ToBytes() const
{
    // Only the six stored fields are written; the derived number and date fields are rebuilt by
    // PrepareCondition when the stream is read back.
    TaggedWriter out;
    out.WriteListBegin();
    for (const TFilter &condition : conditions_) {
        out.WriteRawByte(condition.FieldNo);
        out.WriteRawByte(condition.FieldType);
        out.WriteRawByte(condition.Inactive);
        out.WriteRawByte(condition.Operator);
        out.WriteString(condition.Value1);
        out.WriteString(condition.Value2);
        out.WriteListBegin();
        for (const QString &line : condition.Values)
            out.WriteString(line);
        out.WriteListEnd();
    }
    out.WriteListEnd();
    return out.Bytes();
}

bool TFilterList::FromBytes(const QByteArray &bytes)
{
    // Cleared up front, so any failure below returns false with an empty list.
    conditions_.clear();
    TaggedReader in(bytes);
    QVector<TFilter> read;
    if (in.ReadListBegin()) {
        // A field number is never 0, so the list-end byte ends the list. Every
        // pass consumes bytes or fails, so a damaged stream cannot loop.
        while (in.Ok() && !in.AtListEnd()) {
            TFilter condition;
            if (!in.ReadRawByte(condition.FieldNo) || !in.ReadRawByte(condition.FieldType)
                || !in.ReadRawByte(condition.Inactive) || !in.ReadRawByte(condition.Operator)
                || !in.ReadString(condition.Value1) || !in.ReadString(condition.Value2) || !in.ReadListBegin())
                break;
            while (in.Ok() && !in.AtListEnd()) {
                QString line;
                if (!in.ReadString(line))
                    break;
                condition.Values.append(line);
            }
            if (!in.ReadListEnd())
                break;
            // The derived fields are not in the stream, so each condition is prepared with the
            // current date format and Formats; if either changed since saving, values can read
            // differently.
            PrepareCondition(condition, Settings().FilterDateFormat, Formats);
            read.append(condition);
        }
        in.ReadListEnd();
    }
    // Conditions read before a failure are dropped, because conditions_ is assigned only once the
    // whole stream has read without error.
    if (!in.Ok())
        return false;
    conditions_ = read;
    return true;
}

bool TFilterList::LoadFilters(const QString &path)
{
    QByteArray bytes;
    // An unreadable file also empties the list, the same state a damaged stream leaves.
    if (!ReadFileBytes(path, bytes)) {
        conditions_.clear();
        return false;
    }
    return FromBytes(bytes);
}

bool TFilterList::SaveFilters(const QString &path) const { return WriteFileBytes(path, ToBytes()); }

QString TFilterList::FilterFilePath()
{
    const QString dir = Settings().SettingsDir;
    return dir.isEmpty() ? QString() : FindFileNoCase(dir, kFilterFile);
}

bool TFilterList::LoadFilterFile()
{
    // Cleared first, so a missing settings directory or file also leaves an empty list.
    conditions_.clear();
    const QString path = FilterFilePath();
    return !path.isEmpty() && LoadFilters(path);
}

bool TFilterList::SaveFilterFile(TMessages &messages) const
{
    const QString path = FilterFilePath();
    // A missing path and a failed write give the same message.
    if (path.isEmpty() || !SaveFilters(path)) {
        messages.Error(QStringLiteral("Error Saving Filter to a file."));
        return false;
    }
    return true;
}

// --- marking ---

std::unique_ptr<TFilterList::Compiled> TFilterList::Compile(const engine::Cursor &table) const
{
    // Built anew on each call; Matches pays this cost for every record unless ApplyFilter has set
    // active_.
    auto compiled = std::make_unique<Compiled>();
    const int dateFormat = Settings().FilterDateFormat;
    const auto &fields = table.fields();
    // Values that do not read become 0 or FallbackFilterDate and are not skipped, so a number
    // condition with the value "abc" compares against 0.
    auto number = [&](const QString &text) { return ReadFilterNumber(text, Formats).value_or(0.0); };
    auto date = [&](const QString &text) {
        return ReadFilterDate(text, dateFormat, Formats).value_or(FallbackFilterDate());
    };
    for (const TFilter &condition : conditions_) {
        // Inactive conditions, fields beyond this table's field list and operators past One Of
        // drop out here, so MatchesCompiled never sees them.
        if (condition.Inactive != 0 || condition.FieldNo >= fields.size() || condition.Operator > OpOneOf)
            continue;
        const char type = fields[condition.FieldNo].type;
        if (type == 'B')
            continue; // pictures have no value to compare
        CompiledCondition c;
        c.field = condition.FieldNo;
        c.op = condition.Operator;
        // The kind follows the condition's FieldType, not the field's own type. An unknown
        // FieldType drops the condition: the continue below moves on to the next condition of the
        // loop.
        switch (condition.FieldType) {
        case FilterTypeText:
            c.kind = Kind::Text;
            break;
        case FilterTypeInteger:
        case FilterTypeFloat:
        case FilterTypeCurrency:
        case FilterTypeDecimal:
            c.kind = Kind::Number;
            break;
        case FilterTypeDate:
            c.kind = Kind::Date;
            break;
        default:
            continue;
        }
        c.isNumber = condition.IsNumber;
        c.isDate = condition.IsDate;
        // Prepared values are reused; otherwise the values are read again here, giving 0 or the
        // fallback date when they do not convert.
        c.numA = condition.IsNumber ? condition.Number1 : number(condition.Value1);
        c.numB = condition.IsNumber ? condition.Number2 : number(condition.Value2);
        c.dateA = condition.IsDate ? condition.Date1 : date(condition.Value1);
        c.dateB = condition.IsDate ? condition.Date2 : date(condition.Value2);
        c.textA = UpperUtf8(condition.Value1);
        c.textB = UpperUtf8(condition.Value2);
        // One Of lines are read in the form of the kind; text lines are upper-cased, so a line
        // "abc" matches a record "ABC".
        if (c.op == OpOneOf) {
            for (const QString &line : condition.Values) {
                switch (c.kind) {
                case Kind::Text:
                    c.textLines.push_back(UpperUtf8(line));
                    break;
                case Kind::Number:
                    c.numLines.push_back(number(line));
                    break;
                case Kind::Date:
                    c.dateLines.push_back(date(line));
                    break;
                }
            }
        }
        compiled->push_back(std::move(c));
    }
    return compiled;
}

bool TFilterList::MatchesCompiled(const engine::Cursor &table, const Compiled &compiled) const
{
    const int dateFormat = Settings().FilterDateFormat;
    const auto &fields = table.fields();
    // Conditions are tested in list order, and the first failure ends the test; an empty compiled
    // list matches every record.
    for (const CompiledCondition &c : compiled) {
        const char type = fields[c.field].type;
        bool ok = true;
        switch (c.kind) {
        case Kind::Text: {
            std::string x = table.getText(c.field);
            UpperAsciiInPlace(x);
            // A text condition whose value read as a number or date compares that way when the
            // record's text reads the same way. Against value "10", record "9" passes "<" as 9 <
            // 10, although as text "9" sorts after "10". A record that does not read falls through
            // to the text comparison.
            if (c.isNumber || c.isDate) {
                const QString xs = QString::fromStdString(x);
                if (c.isNumber) {
                    if (const auto n = ReadFilterNumber(xs, Formats)) {
                        ok = Compare(c.op, *n, c.numA, c.numB);
                        break;
                    }
                } else if (const auto d = ReadFilterDate(xs, dateFormat, Formats)) {
                    ok = Compare(c.op, *d, c.dateA, c.dateB);
                    break;
                }
            }
            // Text comparison is the byte order of the upper-cased UTF-8, not a locale collation.
            ok = c.op == OpOneOf ? OneOf(x, c.textLines) : Compare(c.op, x, c.textA, c.textB);
            break;
        }
        case Kind::Number: {
            double x = 0;
            // The record's value is read by the field's own type: N and F from their stored text,
            // D as its Julian day number, L as 1 or 0, and anything else read with the locale's
            // notation, or 0.
            if (type == 'N' || type == 'F')
                x = StoredNumber(table.getText(c.field));
            else if (type == 'D')
                x = table.getDate(c.field);
            else if (type == 'L')
                x = table.getLogical(c.field) ? 1 : 0;
            else
                x = ReadFilterNumber(QString::fromStdString(table.getText(c.field)), Formats).value_or(0.0);
            ok = c.op == OpOneOf ? OneOf(x, c.numLines) : Compare(c.op, x, c.numA, c.numB);
            break;
        }
        case Kind::Date: {
            engine::JulianDay x = 0;
            // A D field gives its day directly, and C and M fields are read as text in the
            // filter's date order. Any other type, like text that does not read, counts as
            // FallbackFilterDate.
            if (type == 'D')
                x = table.getDate(c.field);
            else if (type == 'C' || type == 'M')
                x = ReadFilterDate(QString::fromStdString(table.getText(c.field)), dateFormat, Formats)
                        .value_or(FallbackFilterDate());
            else
                x = FallbackFilterDate();
            ok = c.op == OpOneOf ? OneOf(x, c.dateLines) : Compare(c.op, x, c.dateA, c.dateB);
            break;
        }
        }
        if (!ok)
            return false; // conditions are joined by AND: the rest are not evaluated
    }
    return true;
}

bool TFilterList::Matches(const engine::Cursor &table) const
{
    // While ApplyFilter runs, the before-post hook comes here for each posted record and reuses
    // ApplyFilter's compiled list instead of compiling again.
    if (active_)
        return MatchesCompiled(table, *active_);
    return MatchesCompiled(table, *Compile(table));
}

void TFilterList::MarkRecord(engine::Cursor &table) const
{
    if (MarksFollowConditions != 1)
        return;
    table.setText(kFilterMarkField, std::string(1, Matches(table) ? kMarkMatches : kMarkFails));
}

bool TFilterList::MarkBeforePost(engine::Cursor &table)
{
    // A hook entered while another is still running returns at once and allows the post.
    if (inHook_)
        return true;
    inHook_ = true;
    // The flag is cleared however the function returns, an exception included, so a throwing
    // Matches cannot leave the hook switched off.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{inHook_};
    if (MarksFollowConditions != 1) {
        // The marks hold something else (find results): a record keeps its
        // mark; only a record that has none yet gets one, so that it shows
        // in one of the two views.
        if (!table.isBlank(kFilterMarkField))
            return true;
        table.setText(kFilterMarkField, std::string(1, conditions_.isEmpty() || Matches(table) ? kMarkMatches
                                                                                               : kMarkFails));
        return true;
    }
    // An empty list marks every record as matching, so the Normal view shows all records.
    if (conditions_.isEmpty())
        table.setText(kFilterMarkField, std::string(1, kMarkMatches));
    else
        MarkRecord(table);
    return true;
}

engine::Cursor::BeforePost TFilterList::BeforePostHook()
{
    return [this](engine::Cursor &table) { return MarkBeforePost(table); };
}

bool TFilterList::ApplyFilter(TTable &table, TFilterProgress *progress, TMessages &messages)
{
    // Only an empty list returns early; a list whose conditions are all inactive compiles to
    // nothing and marks every record "2".
    if (conditions_.isEmpty())
        return true;
    bool ok = true;
    bool started = false;
    bool bulk = false;
    qint64 locked = 0;
    // Restored when applying fails, so a failed run leaves find-results mode in force if it was.
    const quint8 oldFollow = MarksFollowConditions;
    engine::Cursor *cursor = nullptr;
    try {
        cursor = &table.Cursor();
        // The tag is dropped before first(), so first() and next() walk all records in physical
        // order.
        cursor->selectTag(""); // no tag and no range: physical order
        bool onRecord = cursor->first();
        const qint64 total = static_cast<qint64>(cursor->recordCount());
        // Set before compiling and before any post, so the hook run by each post below recomputes
        // the mark instead of keeping it.
        MarksFollowConditions = 1;
        const std::unique_ptr<Compiled> compiled = Compile(*cursor);
        // Lets the hook's Matches reuse this compiled list during the posts below; reset to null
        // once the loop ends or fails.
        active_ = compiled.get();
        if (progress) {
            progress->Start(kApplyingCaption, total);
            started = true;
        }
        // bulk records that beginBulk ran, so endBulk below runs whether the loop finished or
        // threw.
        cursor->beginBulk();
        bulk = true;
        qint64 done = 0;
        while (onRecord) {
            const char wanted = MatchesCompiled(*cursor, *compiled) ? kMarkMatches : kMarkFails;
            const std::string mark = cursor->getText(kFilterMarkField);
            // Only a record whose mark differs is edited, so a second apply with unchanged
            // conditions writes nothing.
            if (mark.size() != 1 || mark[0] != wanted) {
                // A record another user is editing keeps its mark: the rest
                // are marked, and the user is told how many were left.
                bool editing = true;
                try {
                    cursor->edit();
                } catch (const engine::EngineError &error) {
                    // Only a lock is counted and skipped; any other engine error leaves the loop
                    // through the outer catch.
                    if (error.code() != engine::ErrorCode::RecordLocked)
                        throw;
                    editing = false;
                    ++locked;
                }
                if (editing) {
                    // The post runs the before-post hook, which marks the
                    // record as it is once locked and re-read.
                    cursor->setText(kFilterMarkField, std::string(1, wanted));
                    cursor->post();
                }
            }
            ++done;
            if (progress)
                progress->Step(done, total);
            onRecord = cursor->next();
        }
    } catch (const engine::EngineError &error) {
        ok = false;
        // A record left in edit or insert state by the failing step is cancelled, so the cursor
        // returns to browsing.
        if (cursor && cursor->isOpen() && cursor->state() != engine::Cursor::State::Browse)
            cursor->cancel();
        messages.Error(QString::fromStdString(error.what()) + kNotAppliedNote);
    }
    active_ = nullptr;
    // endBulk and the return to the first record have their own try; an error here is shown only
    // if none was shown before, so the user sees a single message.
    try {
        if (bulk)
            cursor->endBulk();
        if (cursor && cursor->isOpen())
            cursor->first();
    } catch (const engine::EngineError &error) {
        if (ok)
            messages.Error(QString::fromStdString(error.what()) + kNotAppliedNote);
        ok = false;
    }
    // Finish runs after an error too, pairing with every Start.
    if (started)
        progress->Finish();
    // The locked-records warning is shown only when applying succeeded.
    if (!ok)
        MarksFollowConditions = oldFollow;
    else if (locked > 0)
        messages.Warning(LockedRecordsText(locked));
    return ok;
}

QString LockedRecordsText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 record could not be marked because another user is editing it; it keeps "
                                       "the filter mark it had.")
                      : QStringLiteral("%1 records could not be marked because other users are editing them; they "
                                       "keep the filter mark they had.")
                            .arg(count);
}

TFilterList &FilterList()
{
    // Function-local statics: the list, its template kind and the installation step each run once,
    // on the first call.
    static TFilterList list;
    // The filter templates save and load this list unless something else
    // was installed first.
    static TFilterTemplateKind kind(list);
    static const bool installed = [] {
        // A kind already set, for example by InstallFilterTemplates or by a KindFor alive at that
        // moment, is left as it is.
        if (!FilterTemplates().Kind())
            FilterTemplates().SetKind(&kind);
        return true;
    }();
    Q_UNUSED(installed);
    return list;
}

// --- templates ---

bool TFilterTemplateKind::SaveObjectTo(const QString &path) { return list_.SaveFilters(path); }

// Reads into a separate list with the same Formats, so values are prepared as they would be here.
// The conditions are copied over only after the whole stream read, so a bad template leaves list_
// unchanged.
bool TFilterTemplateKind::LoadObjectFrom(const QString &path)
{
    QByteArray bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    TFilterList read;
    read.Formats = list_.Formats;
    if (!read.FromBytes(bytes))
        return false;
    list_.ReplaceConditions(read.Conditions());
    return true;
}

// Sets the kind whatever was installed before; its static is separate from FilterList()'s but
// works on the same list.
void InstallFilterTemplates()
{
    static TFilterTemplateKind kind(FilterList());
    FilterTemplates().SetKind(&kind);
}

namespace {

// Points the filter templates at `list` for the time it lives.
class KindFor {
public:
    // previous_ is captured before kind_ is installed, and the destructor puts it back, also on an
    // early return or an exception.
    explicit KindFor(TFilterList &list) : kind_(list), previous_(FilterTemplates().Kind())
    {
        FilterTemplates().SetKind(&kind_);
    }
    ~KindFor() { FilterTemplates().SetKind(previous_); }

private:
    TFilterTemplateKind kind_;
    TTemplateKind *previous_;
};

} // namespace

bool LoadFilterTemplate(TFilterList &list, const QString &name, TMessages &messages)
{
    TTemplateList &templates = FilterTemplates();
    if (templates.FindTemplate(name) < 0)
        return false;
    // For the rest of this call the template kind works on `list`; the previous kind returns when
    // kind goes out of scope.
    KindFor kind(list);
    if (templates.LoadTemplate(name))
        return true;
    // On failure the list is reloaded from filter.dat, even when `list` is not FilterList().
    list.LoadFilterFile();
    messages.Error(QStringLiteral("Error Loading Template."));
    return false;
}

bool SaveFilterTemplate(TFilterList &list, const QString &name, TMessages &messages)
{
    if (name.isEmpty())
        return false;
    TTemplateList &templates = FilterTemplates();
    // A name already listed is refused before anything is written.
    if (templates.FindTemplate(name) >= 0) {
        messages.Error(QStringLiteral("Duplicate name - Template Not Saved!"));
        return false;
    }
    KindFor kind(list);
    if (templates.AddTemplate(name))
        return true;
    messages.Error(QStringLiteral("Error Saving Filter to a file."));
    return false;
}

bool LoadFilterTemplate(const QString &name, TMessages &messages)
{
    return LoadFilterTemplate(FilterList(), name, messages);
}

bool SaveFilterTemplate(const QString &name, TMessages &messages)
{
    return SaveFilterTemplate(FilterList(), name, messages);
}

} // namespace qb::store
