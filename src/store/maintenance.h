// Maintenance of a database as a whole: repair, backup and restore (each a
// renumbering copy of every record into a fresh table made from the
// template), the lookup-list file copy that goes with backup and restore,
// deleting the extra index tags, deleting the records of the filtered view,
// and the nine commands of the maintenance dialog with their confirmations
// and messages (TMaintenance; the dialog only lays out the buttons).
//
// Files are replaced only once their successor is complete: a backup is
// built under a temporary name in the backup directory and switched in when
// every record is copied; repair and restore build the new data file as
// "TEMP$00.DBF" beside the table and only then rename the old one to
// "TEMP$$$.DBF" and the new one to the table's name.
//
// Logic only (the engine and QtCore). Messages go through the TMessages
// handed in; the typed confirmation, the security check, the progress window
// and the list editor are hooks the window supplies.
#pragma once

#include "filter_list.h"
#include "messages.h"
#include "tables.h"

#include <QString>

#include <functional>
#include <memory>

namespace qb::store {

class TIndex;

// The help topic of database maintenance (messages with a Help button).
constexpr int kMaintenanceHelpTopic = 63;

// The directory the backups of `databaseDir` live in: its "BACKUP" subdirectory.
QString BackupDirOf(const QString &databaseDir);

// A table file name that may be joined to a data directory: a plain file name
// (no directory part) ending in ".dbf" (any case). File names read from
// master.dbf are used only when they pass.
bool IsPlainTableFileName(const QString &name);

// Why a copy operation failed, beyond its failure count.
enum class TCopyFailure {
    None,
    NoBackup,      // restore: the backup's data file is missing or will not open
    TableInUse,    // the renames need the table closed by everybody
    Failed,        // the table, the template copy or a rename failed
};

// The copy operations. `failures` counts the records that could not be
// copied whole; the result is true when the operation completed with none.
// `table` is the record table (open or closed; it is closed for the work and
// reopened shared when it was open); `catalog` is the open catalog whose
// entry counter follows the copy (may be null). `why` (may be null) tells a
// failure with no record failures apart.

// Copies every readable record of the table, in physical order, into
// "TEMP$00.DBF" (template, tags kept), renumbered from 1; then the table
// becomes "TEMP$$$.DBF" (replacing an older one) and the copy takes the
// table's name. Records that cannot be read are skipped and counted, so a
// damaged record never stops the copy.
bool RepairTable(TTable &table, int &failures, TTable *catalog = nullptr, const TProgressFn &progress = {},
                 TCopyFailure *why = nullptr);
// Copies the records, renumbered from 1 and without index tags, into the
// backup directory under a temporary name and, when every record was
// copied, replaces the backup of the table with it (the previous one steps
// aside as "OLD$" + the table's name until the new one has its name); then
// copies the lookup lists into the backup directory. A failed or
// interrupted backup leaves the previous backup whole.
bool BackupTable(TTable &table, int &failures, const TProgressFn &progress = {}, TCopyFailure *why = nullptr);
// Copies the backup's records, renumbered from 1, into "TEMP$00.DBF"
// (template, tags kept); then renames as repair does and sets the catalog
// counter to the next number. With restoreLists the lookup lists of the
// backup directory replace the database's. A missing backup changes nothing.
// When the backup's own name is missing, one left aside by an interrupted
// backup ("OLD$" + name) is restored.
//
// The copies of the record table's own layout go through the engine's
// whole-table copy; a table of another layout is copied field by field.
bool RestoreTable(TTable &table, int &failures, bool restoreLists, TTable *catalog = nullptr,
                  const TProgressFn &progress = {}, TCopyFailure *why = nullptr);

// Replaces the lookup-list files ("list" + n + ".dbf" with its ".mdx" and
// ".cpg", n = 1, 2, ... until the first gap) of toDir with those of fromDir.
// Every file is first copied under a temporary name; only when all copies
// are complete are toDir's list files removed and the copies renamed in.
// False (toDir unchanged) when a copy failed.
bool CopyListFiles(const QString &fromDir, const QString &toDir);

// Deletes every index tag of the table except "IDX0" and "IDX1" (exclusive
// use; "Function Failed!..." when another program has it open). The table
// is left closed, with no tag and the exclusive flag cleared.
bool DeleteIndexes(TTable &table, TMessages &messages);

// Deletes the records of the filtered view of `state` (1 or 2): the records
// whose filter mark is the view's. Returns the number deleted; `failures`
// counts records that could not be deleted (locked by another program).
qint64 DeleteFilteredRecords(TTable &table, const TIndex &order, TFilterState state, int &failures,
                             const TProgressFn &progress = {});

// What the maintenance dialog reports when it closes.
struct TMaintenanceFlags {
    bool DataChanged = false;    // the tables must be closed and opened again
    bool IndexesChanged = false; // the sort order goes back to entry order
    bool ListsEdited = false;    // the lookup fields reload their lists
};

// The maintenance dialog's commands. Each asks its confirmation, runs, shows
// its message and sets the result flags. A command that needs the table does
// nothing without one.
class TMaintenance {
public:
    TMaintenance(TTable *recordTable, TTable *catalog, TMessages &messages);

    // The typed confirmation ("Confirm Action", type in 'YES') with its first
    // line; the warning line is always "WARNING! This operation cannot be
    // Undone!". Default: refused.
    std::function<bool(const QString &firstLine)> ConfirmTyped;
    // The security check; default: passed.
    std::function<bool()> SecurityCheck;
    // The progress window of the copies, started with its caption; may
    // return null (no window).
    std::function<std::unique_ptr<TFilterProgress>()> MakeProgress;
    // Runs the lookup-list editor; empty: "&Edit Lists" is not available.
    std::function<void()> EditListsDialog;
    // Before and after a long command (the dialog disables "&Close").
    std::function<void(bool running)> Running;
    // The view for "&Delete Selected Records": SortOrder() and the filter
    // list's state unless set.
    const TIndex *Order = nullptr;
    TFilterState FilterState = FilterAllRecords;
    bool UseProgramFilterState = true;

    TMaintenanceFlags Result;

    bool HasTable() const { return table_ != nullptr; }
    bool ReindexDatabase();
    bool DeleteIndexesCommand();
    bool PackDatabase();
    bool DeleteAllRecords();
    bool DeleteSelectedRecords();
    bool RepairDataFile();
    bool Backup();
    bool Restore();
    bool EditLists();

private:
    bool Confirmed(const char *firstLine);
    TProgressFn StartProgress(const QString &caption, std::unique_ptr<TFilterProgress> &holder);

    TTable *table_;
    TTable *catalog_;
    TMessages &messages_;
};

} // namespace qb::store
