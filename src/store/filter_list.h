// Filters: a list of conditions, one per field, joined by AND. The result is
// not computed when the list is drawn but stored in every record, in the
// filter mark field (field 1): "2" when the record matches, "0" when it does
// not. Applying the filter rewrites every mark; every post recomputes the
// mark of its own record through the before-post hook. The views "Normal
// Filter" and "Reversed Filter" are key ranges over tags that begin with the
// mark.
//
// The list is saved in filter.dat (settings directory) and, as named sets,
// in ".flt" template files listed in filters.tml. Both use the tagged-value
// stream: list begin; per condition FieldNo, FieldType, Inactive, Operator as
// four raw bytes, Value1 and Value2 as tagged strings, list begin, each line
// of Values as a tagged string, list end; list end.
//
// Logic only (the engine and QtCore).
#pragma once

#include "locale_formats.h"
#include "messages.h"
#include "table.h"
#include "template_list.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace qb::store {

class TTable;

// The filter mark of a matching and of a non-matching record.
inline constexpr char kMarkMatches = '2';
inline constexpr char kMarkFails = '0';
// Field number of the filter mark.
inline constexpr int kFilterMarkField = 1;

// How a condition compares its field.
enum TFilterFieldType : quint8 {
    FilterTypeText = 1,     // text comparison (numbers or dates when both sides read as such)
    FilterTypeInteger = 3,  // numeric comparison
    FilterTypeFloat = 6,    // numeric comparison; what the dialog writes for number fields
    FilterTypeCurrency = 7, // numeric comparison
    FilterTypeDecimal = 8,  // numeric comparison
    FilterTypeDate = 9,     // date comparison
};

enum TFilterOperator : quint8 {
    OpLess = 0,         // "<"
    OpLessOrEqual = 1,  // "<="
    OpEqual = 2,        // "="
    OpGreaterOrEqual = 3, // ">="
    OpGreater = 4,      // ">"
    OpBetween = 5,      // "Between": both ends excluded
    OpOneOf = 6,        // "One Of": equal to some line of Values
};

// The three views. Held in memory only; every run starts with all records.
enum TFilterState : quint8 {
    FilterAllRecords = 0, // "All Records"
    FilterNormal = 1,     // "Normal Filter": the records marked "2"
    FilterReversed = 2,   // "Reversed Filter": the records marked "0"
};

// The captions of the three states, in state order.
QStringList FilterStateCaptions();

// One condition. The first six fields are stored; the rest are derived by
// PrepareCondition.
struct TFilter {
    quint8 FieldNo = 0;              // field number of the record table (2 or more)
    quint8 FieldType = FilterTypeText;
    quint8 Inactive = 1;             // 1: not in force (a new condition)
    QString Value1;                  // as typed; text conditions upper-cased
    QString Value2;                  // second value of "Between"
    QStringList Values;              // lines of "One Of"
    quint8 Operator = OpLess;

    bool IsNumber = false;           // Value1 (and Value2) read as numbers
    double Number1 = 0;
    double Number2 = 0;
    bool IsDate = false;             // Value1 (and Value2) read as dates
    engine::JulianDay Date1 = 0;
    engine::JulianDay Date2 = 0;

    bool operator==(const TFilter &) const = default;
};

// The date format codes of FilterDateFormat: 0 "mm/dd/yyyy", 1 "dd/mm/yyyy",
// 2 "yyyy/mm/dd"; 3 means another format (the locale's order is used).
QString FilterDateFormatText(int code);
// The code of a date edit's format: 0, 1, 2 for the three formats above
// (with any separator), 3 for any other.
int FilterDateFormatCode(const QString &format);

// Reading a value as a number: thousands separators removed, the rest
// converted with the locale's decimal separator. No value when it does not
// convert.
std::optional<double> ReadFilterNumber(const QString &text, const TLocaleFormats &formats);
// Reading a value as a date in the day, month and year order of `dateFormat`
// (a FilterDateFormat code; 3 uses the locale's short date format): three
// numbers separated by the locale's date separator, "/", "-" or ".", a
// two-digit year falling in the hundred years that begin 50 years before
// today's. No value when the text is not a valid date.
std::optional<engine::JulianDay> ReadFilterDate(const QString &text, int dateFormat,
                                                const TLocaleFormats &formats);
// The date a value that is not a date counts as: "01/01/01" read month first.
engine::JulianDay FallbackFilterDate();

// Upper-cases the letters a to z only.
QString UpperAscii(const QString &text);

// Upper-cases Value1 and Value2 and derives IsNumber/Number1/Number2 and
// IsDate/Date1/Date2 (operators 0 to 4 from Value1; "Between" from both
// values; nothing for "One Of").
void PrepareCondition(TFilter &condition, int dateFormat, const TLocaleFormats &formats);

// Progress of ApplyFilter. The windows show it in the progress window and
// serve pending events; the logic only reports.
class TFilterProgress {
public:
    virtual ~TFilterProgress() = default;
    // Before the first record: the caption and the number of records.
    virtual void Start(const QString &caption, qint64 total) = 0;
    // After each record: records done so far (1..total) and the total.
    virtual void Step(qint64 done, qint64 total) = 0;
    // After the last record, and also when an error ended the loop.
    virtual void Finish() = 0;
};

class TFilterList {
public:
    TFilterList();
    ~TFilterList();
    TFilterList(const TFilterList &) = delete;
    TFilterList &operator=(const TFilterList &) = delete;

    // --- conditions ---
    int Count() const { return static_cast<int>(conditions_.size()); }
    const QVector<TFilter> &Conditions() const { return conditions_; }
    // Appends an inactive text condition for the field.
    void AddCondition(int fieldNo);
    // Out-of-range indexes are ignored.
    void DeleteCondition(int index);
    void ClearConditions();
    // Index of the first condition for the field, or -1.
    int IndexOfField(int fieldNo) const;
    // The condition, or null when out of range.
    TFilter *Condition(int index);
    const TFilter *Condition(int index) const;
    // Puts the condition in force with the given values, then prepares it
    // (with Settings().FilterDateFormat and Formats).
    void SetCondition(TFilter &condition, const QString &value1, const QString &value2, quint8 fieldType,
                      quint8 op);
    // Replaces every condition (as they are, without preparing them).
    void ReplaceConditions(const QVector<TFilter> &conditions) { conditions_ = conditions; }
    // True when some condition is in force.
    bool HasActiveCondition() const;

    // --- files ---
    // The file format. FromBytes replaces the list only when the whole stream
    // reads; a damaged or cut stream leaves the list empty and gives false.
    QByteArray ToBytes() const;
    bool FromBytes(const QByteArray &bytes);
    bool LoadFilters(const QString &path);
    bool SaveFilters(const QString &path) const;
    // filter.dat in Settings().SettingsDir: loading clears the list first (a
    // missing or damaged file leaves it empty); saving shows "Error Saving
    // Filter to a file." when the file cannot be written.
    bool LoadFilterFile();
    bool SaveFilterFile(TMessages &messages) const;
    static QString FilterFilePath();

    // --- marking ---
    // True when the table's current record satisfies every condition in
    // force (date order Settings().FilterDateFormat). Conditions on fields the
    // table lacks, or of an unknown type or operator, are skipped.
    bool Matches(const engine::Cursor &table) const;
    // While MarksFollowConditions is 1: sets field 1 of the current record
    // (in edit or insert state) to "2" or "0". Otherwise nothing.
    void MarkRecord(engine::Cursor &table) const;
    // The before-post hook: "2" when the list is empty, otherwise MarkRecord.
    // While MarksFollowConditions is 0 a record keeps the mark it has; only a
    // record without one (a new record) is marked, so it shows in one of the
    // two filtered views. A post made while it runs does not run it again.
    // Always allows the post.
    bool MarkBeforePost(engine::Cursor &table);
    // MarkBeforePost as an engine hook (for TTable::BeforePost and Table1).
    engine::Cursor::BeforePost BeforePostHook();

    // Recomputes the mark of every record of the open table, when the list
    // holds a condition: no range, no tag (physical order), every record in
    // turn; MarksFollowConditions becomes 1. A record whose mark is already
    // right is not rewritten. A record another cursor or process has locked
    // keeps its mark; the others are marked and the number left is shown as
    // a warning (LockedRecordsText). Afterwards the table is on its first
    // record (still in physical order: the caller selects the view's tag).
    // Any other engine error ends the loop and is shown; false then, with
    // MarksFollowConditions as it was (the marks written so far stay). With
    // an empty list nothing happens and the result is true.
    bool ApplyFilter(TTable &table, TFilterProgress *progress, TMessages &messages);

    // The table the list marks (normally the record table); not owned.
    TTable *Table = nullptr;
    // 0 while the marks hold something else (the results of a find): posts
    // then keep the mark they have. Applying a filter sets it back to 1.
    quint8 MarksFollowConditions = 1;
    // The view in force.
    TFilterState FilterState = FilterAllRecords;
    // The platform's number and date notation; the program sets it at start.
    TLocaleFormats Formats;

private:
    class Compiled;
    std::unique_ptr<Compiled> Compile(const engine::Cursor &table) const;
    bool MatchesCompiled(const engine::Cursor &table, const Compiled &compiled) const;

    QVector<TFilter> conditions_;
    bool inHook_ = false;
    const Compiled *active_ = nullptr; // while ApplyFilter runs
};

// The warning after applying a filter when `count` records could not be
// marked because they were locked.
QString LockedRecordsText(qint64 count);

// The process-wide filter list. Its first use also gives FilterTemplates()
// the ".flt" kind on this list when it has no kind yet.
TFilterList &FilterList();

// The ".flt" kind of the filter templates: saves and loads a filter list in
// the filter file format. A template that cannot be read leaves the list
// unchanged.
class TFilterTemplateKind : public TTemplateKind {
public:
    explicit TFilterTemplateKind(TFilterList &list) : list_(list) {}
    QString Extension() const override { return QStringLiteral(".flt"); }
    bool SaveObjectTo(const QString &path) override;
    bool LoadObjectFrom(const QString &path) override;

private:
    TFilterList &list_;
};

// Installs the ".flt" kind on FilterTemplates(), working on FilterList().
void InstallFilterTemplates();

// The two below on another list: the templates are written from and read
// into `list`.
bool LoadFilterTemplate(TFilterList &list, const QString &name, TMessages &messages);
bool SaveFilterTemplate(TFilterList &list, const QString &name, TMessages &messages);

// Loads a template by name into FilterList(). When it cannot be read,
// filter.dat is loaded again and "Error Loading Template." is shown; false
// then. A name that is not in the list gives false without a message.
bool LoadFilterTemplate(const QString &name, TMessages &messages);

// Saves FilterList() as a template. An empty name does nothing (false); an
// existing name shows "Duplicate name - Template Not Saved!" (false); a
// template file that cannot be written shows "Error Saving Filter to a
// file." (false).
bool SaveFilterTemplate(const QString &name, TMessages &messages);

} // namespace qb::store
