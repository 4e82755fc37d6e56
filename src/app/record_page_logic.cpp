/*
 * Keeps the record page's own cursor Table1 on the record table's file and shows one record at a
 * time in the controls through TRecordControls. ShowRecord first settles the shown record, then
 * moves the list's record table to the wanted position, makes Table1 follow it by bookmark, and
 * locks that record with edit() before reading it. The values read become loaded_; WriteControls
 * later writes back only the fields that differ from loaded_, retrying the lock and post.
 * SettleRecord must succeed before the page leaves a record, and settled_ together with IsSettled
 * record what it last stored. The file also holds the copy buffer, delete, other-users checks,
 * page layout, labels, stored-width cutting and tab order.
 */
#include "record_page_logic.h"

#include "settings.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>

namespace qb::app {

using engine::Cursor;
using engine::EngineError;
using store::TTable;

// One entry per control. Tags run 1 to 24 in array order, which FieldSpec, CurrentValues and
// loaded_ rely on when they index by tag - 1. The label strings are what LabelText falls back to,
// and lookup entries name their list table file.
const std::array<TFieldControlSpec, kFieldControlCount> RecordPageFields = {{
    {1, TControlKind::Text, 0, "Application Name:", nullptr},
    {2, TControlKind::Lookup, 0, "Producer:", "list1.dbf"},
    {3, TControlKind::Lookup, 0, "Category:", "list2.dbf"},
    {4, TControlKind::Text, 0, "Version #:", nullptr},
    {5, TControlKind::Text, 0, "Serial #:", nullptr},
    {6, TControlKind::Currency, 0, "Price:", nullptr},
    {7, TControlKind::Date, 0, "Version Date:", nullptr},
    {8, TControlKind::Date, 0, "Installation Date:", nullptr},
    {9, TControlKind::Lookup, 0, "Media:", "list3.dbf"},
    {10, TControlKind::Lookup, 0, "Operating System:", "list4.dbf"},
    {11, TControlKind::Picture, 0, "Logo/Icon:", nullptr},
    {12, TControlKind::Phone, 1, "Phone Support:", nullptr},
    {13, TControlKind::EMail, 1, "Email Support:", nullptr},
    {14, TControlKind::Text, 1, "Internet:", nullptr},
    {15, TControlKind::Lookup, 1, "Status:", "list5.dbf"},
    {16, TControlKind::Lookup, 1, "Custom 1:", "list6.dbf"},
    {17, TControlKind::Text, 1, "Custom 2:", nullptr},
    {18, TControlKind::Text, 1, "Custom 3:", nullptr},
    {19, TControlKind::Currency, 1, "Custom 4:", nullptr},
    {20, TControlKind::Lookup, 1, "Custom 5:", "list7.dbf"},
    {21, TControlKind::Date, 1, "Custom 6:", nullptr},
    {22, TControlKind::MultiMedia, 1, "Attachment:", nullptr},
    {23, TControlKind::Memo, 2, "Notes:", nullptr},
    {24, TControlKind::Picture, 3, "Picture:", nullptr},
}};

// StatusText picks one of these in a fixed priority order.
const char *const kStatusNewRecord = "New Record";
const char *const kStatusReadOnly = "Read Only Access";
const char *const kStatusRecordInUse = "Read Only Access - Record In Use";
const char *const kStatusDamagedRecord = "Read Only Access - Damaged Record";
const char *const kStatusReadWrite = "Read/Write Access";
const char *const kStatusDeletedRecord = "Record Deleted by Another User";

namespace {

// WriteControls tries edit and post up to this many times; a failed lock or a failed post moves on
// to the next attempt.
constexpr int kWriteAttempts = 100;
// Text from any control other than a memo is cut to this many characters before it is stored.
constexpr int kMaxTextLength = 254;
// Each line of the copy-buffer view is cut to this many characters.
constexpr int kCopyBufferItemLength = 50;

const char *const kCorruptMemo1 = "Corrupt Memo Field!!! You should delete record: ";
const char *const kCorruptMemo2 = "You may have to use Advanced/Maintenance/Repair Data File function.";
const char *const kCouldNotUpdate =
    "Could not Update the record!\rDo you want to continue anyway?\r(If you answer Yes changes to the current "
    "record will be discarded.)";
// A new record whose entry number could not be taken from the catalog is
// not stored: a record without one could never be told apart from another.
const char *const kNoEntryNumber =
    "Could not Update the record!\rThe new record could not get an entry number, so it was not stored.\r"
    "Do you want to continue anyway?\r(If you answer Yes changes to the current record will be discarded.)";

// Control tag n is cursor field n + 1, so Producer (tag 2) reads field 3. Field 0 holds the entry
// number that ReadTable1 and WriteControls read.
int FieldOf(int tag) { return tag + 1; }

// These are the field types whose read or write failures are reported through CorruptMemo rather
// than as a plain error.
bool IsBlobField(const Cursor &c, int field)
{
    const char t = c.fields()[size_t(field)].type;
    return t == 'B' || t == 'M' || t == 'G';
}

// Memo text as the controls hold it: lines joined by "\n".
QString MemoToControl(const std::string &stored)
{
    QString text = QString::fromStdString(stored);
    // "\r\n" must be replaced before the lone "\r", or each pair would become two line breaks:
    // "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::string MemoToField(const QString &text)
{
    QString stored = text;
    // Every "\n" is stored as "\r\n", so a stored lone "\r" comes back as "\r\n" once the memo is
    // written again.
    stored.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return stored.toStdString();
}

engine::Decimal DecimalOf(double v, int decimals)
{
    // The value is rounded through its text form to the field's decimals, clamped to 0..15: 19.999
    // with 2 decimals becomes "20.00". Text that does not parse gives a default Decimal.
    auto d = engine::Decimal::parse(QString::number(v, 'f', std::clamp(decimals, 0, 15)).toStdString());
    return d ? *d : engine::Decimal();
}

// A display date in a "mm/dd/yyyy" style format.
QString FormatDate(engine::JulianDay jd, const QString &format)
{
    int y = 0, m = 0, d = 0;
    engine::ymdFromJulian(jd, y, m, d);
    // A year of 0 after the conversion gives an empty string, so a blank date is written as blank
    // text.
    if (y == 0)
        return QString();
    QString out = format;
    // The tokens are replaced in order and each part is zero-padded: month 3 becomes "03" and a
    // four-digit year keeps its width.
    out.replace(QLatin1String("yyyy"), QString::number(y).rightJustified(4, QLatin1Char('0')));
    out.replace(QLatin1String("mm"), QString::number(m).rightJustified(2, QLatin1Char('0')));
    out.replace(QLatin1String("dd"), QString::number(d).rightJustified(2, QLatin1Char('0')));
    return out;
}

} // namespace

// Tags outside 1..24 throw std::out_of_range from at().
const TFieldControlSpec &FieldSpec(int tag) { return RecordPageFields.at(size_t(tag - 1)); }

// LoadControls turns a date equal to this marker into today's date while TemplateLoad is set.
engine::JulianDay TemplateTodayMarker() { return engine::julianFromYmd(1899, 12, 31); }

// Emptiness is tested on the member each kind uses. A currency of 0 and a date of 0 or less count
// as empty; lookups, memos, phones and the other text kinds test Text.
bool IsEmptyValue(TControlKind kind, const TFieldValue &value)
{
    switch (kind) {
    case TControlKind::Picture:
        return value.Picture.isEmpty();
    case TControlKind::Currency:
        return value.Number == 0;
    case TControlKind::Date:
        return value.Date <= 0;
    default:
        return value.Text.isEmpty();
    }
}

// ---------------------------------------------------------------- the page

TRecordPageLogic::TRecordPageLogic(store::TTableSet &tables, store::TMessages &messages, TRecordControls &controls,
                                   store::TIndex *order)
    : tables_(tables), messages_(messages), controls_(controls), order_(order ? order : &store::SortOrder())
{
}

// Closing Table1 here releases any lock the page still holds on its record.
TRecordPageLogic::~TRecordPageLogic() { CloseTable(); }

// This reads the current table set from the store rather than tables_, so either public read-only
// access or a read-only record table makes the page read-only.
bool TRecordPageLogic::ReadOnlyMode()
{
    const store::TTableSet *tables = store::CurrentTables();
    return store::IsPublicReadOnly() || (tables && tables->RecordTable.ReadOnly);
}

// Positions are counted in the list's record table, not in Table1.
qint64 TRecordPageLogic::ViewCount() { return store::RecordCount(tables_.RecordTable); }

// Table1 mirrors the record table's file, read-only flag and BeforePost, but opens without an
// index name and not exclusively, so other users can still lock the records it does not hold.
bool TRecordPageLogic::OpenTable()
{
    CloseTable();
    TTable &rt = tables_.RecordTable;
    Table1.DatabaseName = rt.DatabaseName;
    Table1.TableName = rt.TableName;
    Table1.IndexName.clear();
    Table1.Exclusive = false;
    Table1.ReadOnly = rt.ReadOnly;
    Table1.BeforePost = rt.BeforePost;
    store::TTableSet *set = &tables_;
    // Each append gets the catalog's next entry number. SettleRecord checks that field 0 is no
    // longer blank to learn whether this worked.
    Table1.AfterInsert = [set](Cursor &c) { store::NextEntryNumber(set->Catalog, c, set->RecordTable.TableName); };
    // The state is reset before the open, so a failed open leaves no record shown and nothing to
    // settle.
    RecordPosition = 0;
    IsNewRecord = IsRecordInUse = IsRecordDamaged = IsRecordDeleted = false;
    IsSettled = true;
    if (!store::OpenWithRetries(Table1, messages_))
        return false;
    // The copy buffer is scanned only while it is not already known to hold a record.
    if (!CopyBufferFilled)
        CopyBufferFilled = CopyBufferHasRecord();
    return true;
}

void TRecordPageLogic::CloseTable()
{
    // Close also drops any pending edit, and RecordPosition 0 marks that no record is shown.
    Table1.Close();
    RecordPosition = 0;
}

void TRecordPageLogic::CancelTable1()
{
    // Cancelling a pending edit or insert releases the record's lock and drops unstored values.
    // Engine errors are swallowed so that the caller can go on to the next record.
    if (!Table1.Active())
        return;
    try {
        if (Table1.Cursor().state() != Cursor::State::Browse)
            Table1.Cursor().cancel();
    } catch (const EngineError &) {
    }
}

void TRecordPageLogic::SetBusy(bool busy)
{
    // Notify callbacks are optional; each is called only when it is set.
    if (Notify.Busy)
        Notify.Busy(busy);
}

void TRecordPageLogic::Changed()
{
    if (Notify.StateChanged)
        Notify.StateChanged();
}

char TRecordPageLogic::LetterOfTable1() const
{
    // The letter is 0 when the first sort field is a system field or not a string field. Otherwise
    // it is the sort letter of Table1's current record, which letter-count updates use.
    const int f = order_->SortField1;
    if (f < store::SystemFieldCount || !store::StringFields()[size_t(f)])
        return 0;
    return store::LetterOfRecord(*order_, Table1);
}

// ---------------------------------------------------------------- showing

void TRecordPageLogic::ShowRecord(qint64 n)
{
    // Both the list table and Table1 must be open, because Table1 follows the list table by
    // bookmark.
    if (!tables_.RecordTable.Active() || !Table1.Active()) {
        messages_.Error(QStringLiteral("Database is not Open! Cannot display details."));
        return;
    }
    // The count is taken before settling. When settling stores a new record, the count grows and n
    // moves on by one: with c0 10, c 11 and n 3, record index 4 is shown.
    const qint64 c0 = ViewCount();
    // Settling runs only when a record is shown and something is pending. If it fails, the user
    // stays on the old record.
    if (RecordPosition > 0 && NeedsSettling() && !SettleRecord())
        return;
    // Whatever is still pending on the old record is dropped (a discarded
    // change, a record that was shown read-only).
    CancelTable1();
    IsRecordInUse = false;
    IsRecordDamaged = false;
    IsRecordDeleted = false;
    IsNewRecord = false;
    const qint64 c = ViewCount();
    if (c0 < c)
        ++n;
    qint64 position;
    // A negative n is clamped to 0. An n at or past the count shows a blank new record at position
    // c + 1, which is how NewRecord works.
    n = std::max<qint64>(n, 0);
    if (n < c) {
        // The list table is positioned first and Table1 follows it by bookmark. RecordPosition is
        // 1-based: index 3 becomes position 4.
        store::GoToPosition(tables_.RecordTable, n);
        bool followed = false;
        try {
            auto &rc = tables_.RecordTable.Cursor();
            followed = rc.hasRecord() && Table1.Cursor().goToBookmark(rc.bookmark());
        } catch (const EngineError &) {
        }
        if (followed) {
            position = n + 1;
        } else {
            // When Table1 cannot follow, a new record is offered instead of a stale one.
            IsNewRecord = true;
            position = c + 1;
        }
    } else {
        IsNewRecord = true;
        position = c + 1;
    }
    LoadWithPosition(position);
}

void TRecordPageLogic::LoadWithPosition(qint64 position)
{
    // The letter is cleared here. A new record keeps 0 until its first post, and ReadTable1 sets
    // it for a stored record.
    RecordLetter = 0;
    if (IsNewRecord) {
        ClearControls();
        CurrentEntryNo = -1;
    } else {
        auto &c = Table1.Cursor();
        // edit() takes the record's lock. If it fails, the record is shown read-only, and a
        // NotFound error means it was deleted. In read-only mode no lock is attempted.
        if (!ReadOnlyMode()) {
            try {
                c.edit();
            } catch (const EngineError &e) {
                IsRecordInUse = true;
                // Deleted by another user between the list's read and now.
                IsRecordDeleted = e.code() == engine::ErrorCode::NotFound;
            }
        }
        ReadTable1();
    }
    controls_.ControlsLoaded();
    // The baseline is taken after ControlsLoaded, from what the controls report, so IsEdited stays
    // false until the user changes something.
    loaded_ = CurrentValues();
    RecordPosition = position;
    // Leaving the record from now on runs SettleRecord, because NeedsSettling sees IsSettled
    // false.
    IsSettled = false;
    Changed();
    if (Notify.RecordShown)
        Notify.RecordShown();
    if (Notify.RefreshList)
        Notify.RefreshList();
}

void TRecordPageLogic::CorruptMemo(const Cursor &c)
{
    // Said once per table in a run: a damaged memo file would otherwise
    // bring a message with every record shown.
    static QSet<QString> reported;
    // The static set lasts for the whole run and is keyed by the cursor's table path.
    const QString table = QString::fromStdString(c.path());
    if (reported.contains(table))
        return;
    reported.insert(table);
    QString memoFile;
    bool fileLost = false;
    try {
        const std::string memoPath = const_cast<Cursor &>(c).info().memoPath;
        const QFileInfo memo(QString::fromStdString(memoPath));
        memoFile = memo.filePath();
        // No memo file, or one without a single memo block.
        fileLost = memoPath.empty() || !memo.isFile() || memo.size() <= 512;
    } catch (const EngineError &) {
        fileLost = true;
    }
    if (fileLost) {
        if (memoFile.isEmpty())
            memoFile = QFileInfo(table).path() + "/" + QFileInfo(table).completeBaseName() + ".dbt";
        messages_.Error("The memo file " + memoFile + " is missing or damaged: the notes and pictures of "
                            + QFileInfo(table).fileName() + " cannot be shown.\rIts records are shown read-only "
                            + "with their other fields.\r" + QString::fromLatin1(kCorruptMemo2),
                        kCorruptMemoHelpTopic);
        return;
    }
    QString producer;
    try {
        // With the memo file present, the record is named by the text of tag 2's field; an
        // unreadable value leaves the name empty.
        producer = QString::fromStdString(c.getText(FieldOf(2)));
    } catch (const EngineError &) {
    }
    messages_.Error(QString::fromLatin1(kCorruptMemo1) + producer + "\r" + QString::fromLatin1(kCorruptMemo2),
                    kCorruptMemoHelpTopic);
}

// Returns false when any field failed to read; ReadTable1 then marks the record damaged.
bool TRecordPageLogic::LoadControls(TTable &table)
{
    if (!table.Active())
        return false;
    const Cursor &c = table.Cursor();
    const bool hasRecord = c.hasRecord();
    bool sound = true;
    for (const auto &fieldSpec : RecordPageFields) {
        const int field = FieldOf(fieldSpec.Tag);
        TFieldValue v;
        // Without a record, or for a field the table lacks, the controls are set empty. Picture
        // controls are left as they were.
        if (!hasRecord || field >= c.fieldCount()) {
            if (fieldSpec.Kind != TControlKind::Picture)
                controls_.SetValue(fieldSpec.Tag, v);
            continue;
        }
        const char type = c.fields()[size_t(field)].type;
        try {
            switch (fieldSpec.Kind) {
            case TControlKind::Memo:
                v.Text = MemoToControl(c.getText(field));
                break;
            case TControlKind::Picture:
                // A picture control over a non-blob field is set empty.
                if (IsBlobField(c, field))
                    v.Picture = QByteArray::fromStdString(c.readBlob(field));
                break;
            case TControlKind::Date:
                // A date control over a 'D' field gets a julian day. Over any other type it gets
                // the stored text.
                if (type == 'D') {
                    v.Date = c.getDate(field);
                    if (TemplateLoad && v.Date == TemplateTodayMarker())
                        v.Date = Today().toJulianDay();
                } else {
                    v.Text = QString::fromStdString(c.getText(field));
                }
                break;
            case TControlKind::Currency:
                // Numeric fields are read as decimals. Text fields are parsed with Formats, and
                // text that does not parse reads as 0.
                if (type == 'N' || type == 'F')
                    v.Number = c.getDecimal(field).toDouble();
                else
                    v.Number = store::TextToFloat(QString::fromStdString(c.getText(field)), Formats).value_or(0);
                break;
            default:
                v.Text = QString::fromStdString(c.getText(field));
                break;
            }
        } catch (const EngineError &) {
            // Shown empty; the other fields are still shown.
            if (IsBlobField(c, field))
                CorruptMemo(c);
            sound = false;
            v = TFieldValue();
        }
        controls_.SetValue(fieldSpec.Tag, v);
    }
    return sound;
}

void TRecordPageLogic::ClearControls()
{
    // Unlike LoadControls without a record, this empties the picture controls as well.
    for (const auto &fieldSpec : RecordPageFields)
        controls_.SetValue(fieldSpec.Tag, TFieldValue());
}

TRecordPageLogic::TValues TRecordPageLogic::CurrentValues() const
{
    TValues values;
    // The values are stored at index tag - 1, the same layout as loaded_ and settled_.
    for (const auto &fieldSpec : RecordPageFields)
        values[size_t(fieldSpec.Tag - 1)] = controls_.Value(fieldSpec.Tag);
    return values;
}

// This compares against the values as loaded or as last written to Table1; WriteControls moves
// loaded_ on after each post.
bool TRecordPageLogic::IsEdited() const { return CurrentValues() != loaded_; }

// settled_ changes only when SettleRecord succeeds, so edits made after a settle make the record
// need settling again.
bool TRecordPageLogic::NeedsSettling() const { return !IsSettled || CurrentValues() != settled_; }

int TRecordPageLogic::FieldByteWidth(int tag)
{
    // Returns 0, meaning no width limit, for tags outside 1..24, for fields the table lacks and
    // for fields that are not character fields.
    if (!Table1.Active() || tag < 1 || tag > kFieldControlCount)
        return 0;
    const Cursor &c = Table1.Cursor();
    const int field = FieldOf(tag);
    if (field >= c.fieldCount())
        return 0;
    const auto &desc = c.fields()[size_t(field)];
    return desc.type == 'C' ? desc.width : 0;
}

engine::CodePage TRecordPageLogic::FieldCodePage()
{
    // Utf8 is assumed while Table1 is closed.
    if (!Table1.Active())
        return engine::CodePage::Utf8;
    return Table1.Cursor().codePage();
}

bool TRecordPageLogic::IsEmptyRecord() const
{
    // The record counts as empty only when every control is empty by its kind's rule, so a
    // currency of 0 alone counts as empty.
    for (const auto &fieldSpec : RecordPageFields)
        if (!IsEmptyValue(fieldSpec.Kind, controls_.Value(fieldSpec.Tag)))
            return false;
    return true;
}

// ---------------------------------------------------------------- writing

bool TRecordPageLogic::WriteField(Cursor &c, const TFieldControlSpec &fieldSpec, const TFieldValue &v)
{
    // This always returns true; a failed write throws EngineError for WriteControls to handle.
    // Fields the table lacks are skipped.
    const int field = FieldOf(fieldSpec.Tag);
    if (field >= c.fieldCount())
        return true;
    const auto &desc = c.fields()[size_t(field)];
    // The stored field type chooses how the value is written; the control kind only chooses which
    // member of the value is used.
    switch (desc.type) {
    case 'M': {
        // Unchanged memos are not rewritten, so the memo file does not grow
        // with every post.
        const std::string text = MemoToField(fieldSpec.Kind == TControlKind::Memo ? v.Text : v.Text.left(kMaxTextLength));
        if (c.getText(field) != text) {
            if (text.empty())
                c.clearField(field);
            else
                c.setText(field, text);
        }
        return true;
    }
    case 'B':
    case 'G': {
        // The bytes come from the Picture member, so a control without a picture clears a blob
        // field.
        const std::string bytes = v.Picture.toStdString();
        if (c.readBlob(field) != bytes) {
            if (bytes.empty())
                c.clearField(field);
            else
                c.writeBlob(field, bytes);
        }
        return true;
    }
    case 'N':
    case 'F':
        if (fieldSpec.Kind == TControlKind::Currency) {
            // An empty currency edit is a blank number, not 0.
            if (v.Number == 0 && v.Text.isEmpty())
                c.clearField(field);
            else
                c.setDecimal(field, DecimalOf(v.Number, desc.decimals));
        } else if (store::IsBlankText(v.Text)) {
            c.clearField(field);
        } else {
            // Text is parsed with Formats, and text that does not parse leaves the field blank.
            const auto number = store::TextToFloat(v.Text, Formats);
            if (number)
                c.setDecimal(field, DecimalOf(*number, desc.decimals));
            else
                c.clearField(field);
        }
        return true;
    case 'D':
        if (fieldSpec.Kind == TControlKind::Date)
            c.setDate(field, engine::JulianDay(v.Date > 0 ? v.Date : 0));
        else
            c.setText(field, v.Text.toStdString());
        return true;
    default:
        // Character fields get a currency as fixed two-decimal text (1234.5 becomes "1234.50") and
        // a date in ShortDateFormat. Picture controls write nothing to such a field.
        if (fieldSpec.Kind == TControlKind::Currency)
            c.setText(field, QString::number(v.Number, 'f', 2).toStdString(), true);
        else if (fieldSpec.Kind == TControlKind::Date)
            c.setText(field, FormatDate(engine::JulianDay(v.Date), Formats.ShortDateFormat).toStdString(), true);
        else if (fieldSpec.Kind != TControlKind::Picture)
            c.setText(field, v.Text.left(kMaxTextLength).toStdString(), true);
        return true;
    }
}

// For Table1 only the changed fields are written. For the copy buffer, isTable1 is false and every
// field is written.
bool TRecordPageLogic::WriteControls(TTable &table, bool isTable1)
{
    if (!table.Active())
        return false;
    SetBusy(true);
    Cursor &c = table.Cursor();
    // The page's record gets only the fields whose controls changed since
    // it was loaded: the rest keep their stored bytes (a blank number stays
    // blank) and a record nobody edited is never rewritten.
    const TValues values = CurrentValues();
    bool posted = false;
    bool stop = false;
    for (int attempt = 0; attempt < kWriteAttempts && !posted && !stop; ++attempt) {
        try {
            // A record still in browse state is locked first. A lock held elsewhere moves on to
            // the next attempt.
            if (c.state() == Cursor::State::Browse)
                c.edit();
        } catch (const EngineError &) {
            continue;
        }
        for (const auto &fieldSpec : RecordPageFields) {
            const TFieldValue &v = values[size_t(fieldSpec.Tag - 1)];
            // The unchanged check applies only to Table1; the copy buffer always gets every value.
            if (isTable1 && v == loaded_[size_t(fieldSpec.Tag - 1)])
                continue;
            try {
                WriteField(c, fieldSpec, v);
            } catch (const EngineError &e) {
                const int field = FieldOf(fieldSpec.Tag);
                if (field < c.fieldCount() && IsBlobField(c, field))
                    CorruptMemo(c);
                else
                    // A value the field cannot take (too wide a number, a
                    // character its code page lacks) fails the same way on
                    // every attempt: say so once and stop.
                    messages_.Error(QString::fromStdString(e.what()));
                // stop ends both the field loop and the attempt loop, so a failing value is
                // reported once and not retried.
                stop = true;
                break;
            }
        }
        if (stop)
            break;
        // Both letters are read before the post: the old one from the letter shown and the new one
        // from the edited buffer. Neither applies to the copy buffer, and a new record has no old
        // letter.
        const char oldLetter = (!isTable1 || IsNewRecord) ? 0 : RecordLetter;
        const char newLetter = isTable1 ? LetterOfTable1() : 0;
        try {
            c.post();
            posted = true;
        } catch (const EngineError &) {
            // A failed post goes back to the edit step on the next attempt.
            continue;
        }
        if (isTable1) {
            // After a successful post the written values become the baseline, so IsEdited is false
            // again.
            loaded_ = values;
            // The list is told only when the letter changed to a real letter: 'A' to 'Z' signals,
            // while a new letter of 0 does not.
            if (oldLetter != newLetter && newLetter != 0 && Notify.LetterMoved)
                Notify.LetterMoved(oldLetter, newLetter);
            RecordLetter = newLetter;
            try {
                CurrentEntryNo = c.getDecimal(0).truncated();
            } catch (const EngineError &) {
            }
        }
    }
    // The busy flag is cleared on every path, because the loop has no early return. The result is
    // false after kWriteAttempts failures or a stopped write.
    SetBusy(false);
    return posted;
}

bool TRecordPageLogic::WriteRecord(TTable &table)
{
    const bool isTable1 = &table == &Table1;
    // A locked record, whether in use, damaged or deleted, counts as written, since nothing may be
    // stored to it.
    if (IsRecordInUse && isTable1)
        return true;
    return WriteControls(table, isTable1);
}

bool TRecordPageLogic::SettleRecord()
{
    // When nothing can be stored, the user may always leave.
    if (ReadOnlyMode() || IsRecordInUse || !Table1.Active())
        return true;
    // What the editors show now is what is stored (a typed amount, a date
    // still being typed); an unreadable date keeps the user on the record.
    if (!controls_.CommitEdits())
        return false;
    bool result = true;
    Cursor &c = Table1.Cursor();
    // An unchanged stored record is only unlocked and never rewritten.
    if (!IsNewRecord && !IsEdited()) {
        // Nothing changed: the stored record is left as it is, its lock released.
        CancelTable1();
    } else {
        // Emptiness is judged before the append, from the controls.
        const bool empty = IsEmptyRecord();
        bool numbered = !IsNewRecord;
        // The pending insert is cancelled and a fresh one appended, which makes AfterInsert number
        // it. A failed append leaves numbered false.
        if (IsNewRecord) {
            CancelTable1();
            try {
                c.append();
                numbered = !c.isBlank(0);
            } catch (const EngineError &) {
            }
        }
        // An empty record, new or emptied, is not written; its pending insert or edit is dropped.
        if (empty) {
            CancelTable1();
        } else if (!numbered) {
            CancelTable1();
            // Yes lets the user leave with the record not stored; No keeps the user on it.
            result = messages_.Ask(store::MessageKind::Warning, QString::fromLatin1(kNoEntryNumber));
        } else if (!WriteRecord(Table1)) {
            // Yes discards the changes held in the buffer and lets the user leave; No keeps the
            // record and its values for another try.
            result = messages_.Ask(store::MessageKind::Warning, QString::fromLatin1(kCouldNotUpdate));
            if (result)
                CancelTable1();
        }
    }
    // Only a successful settle records the values it stored, so a refused one still needs
    // settling.
    IsSettled = result;
    if (result)
        settled_ = CurrentValues();
    return result;
}

bool TRecordPageLogic::PrepareForDialog()
{
    const bool wasNew = IsNewRecord;
    if (!SettleRecord())
        return false;
    // With IsSettled true and the values equal to settled_, the ShowRecord below does not settle a
    // second time.
    IsSettled = true;
    // The record that stays current is shown again, locked and not settled:
    // a command that leaves it on screen must not leave it unlocked with
    // later edits going nowhere.
    if (wasNew)
        ShowRecord(std::max<qint64>(RecordPosition - 1, 0));
    else
        ReshowCurrent();
    return true;
}

void TRecordPageLogic::ReshowCurrent()
{
    if (IsNewRecord || RecordPosition <= 0 || !Table1.Active())
        return;
    // With RecordPosition 5 and only 4 records left, min(4, 3) gives index 3, so position 4 is
    // shown.
    if (IsRecordDeleted) {
        // The record that took its place, or the one before it at the end.
        ShowRecord(std::max<qint64>(0, std::min(RecordPosition - 1, ViewCount() - 1)));
        return;
    }
    try {
        if (!Table1.Cursor().hasRecord())
            return;
    } catch (const EngineError &) {
        return;
    }
    // The lock is released and LoadWithPosition takes it again with edit(), so the values shown
    // are the stored ones.
    CancelTable1();
    IsRecordInUse = false;
    LoadWithPosition(RecordPosition);
}

// ---------------------------------------------------------------- state

TRecordButtons TRecordPageLogic::Buttons() const
{
    TRecordButtons b;
    const bool readOnly = ReadOnlyMode();
    const auto &s = store::Settings();
    b.New = b.Copy = b.ImportExport = b.Maintenance = !readOnly;
    // Maintenance is also withheld from users who are not supervisors when the database directory
    // is a public one.
    if (!readOnly && !s.IsSupervisor && store::IsPublicDir(s.DatabaseDir))
        b.Maintenance = false;
    const bool locked = readOnly || IsRecordInUse;
    b.FieldsEnabled = !locked;
    b.Undo = b.Delete = b.ReplaceTemplate = !locked;
    // A damaged record may still be deleted (as its message advises).
    if (IsRecordDamaged && !readOnly && !IsRecordDeleted)
        b.Delete = true;
    // Paste needs both an editable record and a copy buffer known to hold a record.
    b.Paste = !locked && CopyBufferFilled;
    return b;
}

QString TRecordPageLogic::StatusText() const
{
    // Deleted is tested before read-only, because MarkDeleted also sets IsRecordInUse, and damaged
    // before in use for the same reason.
    if (IsNewRecord)
        return QString::fromLatin1(kStatusNewRecord);
    if (IsRecordDeleted)
        return QString::fromLatin1(kStatusDeletedRecord);
    if (ReadOnlyMode())
        return QString::fromLatin1(kStatusReadOnly);
    if (IsRecordDamaged)
        return QString::fromLatin1(kStatusDamagedRecord);
    if (IsRecordInUse)
        return QString::fromLatin1(kStatusRecordInUse);
    return QString::fromLatin1(kStatusReadWrite);
}

// ---------------------------------------------------------------- other users

void TRecordPageLogic::FollowOtherUsers(bool tableChanged)
{
    // Only a stored record that is shown and still exists is checked.
    if (!Table1.Active() || IsNewRecord || RecordPosition <= 0 || IsRecordDeleted)
        return;
    Cursor &c = Table1.Cursor();
    try {
        if (c.state() != Cursor::State::Browse || !c.hasRecord())
            return; // locked here: nobody else can have changed it
        const bool readOnly = ReadOnlyMode();
        // A record held by someone else is tried again at each check. Taking the lock makes it
        // editable and reloads it, while NotFound marks it deleted.
        if (IsRecordInUse && !IsRecordDamaged && !readOnly) {
            // Asked every time: the holder may let go without storing anything.
            try {
                c.edit(); // takes the lock and reads the record as stored
            } catch (const EngineError &e) {
                if (e.code() == engine::ErrorCode::NotFound)
                    MarkDeleted();
                return;
            }
            IsRecordInUse = false;
            ReloadFromTable1();
            return;
        }
        // A record this page has locked cannot change under it. A record shown read-only is
        // re-read only when the caller reports a table change.
        if (!tableChanged || !(readOnly || IsRecordInUse))
            return;
        c.refresh();
        if (c.isDeleted())
            MarkDeleted();
        else if (!IsRecordDamaged)
            ReloadFromTable1();
    } catch (const EngineError &) {
        // Looked at again at the next check.
    }
}

void TRecordPageLogic::ReadTable1()
{
    // Damage is either a field that failed to read or an unreadable entry number, in which case
    // CurrentEntryNo becomes -1.
    bool damaged = !LoadControls(Table1);
    try {
        CurrentEntryNo = Table1.Cursor().getDecimal(0).truncated();
    } catch (const EngineError &) {
        CurrentEntryNo = -1;
        damaged = true;
    }
    if (damaged) {
        // A value that does not read is shown empty; written back, the
        // empty value would replace what may still be recovered.
        CancelTable1();
        IsRecordInUse = IsRecordDamaged = true;
    }
    try {
        RecordLetter = LetterOfTable1();
    } catch (const EngineError &) {
        RecordLetter = 0;
    }
}

void TRecordPageLogic::ReloadFromTable1()
{
    // Unlike LoadWithPosition, this keeps RecordPosition, takes no lock and fires neither
    // RecordShown nor RefreshList.
    ReadTable1();
    controls_.ControlsLoaded();
    loaded_ = CurrentValues();
    IsSettled = false;
    Changed();
}

void TRecordPageLogic::MarkDeleted()
{
    IsRecordDeleted = true;
    // With IsRecordInUse set, WriteRecord stores nothing and Buttons disables editing.
    IsRecordInUse = true; // read-only: nothing is written to a record that is gone
    Changed();
}

// ---------------------------------------------------------------- commands

void TRecordPageLogic::NewRecord() { ShowRecord(ViewCount()); }

void TRecordPageLogic::Undo()
{
    // A new record, or a closed table, only has its controls emptied.
    if (IsNewRecord || !Table1.Active()) {
        ClearControls();
        controls_.ControlsLoaded();
        return;
    }
    // A failed write may have left values in the record buffer: drop them
    // and read the stored record again under its lock.
    if (!IsRecordInUse && !ReadOnlyMode()) {
        // Cancelling and locking again makes the reload read the stored record. If the lock fails,
        // the record becomes read-only.
        CancelTable1();
        try {
            Table1.Cursor().edit();
        } catch (const EngineError &) {
            IsRecordInUse = true;
            Changed();
        }
    }
    LoadControls(Table1);
    controls_.ControlsLoaded();
    // The reloaded values become the baseline, so no change is pending after an undo.
    loaded_ = CurrentValues();
}

bool TRecordPageLogic::CopyBufferHasRecord()
{
    TTable &cb = tables_.CopyBuffer;
    if (!cb.Active())
        return false;
    try {
        auto &c = cb.Cursor();
        // Only the buffer's first record is used. It counts as a record when any non-system field
        // is not blank.
        if (!c.first())
            return false;
        for (int f = store::SystemFieldCount; f < c.fieldCount(); ++f)
            if (!c.isBlank(f))
                return true;
    } catch (const EngineError &) {
    }
    return false;
}

bool TRecordPageLogic::CopyRecord()
{
    if (IsEmptyRecord()) {
        messages_.Warning(QStringLiteral("Empty Record - Not Copied!"));
        return false;
    }
    TTable &cb = tables_.CopyBuffer;
    if (!cb.Active())
        return false;
    try {
        auto &c = cb.Cursor();
        // A pending edit from an earlier copy is dropped first.
        if (c.state() != Cursor::State::Browse)
            c.cancel();
        // An empty buffer gets one blank record, so the write below always has a first record to
        // fill.
        if (!c.first()) {
            c.append();
            c.post();
            c.first();
        }
    } catch (const EngineError &e) {
        messages_.Error(QString::fromStdString(e.what()));
        return false;
    }
    // Every field is written (isTable1 false), and the page's baseline and letter are left alone.
    if (!WriteControls(cb, false))
        return false;
    CopyBufferFilled = true;
    Changed();
    return true;
}

bool TRecordPageLogic::PasteRecord()
{
    TTable &cb = tables_.CopyBuffer;
    if (!CopyBufferFilled || !cb.Active())
        return false;
    try {
        cb.Cursor().first();
    } catch (const EngineError &) {
        return false;
    }
    // Pasting only fills the controls. The record is stored at the next settle, because the values
    // now differ from loaded_. The result is false when a buffer field failed to read.
    return LoadControls(cb);
}

TRecordPageLogic::DeleteResult TRecordPageLogic::DeleteRecord(const std::function<bool()> &confirm)
{
    if (IsEmptyRecord())
        return DeleteResult::Empty;
    // Delete mode 0 asks first; a missing or refusing confirm leaves the record.
    if (store::Settings().RecordDeleteMode == 0 && !(confirm && confirm())) {
        messages_.Information(QStringLiteral("Record not Deleted."));
        return DeleteResult::Refused;
    }
    // A new record has nothing stored, so deleting it only empties the controls.
    if (IsNewRecord) {
        ClearControls();
        return DeleteResult::Deleted;
    }
    // The letter is read while the record still exists, so the list can drop it from its old
    // letter.
    const char letter = LetterOfTable1();
    try {
        Table1.Cursor().deleteRecord();
    } catch (const EngineError &) {
        messages_.Error(QStringLiteral("Record in use - not Deleted!"));
        return DeleteResult::InUse;
    }
    if (letter != 0 && Notify.LetterMoved)
        Notify.LetterMoved(letter, 0);
    // The record before the deleted one becomes current (the first record
    // when the first was deleted).
    const qint64 old = RecordPosition;
    // Clearing RecordPosition keeps ShowRecord from settling the deleted record. Position 5 shows
    // index 3 (position 4), and position 1 shows index 0.
    RecordPosition = 0;
    ShowRecord(std::max<qint64>(old - 2, 0));
    if (Notify.RefreshList)
        Notify.RefreshList();
    return DeleteResult::Deleted;
}

bool TRecordPageLogic::SyncRecordTable()
{
    // Moves the list table to Table1's record; there is none to move to while a new record is
    // shown.
    if (!Table1.Active() || !tables_.RecordTable.Active())
        return false;
    try {
        const auto &c = Table1.Cursor();
        if (!c.hasRecord() || IsNewRecord)
            return false;
        return tables_.RecordTable.Cursor().goToBookmark(c.bookmark());
    } catch (const EngineError &) {
        return false;
    }
}

QStringList TRecordPageLogic::CopyBufferItems()
{
    QStringList items;
    TTable &cb = tables_.CopyBuffer;
    if (ReadOnlyMode() || !CopyBufferFilled || !cb.Active())
        return items;
    try {
        auto &c = cb.Cursor();
        if (!c.first())
            return items;
        // The nth date field takes the nth code from DateFormats, and code "0" once the list runs
        // out.
        int dateIndex = 0;
        for (int f = store::SystemFieldCount; f < c.fieldCount(); ++f) {
            const char type = c.fields()[size_t(f)].type;
            QString text;
            try {
                if (type == 'M') {
                    // A memo shows only its first line.
                    text = MemoToControl(c.getText(f)).section(QLatin1Char('\n'), 0, 0);
                } else if (type == 'D') {
                    const QString code = dateIndex < store::DateFormats().size() ? store::DateFormats()[dateIndex]
                                                                                 : QStringLiteral("0");
                    text = FormatDate(c.getDate(f), store::DateFormatForCode(code, Formats));
                } else if (type == 'B' || type == 'G') {
                    text = QStringLiteral("<PICTURE>") + (c.isBlank(f) || c.readBlob(f).empty()
                                                              ? QStringLiteral(" - Empty")
                                                              : QStringLiteral(" - Not Empty"));
                } else {
                    text = QString::fromStdString(c.getText(f));
                }
            } catch (const EngineError &) {
                // An unreadable field gives an empty line, so the lines stay one per field.
                text.clear();
            }
            if (type == 'D')
                ++dateIndex;
            items.append(text.left(kCopyBufferItemLength));
        }
    } catch (const EngineError &) {
    }
    return items;
}

// ---------------------------------------------------------------- layout

void ChangeFieldHeight(std::vector<TLayoutItem> &items, int height)
{
    // The lines from the top, each the fields whose tops lie within 5 pixels
    // of its first field's top.
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The stable sort keeps fields with equal tops in their original order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].Y < items[b].Y; });
    int shift = 0;
    for (size_t k = 0; k < order.size();) {
        const int lineTop = items[order[k]].Y;
        size_t end = k;
        // A line takes every following field whose top is within 5 pixels of its first field's
        // top: tops 10, 14 and 40 make lines {10, 14} and {40}.
        while (end < order.size() && items[order[end]].Y - lineTop <= 5)
            ++end;
        // A line grows (or shrinks) as its single-line fields do.
        int growth = 0;
        bool sized = false;
        for (size_t m = k; m < end; ++m) {
            TLayoutItem &it = items[order[m]];
            // Each field first moves by the growth of the lines above it.
            it.Y += shift;
            it.LY += shift;
            if (!it.IsMemo && !it.IsPicture) {
                // The first single-line field sets the line's growth: H 21 with height 25 moves
                // every line below down by 4. A line of only memos and pictures grows by 0.
                if (!sized)
                    growth = height - it.H;
                sized = true;
                it.H = height;
            }
        }
        shift += growth;
        k = end;
    }
}

void LayoutPage(std::vector<TLayoutItem> &items, int dw, int dh, int clientHeight)
{
    if (items.empty())
        return;
    // Heights: the memos share the free height below the lowest field.
    int ordinaryHeight = 24;
    // The first single-line field's height is the smallest memo and picture height, or 24 when the
    // page has none.
    for (const auto &it : items)
        if (!it.IsMemo && !it.IsPicture) {
            ordinaryHeight = it.H;
            break;
        }
    int memoCount = 0, lowest = 0;
    for (const auto &it : items) {
        memoCount += it.IsMemo ? 1 : 0;
        lowest = std::max(lowest, it.Y + it.H);
    }
    if (memoCount > 0) {
        // The space left below the lowest field, less 8, is split evenly between the memos. With
        // clientHeight 400, lowest 300 and one memo of H 100, the memo becomes 192. A negative
        // share shrinks memos, but never below ordinaryHeight.
        const int free = clientHeight - (lowest + 8);
        const int share = free / memoCount;
        for (size_t i = 0; i < items.size(); ++i) {
            if (!items[i].IsMemo)
                continue;
            const int oldH = items[i].H;
            const int newH = std::max(oldH + share, ordinaryHeight);
            const int growth = newH - oldH;
            const int memoBottom = items[i].Y + oldH;
            items[i].H = newH;
            // Every item whose top is at or below the memo's old bottom moves down by the memo's
            // growth.
            for (size_t j = 0; j < items.size(); ++j) {
                if (j == i || items[j].Y < memoBottom)
                    continue;
                items[j].Y += growth;
                items[j].LY += growth;
            }
        }
    }
    // Pictures.
    const bool alone = items.size() == 1;
    for (size_t i = 0; i < items.size(); ++i) {
        auto &it = items[i];
        if (!it.IsPicture)
            continue;
        // A picture alone on its page takes the whole change in both width (dw) and height (dh).
        if (alone) {
            it.W += dw;
            it.H += dh;
        } else {
            // A picture that is not the first item reaches down to the bottom of the item listed
            // before it, but is never shorter than ordinaryHeight.
            if (i > 0)
                it.H = std::max(ordinaryHeight, items[i - 1].Y + items[i - 1].H - it.Y);
            // Pictures at X 41 or more move right by dw; the others stay in place.
            if (it.X >= 41) {
                it.X += dw;
                it.LX += dw;
            }
        }
    }
    // Widths, line by line (tops within 5 pixels share a line).
    std::vector<bool> done(items.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        if (done[i] || items[i].IsPicture)
            continue;
        // A memo takes the whole change in width.
        if (items[i].IsMemo) {
            items[i].W += dw;
            done[i] = true;
            continue;
        }
        std::vector<size_t> line;
        // Here a line is the fields whose tops differ from this field's by less than 5 pixels.
        for (size_t j = i; j < items.size(); ++j)
            if (!done[j] && !items[j].IsPicture && !items[j].IsMemo && std::abs(items[j].Y - items[i].Y) < 5)
                line.push_back(j);
        for (size_t j : line)
            done[j] = true;
        std::sort(line.begin(), line.end(), [&](size_t a, size_t b) { return items[a].X < items[b].X; });
        // On a shared line, the last two fields split the change: dw 31 widens the one before by
        // 15, and moves the last right by 15 and widens it by 16.
        if (line.size() == 1) {
            items[line[0]].W += dw;
        } else {
            const int half = dw / 2;
            auto &before = items[line[line.size() - 2]];
            auto &last = items[line.back()];
            before.W += half;
            last.X += half;
            last.LX += half;
            last.W += dw - half;
        }
    }
}

// ---------------------------------------------------------------- labels, tabs

QString LabelText(int tag)
{
    // A non-empty custom label at index tag - 1 wins; otherwise the design label is used.
    const QStringList &labels = store::FieldLabels();
    if (tag - 1 < labels.size() && !labels[tag - 1].isEmpty())
        return labels[tag - 1];
    return QString::fromUtf8(FieldSpec(tag).DesignLabel);
}

QString ChangeLabelText(int tag, const QString &text)
{
    // Returns the message to show, or an empty string once the label has been stored.
    if (text.isEmpty())
        return QStringLiteral("Empty Labels are not Allowed!");
    // Duplicates are checked against the labels as shown, design labels included.
    for (int t = 1; t <= kFieldControlCount; ++t)
        if (t != tag && LabelText(t) == text)
            return QStringLiteral("Duplicate Labels are not Allowed!");
    // The whole list is rewritten, and every tag without a custom label gets its current design
    // label written in.
    QStringList labels;
    for (int t = 1; t <= kFieldControlCount; ++t)
        labels.append(LabelText(t));
    labels[tag - 1] = text;
    // Lines beyond the page's fields (a table with more fields) are kept.
    const QStringList &old = store::FieldLabels();
    for (int k = kFieldControlCount; k < old.size(); ++k)
        labels.append(old[k]);
    store::FieldLabels() = labels;
    return QString();
}

qsizetype StoredTextLength(const QString &text, engine::CodePage codePage)
{
    // UTF-8 and undeclared tables count bytes, so "é" counts 2. Other code pages count one per
    // character, with a surrogate pair counted once.
    if (codePage == engine::CodePage::Utf8 || codePage == engine::CodePage::Undeclared)
        return text.toUtf8().size();
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate())
            ++characters;
    return characters;
}

QString CutToStoredWidth(const QString &text, int &cursor, int width, engine::CodePage codePage)
{
    // The text before the cursor is cut first, and what follows only when that is not enough. With
    // width 5, "abcdefg" and the cursor at 3, the result is "adefg" with the cursor at 1.
    cursor = std::clamp(cursor, 0, int(text.size()));
    QString before = text.left(cursor);
    QString after = text.mid(cursor);
    // A surrogate pair is removed whole, so no half character remains.
    const auto chopLast = [](QString &s) {
        s.chop(1);
        if (!s.isEmpty() && s.back().isHighSurrogate())
            s.chop(1);
    };
    while (!before.isEmpty() && StoredTextLength(before + after, codePage) > width)
        chopLast(before);
    while (!after.isEmpty() && StoredTextLength(before + after, codePage) > width)
        chopLast(after);
    // The cursor ends where the kept text before it ends.
    cursor = int(before.size());
    return before + after;
}

int NextFieldTag(int tag, bool forward, const std::function<bool(int)> &tabStop)
{
    // The fields in the order the pages read, row by row and left to right:
    // Version Date stands left of Price on the first page.
    static constexpr std::array<int, kFieldControlCount> kReadingOrder = {
        1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    const auto at = std::find(kReadingOrder.begin(), kReadingOrder.end(), tag);
    // An unknown tag starts from the first field, so forward goes to tag 2.
    int i = at == kReadingOrder.end() ? 0 : int(at - kReadingOrder.begin());
    // Each field is tried once, wrapping round, and the starting tag comes last. Tag 5 goes
    // forward to 7 and tag 7 back to 5, and the result is 0 when no field is a tab stop.
    for (int step = 0; step < kFieldControlCount; ++step) {
        i = forward ? (i + 1) % kFieldControlCount : (i + kFieldControlCount - 1) % kFieldControlCount;
        if (tabStop(kReadingOrder[size_t(i)]))
            return kReadingOrder[size_t(i)];
    }
    return 0;
}

} // namespace qb::app
