// The record page's rules, without windows: which record of the view is
// shown, how it is locked for editing, how the field controls are loaded from
// a record and written back (settling the record when the user leaves it),
// and the record commands (new, undo, copy, paste, delete).
//
// The page's own table object Table1 is a second cursor on the record table's
// file (no tag, no range); the record table's cursor is the view the list
// page keeps. The controls are reached through TRecordControls, so tests work
// on plain values and the page widget on its real controls.
//
// Logic only (the engine, the store, QtCore and QtGui).
#pragma once

#include "locale_formats.h"
#include "messages.h"
#include "sort_order.h"
#include "tables.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace qb::app {

// What kind of control edits a field.
enum class TControlKind { Text, Lookup, Currency, Date, Picture, Phone, EMail, MultiMedia, Memo };

// One field control of the page: Tag 1..24 (control L<Tag>, record-table
// field Tag + 1), its notebook page (0..3), design caption and, for a lookup,
// its list table.
struct TFieldControlSpec {
    int Tag;
    TControlKind Kind;
    int Page;
    const char *DesignLabel;
    const char *ListName;
};

constexpr int kFieldControlCount = 24;
constexpr int kRecordPageCount = 4;
extern const std::array<TFieldControlSpec, kFieldControlCount> RecordPageFields;
const TFieldControlSpec &FieldSpec(int tag);

// Help topics of the page.
constexpr int kFieldHelpTopic = 36;
constexpr int kRecordPageHelpTopic = 31;
constexpr int kCorruptMemoHelpTopic = 62;

// What a control holds. Text: every text-like control (for the multimedia
// edit the full path), a memo's lines joined by "\n". Number: a currency
// edit; Number 0 with an empty Text is a blank currency edit (a blank
// number field), any Text with it a 0 the user typed. Date: a date edit's
// Julian day, 0 when it holds no valid date. Picture: the picture as stored
// in the field (empty: no picture).
struct TFieldValue {
    QString Text;
    double Number = 0;
    qint64 Date = 0;
    QByteArray Picture;

    bool operator==(const TFieldValue &) const = default;
};

// True when a control of that kind holding that value counts as empty.
bool IsEmptyValue(TControlKind kind, const TFieldValue &value);

// Access to the 24 controls. SetValue with an empty TFieldValue clears one.
// Value reads what a control shows at that moment, typed text included.
class TRecordControls {
public:
    virtual ~TRecordControls() = default;
    virtual TFieldValue Value(int tag) const = 0;
    virtual void SetValue(int tag, const TFieldValue &value) = 0;
    // Before the values are stored: the editors take in what they show (as
    // leaving them would). False when one holds something that cannot be
    // stored (an unreadable date); the user has been told and the focus is
    // on it.
    virtual bool CommitEdits() { return true; }
    // A record was loaded into the controls: their undo starts from it.
    virtual void ControlsLoaded() {}
};

// Controls held as plain values (tests, and a page without windows).
class TRecordValues : public TRecordControls {
public:
    TFieldValue Value(int tag) const override { return values_.at(size_t(tag - 1)); }
    void SetValue(int tag, const TFieldValue &value) override { values_.at(size_t(tag - 1)) = value; }
    void SetText(int tag, const QString &text) { values_.at(size_t(tag - 1)).Text = text; }

private:
    std::array<TFieldValue, kFieldControlCount> values_{};
};

// Which commands are available (UpdateRecordButtons).
struct TRecordButtons {
    bool FieldsEnabled = true;   // all field controls
    bool New = true;             // B_New, New1
    bool Copy = true;            // B_RCopy
    bool ImportExport = true;    // B_Import, Import1, B_Export, Export1
    bool Maintenance = true;     // B_Maintenance, Maintenance1
    bool Undo = true;            // B_RUndo
    bool Paste = false;          // B_RPaste and "&View Copy Buffer"
    bool Delete = true;          // B_RDelete
    bool ReplaceTemplate = true; // both "Replace Record With Template" entries

    bool operator==(const TRecordButtons &) const = default;
};

// The status line texts.
extern const char *const kStatusNewRecord;
extern const char *const kStatusReadOnly;
extern const char *const kStatusRecordInUse;
extern const char *const kStatusDamagedRecord;
extern const char *const kStatusDeletedRecord;
extern const char *const kStatusReadWrite;

// A template date field holding this day (31 December 1899) loads as today
// while a record template is being loaded.
engine::JulianDay TemplateTodayMarker();

class TRecordPageLogic {
public:
    // Notifications to the list page and the page's window; any may be empty.
    struct Events {
        // A record was loaded (or the page cleared): position labels, status,
        // buttons and the list page's highlight follow.
        std::function<void()> RecordShown;
        // A post moved a record from one letter to another, or a delete
        // removed it (newLetter 0), or a new record arrived (oldLetter 0).
        std::function<void(char oldLetter, char newLetter)> LetterMoved;
        // The list page should read its page again.
        std::function<void()> RefreshList;
        // Enabled states, status or colours may have changed.
        std::function<void()> StateChanged;
        // Wait cursor on and off around the writes.
        std::function<void(bool busy)> Busy;
    };

    TRecordPageLogic(store::TTableSet &tables, store::TMessages &messages, TRecordControls &controls,
                     store::TIndex *order = nullptr);
    ~TRecordPageLogic();

    store::TTable Table1;  // the page's own cursor on the record table's file
    Events Notify;
    store::TLocaleFormats Formats; // for the copy-buffer list's dates
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

    // Opens Table1 on the record table's file (no tag), with the record
    // table's before-post hook and the after-insert hook that gives a new
    // record its entry number. Forgets the shown record.
    bool OpenTable();
    void CloseTable();

    // The state of the page.
    qint64 RecordPosition = 0;     // 1-based position in the view, 0: none shown
    bool IsNewRecord = false;
    bool IsRecordInUse = false;
    // A value of the shown record did not read (a damaged memo, a number
    // field holding letters): it is shown empty and the record read-only
    // (IsRecordInUse is set with it), so nothing of it is written back.
    bool IsRecordDamaged = false;
    // Another user deleted the shown record (it was read-only here, so
    // nothing typed was lost): the page still shows its values, read-only,
    // until the user leaves it for the nearest record.
    bool IsRecordDeleted = false;
    bool IsSettled = false;
    char RecordLetter = 0;
    qint64 CurrentEntryNo = -1;
    bool CopyBufferFilled = false; // a record was copied to the copy buffer
    bool TemplateLoad = false;     // a record template is being loaded

    // Read-only mode of the whole database: IsPublicReadOnly, or a record
    // table opened read-only because its layout does not match.
    static bool ReadOnlyMode();
    // The record table's current range count.
    qint64 ViewCount();

    // Makes record n (0-based) of the view current; n at or beyond the count
    // gives a new record. Settles the shown record first; nothing changes
    // when that is refused.
    void ShowRecord(qint64 n);
    // Copies the current record of `table` into the controls; false when a
    // value could not be read (it is shown empty; for a memo or picture the
    // message is shown once per table in a run).
    bool LoadControls(store::TTable &table);
    void ClearControls();
    // Writes the controls into the current record of `table` and posts it,
    // with up to 100 attempts; true when a post succeeded (or, for Table1,
    // when the record is in use and nothing is written).
    bool WriteRecord(store::TTable &table);
    bool SettleRecord();
    // Settles before a command; the record that stays current is shown
    // again (locked, not settled), so what is typed next is stored as well.
    bool PrepareForDialog();
    bool IsEmptyRecord() const;
    // A control shows something other than what was loaded (or last stored).
    bool IsEdited() const;

    TRecordButtons Buttons() const;
    QString StatusText() const;
    // The letter of Table1's record, 0 when the primary sort field is not text.
    char LetterOfTable1() const;

    // Commands. New shows a new record (settling the current one).
    void NewRecord();
    void Undo();
    bool CopyRecord();
    bool PasteRecord();
    enum class DeleteResult { Empty, Refused, InUse, Deleted };
    // `confirm` is asked in the "Ask User To Confirm" delete mode.
    DeleteResult DeleteRecord(const std::function<bool()> &confirm);
    // Moves the record table to Table1's record (before printing); false when
    // there is none.
    bool SyncRecordTable();
    // "&View Copy Buffer": one text per user field, at most 50 characters.
    QStringList CopyBufferItems();

    // Another program may have changed the record table (`tableChanged`:
    // the engine says it did). A record shown read-only because another user
    // held it is taken for editing once it is free, and shows what that user
    // stored; a record shown read-only follows the stored record, or is
    // marked deleted when it was. A record being edited here (locked), a new
    // record and whatever is typed are never touched.
    void FollowOtherUsers(bool tableChanged);

    // The stored copy buffer holds something (set at open, so a copy made in
    // an earlier run can be pasted).
    bool CopyBufferHasRecord();

    // The byte width of the text field behind a control and the table's
    // code page; 0 when the field is not text (or Table1 is closed).
    int FieldByteWidth(int tag);
    engine::CodePage FieldCodePage();

private:
    using TValues = std::array<TFieldValue, kFieldControlCount>;
    TValues CurrentValues() const;
    // Settling is due: never settled, or edited after it was.
    bool NeedsSettling() const;
    void ReshowCurrent();
    bool WriteControls(store::TTable &table, bool isTable1);
    bool WriteField(engine::Cursor &c, const TFieldControlSpec &fieldSpec, const TFieldValue &v);
    void CorruptMemo(const engine::Cursor &c);
    void LoadWithPosition(qint64 position);
    void Changed();
    void SetBusy(bool busy);
    void CancelTable1();
    // Loads the controls, entry number and letter from Table1's record; a
    // value that does not read marks the record damaged (read-only).
    void ReadTable1();
    void ReloadFromTable1();
    void MarkDeleted();

    store::TTableSet &tables_;
    store::TMessages &messages_;
    TRecordControls &controls_;
    store::TIndex *order_;
    TValues loaded_{};  // the controls as loaded or last stored
    TValues settled_{}; // the controls when the record was last settled
};

// The resize rules of one notebook page. Geometry of a field and its label.
struct TLayoutItem {
    int Tag = 0;
    bool IsMemo = false;
    bool IsPicture = false;
    int X = 0, Y = 0, W = 0, H = 0;       // the field
    bool HasLabel = false;
    int LX = 0, LY = 0;                   // the label's top left
};
// Applies a change of the page's size by dw, dh to its fields in Tag order;
// clientHeight is the page's new height.
void LayoutPage(std::vector<TLayoutItem> &items, int dw, int dh, int clientHeight);
// Gives the single-line fields of one page (not memos or pictures) the
// height `height` and moves the fields by the change: each keeps its place
// relative to the line above it, so a line moves by the growth of all the
// lines above it, and fields on one line (tops within 5 pixels) move
// together. Labels move with their fields.
void ChangeFieldHeight(std::vector<TLayoutItem> &items, int height);

// Label texts: index k is the caption of Tag k + 1; missing lines give the
// design captions.
QString LabelText(int tag);
// Checks and stores a new caption; an error message, or empty on success
// (FieldLabels() then holds all 24 captions).
QString ChangeLabelText(int tag, const QString &text);

// How many bytes a text takes in a character field of a table in that code
// page (UTF-8: its bytes; the one-byte code pages: one per character).
qsizetype StoredTextLength(const QString &text, engine::CodePage codePage);
// The text cut to fit `width` bytes: the characters just before `cursor`
// (what was just typed or pasted) go first, then characters from the end;
// a surrogate pair is never split. `cursor` follows the cut.
QString CutToStoredWidth(const QString &text, int &cursor, int width, engine::CodePage codePage);

// The next (forward) or previous field tag for Tab, wrapping; `tabStop` says
// which tags take the focus. 0 when none does.
int NextFieldTag(int tag, bool forward, const std::function<bool(int)> &tabStop);

} // namespace qb::app
