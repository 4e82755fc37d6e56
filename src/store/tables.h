// The database files and the three tables the running program keeps open:
// the record table of the current database, the copy buffer (copy.dbf: record
// 0 is the copy buffer, the rest are record templates) and the catalog of
// databases (master.dbf, which also keeps each table's entry-number counter).
// Tables are created from the templates in the program directory, opened with
// retries, and reopened exclusively for the table-wide operations.
//
// Logic only (the engine and QtCore). Every message goes through the
// TMessages handed in; engine failures are caught here and turned into those
// messages unless a function says it throws.
#pragma once

#include "field_layout.h"
#include "messages.h"
#include "table.h"

#include <QString>
#include <QStringList>

#include <bitset>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace qb::store {

// A set of field numbers (field numbers are bytes).
using FieldSet = std::bitset<256>;

// A table object: which table (directory and file name), how it is opened
// (exclusive flag, selected tag, hooks), and the engine cursor while open.
class TTable {
public:
    QString DatabaseName;   // directory, "/"-separated, no trailing separator
    QString TableName;      // file name, such as "data.dbf"
    bool Exclusive = false; // open for exclusive use
    QString IndexName;      // tag selected on open; empty: physical order
    // Opened read-only (nothing of the table is ever written): set for a
    // record table whose layout does not match the template.
    bool ReadOnly = false;
    // Installed on the cursor at every open.
    engine::Cursor::BeforePost BeforePost;
    engine::Cursor::AfterInsert AfterInsert;

    // Refreshed by UpdateIndexDefs() and by the opens of this module.
    std::vector<engine::TagDef> IndexDefs;
    // Per field: the decimals of a numeric field (N, F), -1 for other fields.
    // Set by SetNumericDecimals() after every open of the record table.
    std::vector<int> Decimals;

    TTable() = default;
    TTable(const TTable &) = delete;
    TTable &operator=(const TTable &) = delete;

    // DatabaseName + "/" + TableName, the file found without regard to case.
    QString Path() const;
    bool Active() const { return cursor_ != nullptr; }
    // Opens with the current settings: one attempt, no retries. Throws
    // engine::EngineError (NotFound for a missing file or index, TableInUse,
    // ...); InvalidArgument when TableName is not a plain file name. A failed
    // open leaves the object closed.
    void Open();
    // Cancels a pending edit and closes; nothing when closed.
    void Close();
    // The open cursor; throws engine::EngineError(State) when closed.
    engine::Cursor &Cursor();
    const engine::Cursor &Cursor() const;
    // Reads the tag list of the open table into IndexDefs.
    void UpdateIndexDefs();

private:
    std::unique_ptr<engine::Cursor> cursor_;
};

// What the sort order and the filters do when the record table has been
// opened. The defaults select no tag and load nothing.
class TViewHooks {
public:
    virtual ~TViewHooks() = default;
    // The record table has been opened (or, with isNew, created anew from the
    // template and opened); its tags are listed and its fields classified.
    // Loads (isNew: resets) the sort order and selects its tag, loads (isNew:
    // clears) the filters.
    virtual void OnRecordTableOpened(TTable &table, bool isNew);
    // The filter list's before-post hook for the record table (sets the
    // filter mark); attached by CreateTableObjects. Default: none.
    virtual engine::Cursor::BeforePost RecordBeforePost();
    // All three tables are open: clears the start-up flag that keeps the
    // index-creation message quiet.
    virtual void OnAllTablesOpened();
};

// The three table objects of the main window.
class TTableSet {
public:
    TTable RecordTable;   // the current record table (Settings().CurrentTableName)
    TTable CopyBuffer;    // copy.dbf
    TTable Catalog;       // master.dbf, always with tag "IDX0"
    TViewHooks *Hooks = nullptr;   // not owned; never null after CreateTableObjects
    TMessages *Messages = nullptr; // not owned

    ~TTableSet();   // closes the tables; stops being CurrentTables()
};

// Makes the three table objects (not open): the record table gets the view's
// before-post hook and the after-insert hook that gives a new record its entry
// number (NextEntryNumber on the catalog). `hooks` may be null (the defaults).
// The new set becomes CurrentTables() until it is destroyed.
std::unique_ptr<TTableSet> CreateTableObjects(TMessages &messages, TViewHooks *hooks = nullptr);
// The set made last and still alive, or null.
TTableSet *CurrentTables();

// The retry rule of every open: a failed attempt is repeated silently up to
// 10 times; after that an exclusive request gives up, a shared one asks
// "Cannot open the file: " + fileName + "\r" + "Retry?" (Yes retries and asks
// again after each further failure, No gives up). `attempt` throws
// engine::EngineError on failure. True when an attempt succeeded.
bool RunWithRetries(const std::function<void()> &attempt, const QString &fileName, bool exclusive,
                    TMessages &messages);

// Opens the table at its own directory and file with the retry rule.
bool OpenWithRetries(TTable &table, TMessages &messages);

// False at once when DatabaseDir/fileName does not exist (or the name is not a
// plain file name); otherwise sets the table to DatabaseDir and fileName with
// the exclusive flag and opens it with the retry rule. True when open.
bool OpenIfPresent(TTable &table, const QString &fileName, bool exclusive, TMessages &messages);

// Opens the table at its own directory and file with the retry rule; an
// index file of its that is missing (or a directory in its place, which is
// set aside as ".bad") is first restored from the template index
// ProgramDir/templateIndex, which the engine then rebuilds from the records;
// then the permanent `tags` an index set aside as damaged has lost are added
// again (when exclusive use can be had), and the table's IndexName selected.
bool OpenWithIndexRecovery(TTable &table, const char *templateIndex, std::span<const TTagSpec> tags,
                           TMessages &messages);

// The files of the table dir/fileName that exist in any form, without regard
// to case: the table itself (even a directory of that name) and its .dbt,
// .fpt, .mdx and .cpg. OpenAllTables never creates a table over any of them:
// companions found without their table are kept aside as "<name>.bad"
// first, and with anything under the table's own name nothing is created.
QStringList TableFilesPresent(const QString &dir, const QString &fileName);

// The layout of a record table against the template's.
enum class TLayoutMatch {
    Same,       // field names, types, widths, decimals and header as the template's
    Damaged,    // the template's field names, but a type, width or the header differ: read-only
    Foreign,    // not a record table (other field names or count): refused
};
// `detail` names the first difference.
TLayoutMatch CheckRecordLayout(engine::Cursor &table, QString *detail = nullptr);

// The highest entry number (field 0) in the table at `path`, 0 for none or
// when it cannot be read.
qint64 HighestEntryNumber(const QString &path);

// The engine's notices (a switch journal refused, ...), each shown once as a
// warning.
void ShowEngineNotices(TMessages &messages);

// Copies ProgramDir/data.dbf (memo, index and all) to dir/fileName, replacing
// a table of that name; an empty dir means DatabaseDir. Without keepIndexes
// every tag is then deleted (the copy is opened exclusively for that). The
// old table is replaced only once the copy is complete. Throws
// engine::EngineError (InvalidArgument for a name that is not a plain file name).
void CreateFromTemplate(const QString &fileName, bool keepIndexes, const QString &dir = QString());
// Copies ProgramDir/master.dbf to DatabaseDir/master.dbf (tags kept). Throws.
void CreateCatalog();

// Opens the catalog (tag "IDX0"), the copy buffer (one record at least) and
// the record table, creating each from its template when its file is missing;
// then registers CurrentTableName in the catalog (leaving the catalog on its
// entry) and calls Hooks->OnAllTablesOpened(). Stops with false at the first
// table that fails, after showing its message. A table whose file exists but
// will not open is never replaced by an empty one: the step fails instead
// (each table first gets a lost index restored, see OpenWithIndexRecovery).
// The record table's layout is checked (CheckRecordLayout): a Foreign table
// is refused with "Could not Open the database!" and the reason; a Damaged
// one is opened read-only (RecordTable.ReadOnly) with one warning. What the
// engine set aside on the way (a refused switch journal) is shown at the end.
// With fallBackToDefault (the start of the program) a record table named by
// the settings that fails to open gives way to "data.dbf" of the same
// directory (CurrentTableName is changed to it), so that the last-used
// setting cannot keep the program from starting.
bool OpenAllTables(TTableSet &tables, bool fallBackToDefault = false);
// Closes the copy buffer, the record table and the catalog.
void CloseAllTables(TTableSet &tables);

// Finds fileName in the catalog (open, tag "IDX0"); when absent appends an
// entry: file name, name = file name, empty description, counter 1, or for a
// table that exists already and holds records the highest entry number in it
// (so that no number is issued twice). Leaves the catalog on the entry.
// False on an engine failure.
bool RegisterInCatalog(TTable &catalog, const QString &fileName);
// Registers fileName, then sets its counter to `count`, under the record lock.
bool SetCatalogCounter(TTable &catalog, qint64 count, const QString &fileName);

// Issues the next entry number of the table `fileName` names: takes the lock
// of its catalog entry (the current catalog record when it is that entry,
// else found or registered by name), re-reads the counter under the lock,
// writes counter + 1 and posts before the lock is released, so programs
// sharing the catalog never issue the same number. A counter that does not
// read as a number, or that has no room for one more, is taken from the
// highest entry number in the table instead. When field 0 of the
// cursor's current record is empty the number is stored there (the cursor
// is put in edit state when browsing). Returns the number, 0 on failure
// (catalog closed, entry locked by another program for more than a few
// seconds, engine error).
qint64 NextEntryNumber(TTable &catalog, engine::Cursor &table, const QString &fileName);

// The engine's record count of the table's current range; 0 when closed.
qint64 RecordCount(TTable &table);
// n from 0. False when the table is closed. n below RecordCount + 1: to the
// first record and n forward (n = count leaves the table at its end);
// otherwise to the last record and one further (at its end).
bool GoToPosition(TTable &table, qint64 n);

// Open already: true. Otherwise opens it; when that fails, restores a missing
// index file from ProgramDir/DATA.MDX (the engine then rebuilds it for this
// table) and tries once more.
bool EnsureOpen(TTable &table);
// Copies ProgramDir/DATA.MDX (or ProgramDir/templateIndex) beside the table
// when its index file is missing; true when it copied. A directory where the
// index file belongs is set aside as "<index>.bad" first. The copy is written
// under a temporary name and renamed.
bool RestoreMissingIndex(const QString &tablePath, const char *templateIndex = nullptr);

// Exclusive operations: the table is closed, reopened exclusively (retry rule
// without question), worked on, closed, and reopened as it was (same tag).
// When exclusive use cannot be had: the error "Function Failed!\rDatabase may
// be used by someone else - this function requires Exclusive Database Use."
// and false. Other engine failures show the engine's message and give false.
bool RegenerateIndexes(TTable &table, TMessages &messages);
// Removes deleted records; the engine rebuilds every tag with it, so
// regenerateIndexes changes nothing.
bool PackTable(TTable &table, bool regenerateIndexes, TMessages &messages);
// Removes every record (tags kept, empty).
bool EmptyTable(TTable &table, TMessages &messages);

// Progress of a table-wide copy: (position, maximum), called with position 0
// before the first record and after each record.
using TProgressFn = std::function<void(qint64 position, qint64 maximum)>;

// Copies every record of `source` (open; in its current tag's order) to
// `target` (open, same layout), each field on its own so that a field that
// cannot be read (a damaged memo) spoils only that field; field 0 gets the
// running number 1, 2, ... Records with a field that failed, or whose post
// failed (cancelled), are counted in `failures`. The target is closed at the
// end. Returns the number of records posted + 1.
qint64 CopyRecordsRenumbered(TTable &source, TTable &target, int &failures, const TProgressFn &progress = {});

// Field classes of the record table (field numbers from SystemFieldCount):
// character, memo and picture (binary) fields. Numeric and date fields are in
// none. Filled by ClassifyFields after every open of the record table.
FieldSet &StringFields();
FieldSet &MemoFields();
FieldSet &BlobFields();
void ClassifyFields(const TTable &table);
// Fills table.Decimals from the open table's field descriptors.
void SetNumericDecimals(TTable &table);

// The message of the exclusive operations.
extern const char *const ExclusiveUseMessage;

} // namespace qb::store
