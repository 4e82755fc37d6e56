// Find: the rules of the "Search" window without the window. A search text is
// looked for in the records of the record table's view (its tag, range and
// filter as the main window keeps them), either one hit at a time (step mode,
// forward or backward, across letter tabs through the notifications) or in
// one pass over the whole table that marks every record in FilterMark and
// hands the marks to the filter (non-stop mode).
//
// What it owns: the window's state as plain values (search text, history,
// field choice, start position, the two checks, the buttons' enabled
// states, the position counter and letter shown, the last hit). What it
// calls: the engine cursor of the record table it is given, the filter list
// (MarksFollowConditions), the messages, and the main window's seven
// notifications, each optional. The window turns its controls into calls of
// this class and shows its state.
//
// Errors: engine failures are caught here; a search that meets one ends with
// a message and never reports a partly marked table as a result.
//
// Logic only (the engine, the store and QtCore).
#pragma once

#include "filter_list.h"
#include "locale_formats.h"
#include "messages.h"
#include "tables.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qb::search {

constexpr int kFindHelpTopic = 21;
constexpr int kMaxSearchTextLength = 128;

extern const char *const kAllFieldsEntry;       // "ALL FIELDS"
extern const char *const kEnterTextMessage;     // "You have to enter Text!"
extern const char *const kTextNotFoundMessage;  // "Text Not Found!"
extern const char *const kNoRecordsFoundMessage;// "No Records Found!"
extern const char *const kRecordsFoundSuffix;   // " Record(s) Found!\rTo return later ..."
extern const char *const kRecordInUseMessage;   // a record another user holds ended the pass

// The find settings, kept in memory for the run of the program (never
// written to a file).
struct TFindSettings {
    QString LastText;
    QStringList History;    // most recent first
    int FieldChoice = 0;    // index into the window's field list; 0 = "ALL FIELDS"
    int StartPosition = 0;  // 0 "Beginning", 1 "End"
    bool SkipMemo = false;  // "Don't Search Multiline Fields"
};
TFindSettings &FindSettings();

// ---------------------------------------------------------------- tests

// The search text read as a number: a decimal literal (leading blanks, an
// optional sign, digits with an optional decimal point and fraction, an
// optional exponent E with an optional sign), no thousands separators and
// nothing after it. No value when it does not read or cannot equal any
// stored number.
std::optional<engine::Decimal> ReadSearchNumber(const QString &text);

// The search text prepared for the field tests.
class TSearchKey {
public:
    TSearchKey() = default;
    // `formats` gives the short date format dates are read in.
    TSearchKey(const QString &text, bool skipMemo, const store::TLocaleFormats &formats);

    const std::string &Upper() const { return upper_; } // UTF-8, a..z upper-cased
    int Length() const { return length_; }              // characters of the text
    const std::optional<engine::Decimal> &Number() const { return number_; }
    const std::optional<engine::JulianDay> &Date() const { return date_; }
    bool SkipMemo() const { return skipMemo_; }

    // Offset of the text in `hay` with a..z folded to A..Z; -1 when absent.
    std::ptrdiff_t FindIn(std::string_view hay) const;

private:
    std::string upper_;
    int length_ = 0;
    std::optional<engine::Decimal> number_;
    std::optional<engine::JulianDay> date_;
    bool skipMemo_ = false;
    std::array<uint8_t, 256> skip_{}; // the folded text's shift table
};

// Does field `field` of the cursor's record match? Text fields contain the
// text (a..z folded), numeric fields equal its number, date fields its date,
// memo fields (unless skipped or empty) contain it: then *memoStart gets the
// match's offset in characters of the memo as the record page edits it
// (line ends as one "\n"). Other fields, and a memo that cannot be read,
// never match.
bool FieldMatches(const engine::Cursor &c, int field, const TSearchKey &key, int *memoStart = nullptr);

// One entry of the window's field list after "ALL FIELDS".
struct TFindField {
    QString Caption;
    int FieldNo = 0;
    bool operator==(const TFindField &) const = default;
};
// Every user field of the layout except picture fields, captioned by
// `caption(fieldNo)`.
QVector<TFindField> FindFieldList(const std::vector<engine::FieldDescriptor> &fields,
                                  const std::function<QString(int fieldNo)> &caption);

// Where the window goes beside the main window (frame rectangles, screen
// size): right of it when the screen's centre is at or right of the main
// window's centre and there is room, else left of it.
QPoint FindWindowPlace(const QRect &mainFrame, const QSize &window, const QSize &screen);

// ---------------------------------------------------------------- the window's rules

class TFindLogic {
public:
    // The main window's notifications (any may be empty; an empty one with a
    // result counts as "go on").
    struct Notifications {
        std::function<bool(bool forward)> OnFindStart;
        std::function<bool(bool forward)> OnRangeEnd; // true: no letter is left
        std::function<void()> OnFound;
        std::function<void()> OnNotFound;
        std::function<bool()> OnFindContinue;
        std::function<bool()> OnMarkStart;
        std::function<void()> OnMarkDone;
    };
    // What the window does while a search runs.
    struct WindowHooks {
        std::function<void(bool searching)> Searching; // controls off, Stop on, wait cursor
        std::function<void()> ServeEvents;             // let pending window events run
        std::function<void()> Progress;                // the counter and letter changed
        std::function<void()> StateChanged;            // buttons, checks, texts changed
    };

    TFindLogic(store::TTable &recordTable, store::TMessages &messages,
               store::TFilterList &filters = store::FilterList());

    Notifications Notify;
    WindowHooks Window;
    store::TLocaleFormats Formats;
    // Pending events run at most this often during a search (0: after every
    // record); the stop request is looked at after every record.
    std::chrono::milliseconds ServeInterval{10};

    // --- the controls ---
    QString Text;             // Edit1
    QStringList History;      // Edit1's items
    int FieldChoice = 0;      // ComboBox1
    bool StartFromEnd = false;// RadioGroup1
    bool NonStop = false;     // CheckBox2
    bool SkipMemo = false;    // the setting CheckBox1 follows

    // Field list after "ALL FIELDS"; a new list (captions changed) keeps the
    // choice when it still exists.
    void SetFieldList(const QVector<TFindField> &fields);
    const QVector<TFindField> &Fields() const { return fields_; }
    QStringList FieldCaptions() const; // "ALL FIELDS" first

    // The window opens: controls from the find settings; it closes: the
    // settings from the controls, the last hit forgotten.
    void LoadSettings();
    void StoreSettings();

    // Control reactions.
    void TextChanged(const QString &text);
    void SetFieldChoice(int index);
    void SetSkipMemo(bool skip);
    void SetNonStop(bool nonStop);
    void SetStartFromEnd(bool end);
    bool SkipMemoEnabled() const { return FieldChoice == 0; }
    bool SkipMemoChecked() const { return FieldChoice == 0 && SkipMemo; }
    bool StartEnabled() const { return !NonStop; }

    // Buttons.
    void Find();
    void FindNext();
    void FindPrevious();
    void Stop() { StopRequest = true; }
    // Find Next and Find Previous off (the main window reset the filter).
    void ResetFindNext();

    bool NextEnabled = false;
    bool PreviousEnabled = false;
    bool IsSearching() const { return searching_; }

    // --- state read by the window and the notifications ---
    bool Forward = true;
    int FieldCursor = store::SystemFieldCount;
    qint64 Position = 0;       // 0-based within the view
    bool CounterShown = false; // Label4/Label5 show Position + 1 and Letter
    char Letter = 0;           // the letter tab during a search, 0 none
    bool HitFlag = false;
    bool StopRequest = false;
    qint64 HitCount = 0;
    qint64 LastHitPosition = -1;
    int MemoHitStart = -1;     // the memo match of the last hit, -1 none
    int MemoHitLength = 0;
    QString LetterText() const;
    QString CounterText() const;

private:
    class SearchScope;
    engine::Cursor &Cursor();
    int LastField();
    bool ChosenField(int &fieldNo);
    void StartRange(bool forward);
    void Start();
    bool RecordTest();
    bool Step();
    bool AdvancePastHit();
    bool StepSearch(bool forward);
    bool SearchFromLastHit(bool forward, bool continuing);
    bool SearchLoop(bool forward, bool atEnd);
    void NonStopPass();
    bool MarkRecords(QString &error);
    bool WriteMark(engine::Cursor &c, engine::Cursor::Bookmark b);
    bool ServeDue() const;
    void NotFound();
    void ServeMaybe(bool force = false);
    void Changed();

    store::TTable &table_;
    store::TMessages &messages_;
    store::TFilterList &filters_;
    QVector<TFindField> fields_;
    TSearchKey key_;
    int singleField_ = 0; // the chosen field, 0 for all fields
    bool searching_ = false;
    std::optional<engine::Cursor::Bookmark> lastHit_;
    QString lastHitTable_;   // the table the bookmark belongs to
    int lastHitField_ = 0;   // the field cursor at the last hit
    bool lastWasHit_ = false;// lastHit_ is a hit, not only a start
    std::chrono::steady_clock::time_point lastServe_;
};

} // namespace qb::search
