/*
 * Writes records as delimited text lines and reads such text back into per-field values; it also
 * holds the helpers for the EXPIMP directory of dBase tables. On export, AppendRecordLine wraps
 * each listed field in the optional delimiter, puts the separator between fields, and lets
 * AppendFieldText format memos, numbers and dates by the locale. On import, TTextReader is a
 * byte-driven state machine: Feed hands each byte to Byte, which dispatches on state_ to
 * InFieldByte, Store and EndField. EndField advances pos_ and passes the whole record to onRecord_
 * after the last field. Finish must follow the last Feed so that a trailing field and a cut-short
 * record are given out.
 */
#include "exchange_format.h"

#include "paths.h"
#include "settings.h"

#include <QDir>

#include <algorithm>

namespace qb::exchange {

using engine::Cursor;

namespace {

// Pads with zeros up to the width but never cuts: 12345 at width 4 stays "12345".
void AppendPadded(QString &out, int value, int width)
{
    out += QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// The stored memo as lines joined by CR LF: any line end becomes CR LF and a
// line end after the last line is dropped, as a list of lines would hold it.
void AppendMemo(std::string &out, std::string_view memo)
{
    // Only one trailing line end is dropped: "a\n\n" becomes "a\n", which then gives "a" followed
    // by a single CR LF.
    if (memo.ends_with("\r\n"))
        memo.remove_suffix(2);
    else if (memo.ends_with('\n') || memo.ends_with('\r'))
        memo.remove_suffix(1);
    for (size_t i = 0; i < memo.size(); ++i) {
        const char ch = memo[i];
        // A CR followed by an LF is one line end, and a lone CR also becomes CR LF, so "a\rb" is
        // written as "a", CR LF, "b".
        if (ch == '\r') {
            out += kLineEnd;
            if (i + 1 < memo.size() && memo[i + 1] == '\n')
                ++i;
        } else if (ch == '\n') {
            out += kLineEnd;
        } else {
            out += ch;
        }
    }
}

} // namespace

QString FormatShortDate(engine::JulianDay day, const QString &format)
{
    // A day of zero or less counts as blank and gives empty text, which the text export then
    // writes as an empty value.
    if (day <= 0)
        return QString();
    int y = 0, m = 0, d = 0;
    engine::ymdFromJulian(day, y, m, d);
    QString out;
    // Format letters are matched in lower case, but other characters are copied from the original
    // format at the same index, so their case is kept. With month 3 and day 5, "mm/dd" gives
    // "03/05" and "m/d" gives "3/5".
    const QString f = format.toLower();
    for (int i = 0; i < f.size();) {
        const QChar ch = f.at(i);
        // A run is a stretch of one repeated character; "mmm" still gives two digits, and a run of
        // any other character is copied whole.
        int run = 1;
        while (i + run < f.size() && f.at(i + run) == ch)
            ++run;
        // Years always get four digits: a two-digit year would come back in
        // another century.
        if (ch == QLatin1Char('y'))
            AppendPadded(out, y, 4);
        else if (ch == QLatin1Char('m'))
            AppendPadded(out, m, run >= 2 ? 2 : 1);
        else if (ch == QLatin1Char('d'))
            AppendPadded(out, d, run >= 2 ? 2 : 1);
        else
            out += QString(run, format.at(i));
        // The index jumps past the whole run, so "yy" and "yyyy" each produce exactly one
        // four-digit year.
        i += run;
    }
    return out;
}

void AppendFieldText(std::string &out, const Cursor &c, int field, const store::TLocaleFormats &formats)
{
    // The field number indexes c.fields() without a range check; callers must pass a number the
    // cursor has.
    const engine::FieldDescriptor &desc = c.fields()[size_t(field)];
    switch (desc.type) {
    // Even an empty memo writes both brackets, so the reader still sees a memo value.
    case 'M':
        out += kMemoBracket;
        AppendMemo(out, c.getText(field));
        out += kMemoBracket;
        break;
    case 'N':
    case 'F': {
        // A blank number writes nothing; with a delimiter the value appears as two delimiters with
        // nothing between them.
        if (c.isBlank(field))
            break;
        char buf[engine::Decimal::FormatBufferSize];
        // Every "." in the formatted digits is replaced by the locale separator, which may be
        // longer than one byte; with "," as separator, 12.50 is written "12,50".
        const int n = c.getDecimal(field).format(desc.decimals, buf);
        const std::string point = formats.DecimalSeparator.isEmpty() ? std::string(".")
                                                                      : formats.DecimalSeparator.toStdString();
        for (int i = 0; i < n; ++i) {
            if (buf[i] == '.')
                out += point;
            else
                out += buf[i];
        }
        break;
    }
    case 'D':
        out += FormatShortDate(c.getDate(field), formats.ShortDateFormat).toStdString();
        break;
    // Blob fields contribute no text; the field keeps its place in the line as an empty value.
    case 'B':
        break;
    default:
        out += c.getText(field);
        break;
    }
}

void AppendRecordLine(std::string &out, const Cursor &c, const TExchangeFormat &format,
                      const store::TLocaleFormats &formats)
{
    // The separator goes only between fields, while the delimiter surrounds every value, including
    // empty ones. With a tab and '"', two fields A and B give "A" tab "B" followed by CR LF, each
    // name in quotes.
    for (size_t i = 0; i < format.Fields.size(); ++i) {
        if (i > 0)
            out += format.Separator;
        if (format.Delimiter)
            out += format.Delimiter;
        AppendFieldText(out, c, format.Fields[i], formats);
        if (format.Delimiter)
            out += format.Delimiter;
    }
    out += kLineEnd;
}

// ---------------------------------------------------------------- reader

TTextReader::TTextReader(char separator, char delimiter, std::vector<bool> isMemo, RecordFn onRecord)
    : separator_(separator), delimiter_(delimiter), isMemo_(std::move(isMemo)), onRecord_(std::move(onRecord))
{
    // One slot per listed field; StartField sets the first state before any byte arrives.
    record_.resize(isMemo_.size());
    StartField();
}

// Resets everything a field collects. With a delimiter, bytes are passed over until the opening
// delimiter arrives.
void TTextReader::StartField()
{
    buffer_.clear();
    chars_ = 0;
    keepingChar_ = true;
    inMemo_ = false;
    state_ = delimiter_ ? State::SeekOpen : State::InField;
}

void TTextReader::Feed(std::string_view bytes)
{
    // Without any listed field nothing is read, which also keeps Memo() and Last() from looking
    // into an empty isMemo_.
    if (isMemo_.empty())
        return;
    for (const char ch : bytes) {
        // Every LF counts, including those inside memo brackets and in skipped rest-of-line text.
        lines_ += ch == '\n';
        Byte(static_cast<unsigned char>(ch));
    }
}

void TTextReader::Byte(unsigned char b)
{
    switch (state_) {
    // A field starts lazily: its state is reset when its first byte arrives, and that byte is then
    // handled again in the new state.
    case State::FieldStart:
        StartField();
        Byte(b);
        return;
    case State::SeekOpen:
        // In SeekOpen every other byte is dropped, line ends included, so an LF before the opening
        // delimiter does not end the record.
        if (b == static_cast<unsigned char>(delimiter_))
            state_ = State::InField;
        return;
    case State::InField:
        InFieldByte(b);
        return;
    // Only a non-last field reaches this state. With '"' and ',', the input "a"b", gives a value
    // a"b: the inner quote is stored back when 'b' follows it.
    case State::AfterDelimiter:
        // The delimiter before a separator or a line end closed the value.
        if (b == static_cast<unsigned char>(separator_)) {
            EndField(false);
        } else if (b == '\r') {
            // still undecided: CR LF or a stray CR
        } else if (b == '\n') {
            EndField(true);
        } else {
            Store(static_cast<unsigned char>(delimiter_));
            state_ = State::InField;
            InFieldByte(b);
        }
        return;
    // After a memo bracket closes a non-last field, one closing delimiter and then one separator
    // are swallowed if present; any other byte starts the next field.
    case State::CloseDelimiter:
        state_ = State::CloseSeparator;
        if (b == static_cast<unsigned char>(delimiter_))
            return;
        [[fallthrough]];
    case State::CloseSeparator:
        state_ = State::FieldStart;
        if (b == static_cast<unsigned char>(separator_))
            return;
        Byte(b);
        return;
    // Reached after the last field ended without an LF; everything up to the line end belongs to
    // no field.
    case State::SkipLine:
        if (b == '\n')
            state_ = State::FieldStart;
        else if (b == '\r')
            state_ = State::SkipAfterCr;
        return;
    // A CR followed by something other than LF ends the skipped line, and that byte begins the
    // next record.
    case State::SkipAfterCr:
        state_ = State::FieldStart;
        if (b != '\n')
            Byte(b);
        return;
    }
}

void TTextReader::InFieldByte(unsigned char b)
{
    // Inside the bracket separators and delimiters are stored as text, and CR is dropped later by
    // Store.
    if (inMemo_) {
        if (b == static_cast<unsigned char>(kMemoBracket)) {
            // Closing: the last line and the field end; the closing
            // delimiter and the separator after it are passed over.
            EndMemoLine();
            // Last() must be read before EndField, because EndField advances pos_ and resets it to
            // 0 after the last field. For the last field, EndField itself selects SkipLine, so the
            // closing delimiter is passed over with the rest of the line.
            const bool last = Last();
            EndField(false);
            if (!last && state_ == State::FieldStart)
                state_ = delimiter_ ? State::CloseDelimiter : State::CloseSeparator;
        } else if (b == '\n') {
            EndMemoLine();
        } else {
            Store(b);
        }
        return;
    }
    // Without a delimiter the separator ends the field; with one, a separator inside the field is
    // plain text.
    if (!delimiter_ && b == static_cast<unsigned char>(separator_)) {
        EndField(false);
        return;
    }
    // The last field ends at once at its closing delimiter; any other field has to see the next
    // byte first.
    if (delimiter_ && b == static_cast<unsigned char>(delimiter_)) {
        if (Last())
            EndField(false);
        else
            state_ = State::AfterDelimiter;
        return;
    }
    // For a memo field outside a bracket, the line read so far becomes its only memo line;
    // EndField then adds nothing more because buffer_ is empty.
    if (b == '\n') {
        if (Memo())
            EndMemoLine();
        EndField(true);
        return;
    }
    // Text buffered before the opening bracket stays in buffer_ and becomes the start of the first
    // memo line.
    if (b == static_cast<unsigned char>(kMemoBracket)) {
        if (Memo())
            inMemo_ = true;
        return;
    }
    Store(b);
}

void TTextReader::Store(unsigned char b)
{
    // Control bytes other than TAB, CR included, are never stored.
    if (b != '\t' && b < 32)
        return;
    // UTF-8 continuation bytes are not counted as characters; they follow their lead byte, so they
    // are dropped when it was dropped for length.
    if ((b & 0xC0) == 0x80) {   // continues the character before it
        if (keepingChar_)
            buffer_ += char(b);
        return;
    }
    // Reached from the 256th character on: a plain value drops it, and a memo breaks its line
    // after the last space, recounting the characters left in the buffer.
    if (chars_ >= kValueBufferChars) {
        if (!Memo()) {
            keepingChar_ = false;
            return;
        }
        const size_t space = buffer_.rfind(' ');
        if (space != std::string::npos) {
            record_[size_t(pos_)].MemoLines.push_back(buffer_.substr(0, space + 1));
            buffer_.erase(0, space + 1);
            chars_ = 0;
            for (const char ch : buffer_)
                chars_ += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        } else if (chars_ > kValueBufferChars) {
            // No space: the 256 characters make a line of their own.
            record_[size_t(pos_)].MemoLines.push_back(buffer_);
            buffer_.clear();
            chars_ = 0;
        }
    }
    keepingChar_ = true;
    buffer_ += char(b);
    ++chars_;
}

void TTextReader::EndMemoLine()
{
    // An empty line is kept as an empty memo line, but it does not mark the record as having a
    // value.
    record_[size_t(pos_)].MemoLines.push_back(buffer_);
    if (!buffer_.empty())
        anyValue_ = true;
    buffer_.clear();
    chars_ = 0;
}

void TTextReader::EndField(bool byLineEnd)
{
    // Present is set even for an empty value, which tells a field read as empty apart from one the
    // line never reached.
    TReadValue &v = record_[size_t(pos_)];
    if (Memo()) {
        if (!buffer_.empty())
            EndMemoLine();
    } else {
        // Plain values keep their bytes as they are; a memo pushes its pending text only when
        // non-empty, so a memo ending at an LF does not gain an empty last line.
        v.Text = buffer_;
        if (!buffer_.empty())
            anyValue_ = true;
    }
    v.Present = true;
    buffer_.clear();
    chars_ = 0;
    inMemo_ = false;
    ++pos_;
    // After the last field the record goes to onRecord_, and then the slots are replaced with
    // fresh values, so the callback may change the vector it receives.
    if (pos_ < int(isMemo_.size())) {
        state_ = State::FieldStart;
        return;
    }
    onRecord_(record_);
    record_.assign(isMemo_.size(), TReadValue());
    pos_ = 0;
    anyValue_ = false;
    // An LF-ended record lets the next byte start a new record; otherwise the rest of the line is
    // skipped first.
    state_ = byLineEnd ? State::FieldStart : State::SkipLine;
}

void TTextReader::Finish()
{
    if (isMemo_.empty())
        return;
    switch (state_) {
    case State::InField:
        // A field still in progress is closed only when something is pending: an opened delimiter
        // or bracket, earlier fields of this record, or buffered text. Input ending right after CR
        // LF therefore gives no empty record.
        if (delimiter_ || inMemo_ || pos_ > 0 || !buffer_.empty())
            EndField(true);
        break;
    case State::AfterDelimiter:
        EndField(true);
        break;
    default:
        break;
    }
    // A record the end of the input cut short.
    if (pos_ > 0 && anyValue_)
        onRecord_(record_);
    record_.assign(isMemo_.size(), TReadValue());
    pos_ = 0;
    anyValue_ = false;
    state_ = State::FieldStart;
}

// ---------------------------------------------------------------- EXPIMP

QString ExpImpDir()
{
    return store::FindFileNoCase(store::Settings().SettingsDir, QStringLiteral("EXPIMP"));
}

QString EnsureExpImpDir()
{
    const QString dir = ExpImpDir();
    // The result of mkpath is not checked; a missing directory shows up later when a table in it
    // is opened or created.
    QDir().mkpath(dir);
    return dir;
}

QString DbfNameOf(const QString &typed)
{
    // Only the text before the first dot counts: " a.b.c " gives "A.DBF".
    const QString base = typed.trimmed().section(QLatin1Char('.'), 0, 0);
    const QString name = base.toUpper() + QStringLiteral(".DBF");
    // Wildcards are refused as well, since the name is later used to find and create a single
    // table.
    if (base.isEmpty() || !store::IsPlainFileName(name) || base.contains(QLatin1Char('*'))
        || base.contains(QLatin1Char('?')))
        return QString();
    return name;
}

QStringList DbfFilesIn(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files);
    // Only the name's ending is checked, in any case, so "x.DBF" and "x.dbf" both pass; the list
    // is then sorted without regard to case.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &n) { return !n.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive); }),
                names.end());
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace qb::exchange
