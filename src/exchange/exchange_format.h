// Export and import of records: the settings of one command, the delimited
// text format (one line per record, fields in list order, memos in 0x03
// brackets, CR LF line ends, nothing escaped), the text reader, and the
// exchange directory EXPIMP for dBase tables.
//
// Logic only (the engine, the store and QtCore). The copies themselves are
// in exchange_run.h; the dialogs in the ui library.
#pragma once

#include "locale_formats.h"
#include "table.h"

#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::exchange {

// The bracket around a memo value and the line end of the text format.
constexpr char kMemoBracket = '\x03';
constexpr std::string_view kLineEnd = "\r\n";
// Characters a text value may hold while it is read (a memo line is broken
// there instead).
constexpr int kValueBufferChars = 255;

// What one export or import command works with, chosen in TExpImpDlg.
struct TExchangeFormat {
    std::vector<int> Fields;  // record-table field numbers, in list order
    char Separator = '\t';    // 0: "Other:" left empty, nothing is done
    char Delimiter = 0;       // 0: none

    // A text export or import runs only with a separator and some fields.
    bool Usable() const { return Separator != 0 && !Fields.empty(); }
};

// A date in the system's short date notation ("mm/dd/yyyy" style: y, m, d;
// "m" and "d" give the short forms); the year always has four digits, so a
// date exported and imported again stays the same. Empty for a blank date.
QString FormatShortDate(engine::JulianDay day, const QString &format);

// The text form of one field of the cursor's record as the text format
// writes it: a memo as 0x03, its lines joined by CR LF, 0x03; a number in
// plain decimal form with the locale's decimal separator and no grouping; a
// date in the short date format; any other field its text as stored.
void AppendFieldText(std::string &out, const engine::Cursor &c, int field, const store::TLocaleFormats &formats);
// One whole line: the fields of the list with delimiters and separators,
// then CR LF.
void AppendRecordLine(std::string &out, const engine::Cursor &c, const TExchangeFormat &format,
                      const store::TLocaleFormats &formats);

// One value as the text reader gives it: the bytes of a plain field, or the
// lines of a memo (no lines: the memo was not in the line).
struct TReadValue {
    std::string Text;
    std::vector<std::string> MemoLines;
    bool Present = false;     // the value was read (a short last line leaves later fields unset)
};

// The text reader: bytes in, records out. Reads the format written by the
// export and the text other programs write in its likeness:
//  - without a delimiter each field ends at the separator; with one, bytes
//    before a field's opening delimiter are passed over and a field ends at a
//    delimiter followed by the separator (the last field at a delimiter);
//    another character after a delimiter keeps both in the value, except a
//    line end, which ends the field;
//  - LF ends a memo line, and outside a memo bracket ends the field and the
//    line: a line with fewer values continues on the next line;
//  - 0x03 opens and closes a memo bracket in a memo field and is dropped in
//    any other; inside the bracket separators and delimiters are text;
//  - TAB and bytes from 32 up are kept up to 255 characters; beyond that a
//    plain value drops them and a memo breaks its line after the last space
//    (or after 256 characters); CR and other control bytes are dropped;
//  - after the last field the rest of the line is skipped (unless an LF
//    ended it), a CR counting as the start of CR LF.
// At the end of the input a record that received any value is given out,
// also when its line had no CR LF or fewer values than the list.
class TTextReader {
public:
    using RecordFn = std::function<void(std::vector<TReadValue> &record)>;

    // isMemo[i]: field i of the list is a memo.
    TTextReader(char separator, char delimiter, std::vector<bool> isMemo, RecordFn onRecord);

    void Feed(std::string_view bytes);
    void Finish();

    // Lines seen so far (LF bytes), for messages.
    qint64 Lines() const { return lines_; }

private:
    enum class State { FieldStart, SeekOpen, InField, AfterDelimiter, CloseDelimiter, CloseSeparator, SkipLine, SkipAfterCr };

    void Byte(unsigned char b);
    void InFieldByte(unsigned char b);
    void Store(unsigned char b);
    void EndMemoLine();
    void EndField(bool byLineEnd);
    void StartField();
    bool Last() const { return pos_ + 1 == int(isMemo_.size()); }
    bool Memo() const { return isMemo_[size_t(pos_)]; }

    char separator_;
    char delimiter_;
    std::vector<bool> isMemo_;
    RecordFn onRecord_;

    State state_ = State::FieldStart;
    int pos_ = 0;
    std::string buffer_;
    int chars_ = 0;           // characters in buffer_
    bool keepingChar_ = true; // continuation bytes follow their lead byte
    bool inMemo_ = false;
    bool anyValue_ = false;   // the record in hand has a non-empty value
    std::vector<TReadValue> record_;
    qint64 lines_ = 0;
};

// The directory of the dBase exchange tables: EXPIMP under SettingsDir
// (found without regard to case).
QString ExpImpDir();
// Creates it when missing (a failure is ignored) and returns it.
QString EnsureExpImpDir();
// The table name for what the user typed: the text before the first ".",
// plus ".DBF", upper-cased. Empty when that is no plain file name.
QString DbfNameOf(const QString &typed);
// The "*.DBF" files of a directory (any case), sorted.
QStringList DbfFilesIn(const QString &dir);

} // namespace qb::exchange
