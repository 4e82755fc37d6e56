/*
 * Runs the database maintenance commands on the record table: repair, backup, restore, deleting
 * tags, packing, emptying the table and deleting the records of a filtered view. Repair and
 * restore copy a source into TEMP$00.DBF, renumbering the entries. The source is a second shared
 * view of the table for repair and the backup for restore. The copy is the engine's fast copy or a
 * record-by-record copy, and SwitchInNewTable then puts it in place by renames, leaving the
 * replaced table as TEMP$$$.DBF. TClosedForWork keeps the table closed during the work and reopens
 * it afterwards. Backup builds TEMP$BK.DBF in the BACKUP directory and renames it into place.
 * TMaintenance wraps each operation in a confirmation, the Running flag, a progress callback and
 * messages, and records in Result what changed.
 */
#include "maintenance.h"

#include "paths.h"
#include "reminder_dates.h"
#include "settings.h"
#include "sort_order.h"
#include "table_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <vector>

#include <unistd.h>

namespace qb::store {

using engine::Cursor;
using engine::EngineError;
using engine::ErrorCode;

namespace {

// Looked up under the database directory by BackupDirOf, without regard to case.
const QString kBackupDirName = QStringLiteral("BACKUP");
// The copy that repair and restore build before it takes the table's name.
const QString kNewTableName = QStringLiteral("TEMP$00.DBF");
// Holds the replaced table after a successful repair or restore; the success messages point the
// user to this name.
const QString kOldTableName = QStringLiteral("TEMP$$$.DBF");
// The backup being built, in the backup directory.
const QString kBackupBuildName = QStringLiteral("TEMP$BK.DBF");
// Upper bound for n in the listN.* scan, so ListFilesOf always ends.
constexpr int kMaxListNumber = 99999;

// The engine's calls take std::string paths.
std::string Std(const QString &s) { return s.toStdString(); }

// `why` is optional; a null pointer means the caller does not want the reason.
void SetWhy(TCopyFailure *why, TCopyFailure value)
{
    if (why)
        *why = value;
}

// The path of fileName in dir as FindFileNoCase resolves it. It is used for files that already
// exist, while names that are made new go through JoinPath.
QString TablePathIn(const QString &dir, const QString &fileName) { return FindFileNoCase(dir, fileName); }

// Asks the engine (findTable) rather than the file system, so the check follows the engine's own
// lookup of a table's files.
bool TableFileExists(const QString &dir, const QString &fileName)
{
    return engine::findTable(Std(JoinPath(dir, fileName))).has_value();
}

// Removes a table with its sibling files; true when none is left.
bool RemoveTable(const QString &dir, const QString &fileName)
{
    const QString path = JoinPath(dir, fileName);
    // A table that is not there counts as removed, so callers can clear leftovers without checking
    // first.
    if (!TableFileExists(dir, fileName))
        return true;
    try {
        engine::deleteTable(Std(path));
        return true;
    } catch (const EngineError &) {
        // An engine error, such as the table being open elsewhere, leaves the files and gives
        // false; SwitchInNewTable reports this as TableInUse.
        return false;
    }
}

// Reads of a whole-table pass in large blocks without a lock per record;
// writers elsewhere wait until the pass ends, so the copy is one state.
void BeginReading(TTable &source)
{
    // An error from beginRead is ignored and the copy goes on without the block reads.
    try {
        source.Cursor().beginRead();
    } catch (const EngineError &) {
    }
}

// A second object on the table's own file, opened shared with no tag.
bool OpenSecondView(const TTable &table, TTable &view)
{
    // Only the location is copied. Opening shared lets the view open beside the table object, and
    // clearing the tag makes the view walk the records in physical order.
    view.DatabaseName = table.DatabaseName;
    view.TableName = table.TableName;
    view.Exclusive = false;
    view.IndexName.clear();
    try {
        view.Open();
        return true;
    } catch (const EngineError &) {
        return false;
    }
}

// Makes dir/name from the template and opens it exclusively.
bool OpenNewFromTemplate(const QString &dir, const QString &name, bool keepIndexes, TTable &target)
{
    // Exclusive, so nothing else opens the copy while it is written. On failure the half-made
    // table is closed and removed, so a later attempt starts clean.
    try {
        CreateFromTemplate(name, keepIndexes, dir);
        target.DatabaseName = dir;
        target.TableName = name;
        target.Exclusive = true;
        target.IndexName.clear();
        target.Open();
        return true;
    } catch (const EngineError &) {
        target.Close();
        RemoveTable(dir, name);
        return false;
    }
}

void CopyOneField(const Cursor &from, Cursor &to, int field)
{
    // A blank source field is cleared in the target, so blankness is carried over instead of any
    // value.
    if (from.isBlank(field)) {
        to.clearField(field);
        return;
    }
    // Memo ('M') and binary ('B') fields are moved as blobs; every other type goes through
    // getValue/setValue.
    switch (from.fields()[size_t(field)].type) {
    case 'M':
    case 'B':
        to.writeBlob(field, from.readBlob(field));
        break;
    default:
        to.setValue(field, from.getValue(field));
        break;
    }
}

// The repair's copy: every live record of `source` in physical order into
// `target`, renumbered from 1. Unlike a plain pass with next(), a record
// that cannot be read is skipped by its record number, so the records
// after it are still recovered. A record whose fields could not all be read
// is copied with what could be read and counted. Returns the next number.
qint64 CopyReadableRecords(TTable &source, TTable &target, int &failures, const TProgressFn &progress)
{
    failures = 0;
    Cursor &from = source.Cursor();
    Cursor &to = target.Cursor();
    uint32_t physical = 0;
    try {
        // If the record count cannot be read, physical stays 0. The stepping by record number then
        // never runs, so only the records that first()/next() reach are copied.
        physical = from.info().physicalRecords;
    } catch (const EngineError &) {
    }
    const qint64 maximum = qint64(physical);
    if (progress)
        progress(0, maximum);
    // Fields are matched by position, and only as many as both tables have.
    const int fields = std::min(from.fieldCount(), to.fieldCount());
    qint64 number = 1;
    // Paired with endBulk after the loop, whose failure counts as one more failure.
    to.beginBulk();
    uint32_t recno = 0;   // the last record number visited
    bool on = false;
    try {
        // `on` means the cursor stands on a record that can be copied.
        on = from.first() && !from.eof();
    } catch (const EngineError &) {
        on = false;
    }
    for (;;) {
        if (!on) {
            // Either the end, or a record that could not be read: step past
            // it by record number.
            bool found = false;
            // Tries record numbers recno+1, recno+2, ... up to physical. Each number whose
            // goToBookmark throws counts as one failure, while a plain false return is passed over
            // without counting. Running past physical ends the copy.
            while (!found && recno < physical) {
                ++recno;
                try {
                    found = from.goToBookmark(recno);
                } catch (const EngineError &) {
                    ++failures;
                    if (progress)
                        progress(recno, maximum);
                }
            }
            if (!found)
                break;
        }
        // Taken from the cursor, so the next search by number starts just after this record.
        recno = from.recno();
        bool failed = false;
        try {
            to.append();
            for (int f = 0; f < fields; ++f) {
                try {
                    // Each field has its own try, so one unreadable field costs only that field.
                    // The record is still posted and counted once as a failure.
                    CopyOneField(from, to, f);
                } catch (const EngineError &) {
                    failed = true;
                }
            }
            // Field 0 is overwritten with the running number. For example, if physical records 1,
            // 2 and 4 are readable and 3 throws, they get entries 1, 2 and 3, and one failure is
            // counted.
            to.setDecimal(0, engine::Decimal::fromInteger(number));
            to.post();
            ++number;
        } catch (const EngineError &) {
            try {
                // A failed append or post can leave the target in an edit. It is cancelled so the
                // next append starts from Browse.
                if (to.state() != Cursor::State::Browse)
                    to.cancel();
            } catch (const EngineError &) {
            }
            failed = true;
        }
        if (failed)
            ++failures;
        if (progress)
            progress(recno, maximum);
        try {
            from.next();
            // The pass only goes on while next() moves to a higher record number. A next() that
            // stays put, goes back or throws hands over to the stepping by number, which resumes
            // after recno.
            on = !from.eof() && from.recno() > recno;
        } catch (const EngineError &) {
            on = false;
        }
    }
    try {
        to.endBulk();
    } catch (const EngineError &) {
        ++failures;
    }
    // Closed here so SwitchInNewTable can rename the file.
    target.Close();
    // One past the last entry number given, so 3 copied records return 4; callers store it as the
    // catalog counter.
    return number;
}

// The engine's whole-table copy of `fromPath` into dir/name, made from the
// record table's template (with its tags or none). Returns the next entry
// number, or -1 when it does not apply (a table of another layout) or could
// not read the source: the caller then copies record by record.
qint64 FastCopy(const QString &fromPath, const QString &dir, const QString &name, bool keepTags, int &failures,
                const TProgressFn &progress)
{
    failures = 0;
    try {
        // The template is the record table's data template in the program directory. keepTags
        // decides whether its tags come along.
        const engine::CopyCount count = engine::buildRenumberedCopy(
            Std(fromPath), Std(FindFileNoCase(Settings().ProgramDir, QString::fromLatin1(DataTemplateName))),
            Std(JoinPath(dir, name)), keepTags, 0, [&progress](uint64_t done, uint64_t total) {
                if (progress)
                    progress(qint64(done), qint64(total));
            });
        failures = int(count.failed);
        // Same meaning as CopyReadableRecords' result: copied + 1.
        return qint64(count.copied) + 1;
    } catch (const EngineError &) {
        // Any engine error gives -1, and the callers then fall back to the record-by-record copy.
        return -1;
    }
}

// Puts the new data file in place of the table: the table becomes
// TEMP$$$.DBF (an older one is removed first), then TEMP$00.DBF takes the
// table's name. On failure everything is put back as it was and TEMP$00.DBF
// is removed.
bool SwitchInNewTable(const QString &dir, const QString &tableName, TCopyFailure *why)
{
    // Both paths are resolved before anything is renamed.
    const std::string table = Std(TablePathIn(dir, tableName));
    const std::string fresh = Std(TablePathIn(dir, kNewTableName));
    // A leftover TEMP$$$.DBF from an earlier run must go first. If it cannot be removed, the table
    // counts as in use and the new copy is discarded.
    if (!RemoveTable(dir, kOldTableName)) {
        RemoveTable(dir, kNewTableName);
        SetWhy(why, TCopyFailure::TableInUse);
        return false;
    }
    const std::string old = Std(JoinPath(dir, kOldTableName));
    try {
        // Step one of the swap: the current table becomes TEMP$$$.DBF. A TableInUse error is
        // reported as such; any other error counts as a plain failure.
        engine::renameTable(table, old);
    } catch (const EngineError &e) {
        RemoveTable(dir, kNewTableName);
        SetWhy(why, e.code() == ErrorCode::TableInUse ? TCopyFailure::TableInUse : TCopyFailure::Failed);
        return false;
    }
    try {
        engine::renameTable(fresh, table);
    } catch (const EngineError &) {
        try {
            // Step two failed, so the table takes its own name back. An error here is ignored, and
            // the table may then stay as TEMP$$$.DBF.
            engine::renameTable(old, table);
        } catch (const EngineError &) {
        }
        RemoveTable(dir, kNewTableName);
        SetWhy(why, TCopyFailure::Failed);
        return false;
    }
    return true;
}

// The frame of repair and restore: the table is closed for the work and
// opened again (shared, with its tag when that still exists) afterwards.
class TClosedForWork {
public:
    // The selected tag is read before Close, while the cursor still exists. If reading it fails,
    // tag_ stays empty and the table reopens with no tag.
    explicit TClosedForWork(TTable &table) : table_(table), wasOpen_(table.Active())
    {
        if (wasOpen_) {
            try {
                tag_ = QString::fromStdString(table.Cursor().selectedTag());
            } catch (const EngineError &) {
            }
        }
        // Closed even when it was not open, so the work always starts with the table object
        // closed.
        table_.Close();
    }
    ~TClosedForWork()
    {
        if (!wasOpen_)
            return;
        table_.Exclusive = false;
        table_.IndexName = tag_;
        // If the table cannot reopen with its old tag, it is tried once more with no tag. If that
        // also fails, the table stays closed and nothing is reported.
        if (EnsureOpen(table_))
            return;
        table_.IndexName.clear();
        EnsureOpen(table_);
    }

private:
    TTable &table_;
    bool wasOpen_;
    QString tag_;
};

// The name a previous backup has while a new one is switched in.
QString PreviousBackupName(const QString &tableName) { return QStringLiteral("OLD$") + tableName; }

// For example, ListFileName(3, "mdx") gives "list3.mdx".
QString ListFileName(int n, const char *ext) { return QStringLiteral("list%1.%2").arg(n).arg(QLatin1String(ext)); }

// Only ".dbf" and ".mdx" decide whether a number is complete; ".cpg" is taken when present.
const char *const kListExts[] = {"dbf", "mdx", "cpg"};

// The list files of a directory in the order of the numbering rule: for n =
// 1, 2, ... the existing ".dbf" and ".mdx" (and ".cpg" beside them), ending
// after the first n that lacks either.
QStringList ListFilesOf(const QString &dir)
{
    QStringList files;
    // For example, with list1.dbf, list1.mdx and list2.dbf present but no list2.mdx, the result is
    // list1.dbf, list1.mdx and list2.dbf. Files of the first incomplete number are still listed,
    // and the scan stops after it.
    for (int n = 1; n <= kMaxListNumber; ++n) {
        bool complete = true;
        for (const char *ext : kListExts) {
            const QString path = FindFileNoCase(dir, ListFileName(n, ext));
            const bool exists = QFileInfo(path).isFile();
            if (exists)
                files.append(QFileInfo(path).fileName());
            else if (qstrcmp(ext, "cpg") != 0)
                complete = false;
        }
        if (!complete)
            break;
    }
    return files;
}

void CloseQuietly(TTable &table) { table.Close(); }

} // namespace

QString BackupDirOf(const QString &databaseDir) { return FindFileNoCase(databaseDir, kBackupDirName); }

bool IsPlainTableFileName(const QString &name)
{
    // For example, "data.dbf" passes, ".dbf" fails the length test (4 characters) and ".x.dbf"
    // fails the leading-dot test.
    return IsPlainFileName(name) && name.size() > 4 && name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)
           && !name.startsWith(QLatin1Char('.'));
}

// ---------------------------------------------------------------- copies

// Copies `source` renumbered into the new table of `dir`: the fast copy, or
// record by record where that cannot be used (passing over unreadable records
// when `skipUnreadable`). The next entry number; none when the new table
// could not be made.
static std::optional<qint64> CopyToNewTable(TTable &source, const QString &dir, bool skipUnreadable,
                                            int &failures, const TProgressFn &progress)
{
    // The fast copy keeps the template's tags. A result of -1 falls through to the
    // record-by-record copy into a table made from the same template.
    const qint64 next = FastCopy(source.Path(), dir, kNewTableName, true, failures, progress);
    if (next >= 0)
        return next;
    TTable target;
    if (!OpenNewFromTemplate(dir, kNewTableName, true, target))
        return std::nullopt;
    BeginReading(source);
    // Repair passes over unreadable records by record number; restore uses the plain renumbering
    // copy.
    return skipUnreadable ? CopyReadableRecords(source, target, failures, progress)
                          : CopyRecordsRenumbered(source, target, failures, progress);
}

bool RepairTable(TTable &table, int &failures, TTable *catalog, const TProgressFn &progress, TCopyFailure *why)
{
    failures = 0;
    // Starts as Failed, so every early return reports a failure.
    SetWhy(why, TCopyFailure::Failed);
    if (!IsPlainTableFileName(table.TableName) || !EnsureOpen(table))
        return false;
    const QString dir = table.DatabaseName;
    TTable source;
    // The view is opened before `closed` exists. A return here leaves the table object untouched,
    // since it has not been closed yet.
    if (!OpenSecondView(table, source))
        return false;
    TClosedForWork closed(table);
    // From here on, every return reopens the table through `closed`'s destructor, including the
    // early ones.
    const std::optional<qint64> next = CopyToNewTable(source, dir, true, failures, progress);
    if (!next)
        return false;
    // The view must be closed before its file is renamed in the swap.
    source.Close();
    if (!SwitchInNewTable(dir, table.TableName, why))
        return false;
    // The catalog counter continues after the renumbered entries.
    if (catalog)
        SetCatalogCounter(*catalog, *next, table.TableName);
    // If some records were not copied, the new file is already in place and the result is still
    // false.
    SetWhy(why, failures == 0 ? TCopyFailure::None : TCopyFailure::Failed);
    return failures == 0;
}

bool BackupTable(TTable &table, int &failures, const TProgressFn &progress, TCopyFailure *why)
{
    failures = 0;
    SetWhy(why, TCopyFailure::Failed);
    if (!IsPlainTableFileName(table.TableName) || !EnsureOpen(table))
        return false;
    const QString dir = table.DatabaseName;
    const QString backupDir = BackupDirOf(dir);
    // The backup directory is created on demand.
    if (!QDir().mkpath(backupDir))
        return false;
    TTable source;
    if (!OpenSecondView(table, source))
        return false;
    // A backup carries no tags; restore's copy takes them from the template.
    if (FastCopy(table.Path(), backupDir, kBackupBuildName, false, failures, progress) < 0) {
        TTable target;
        if (!OpenNewFromTemplate(backupDir, kBackupBuildName, false, target))
            return false;
        BeginReading(source);
        CopyRecordsRenumbered(source, target, failures, progress);
    }
    source.Close();
    // The count comes from whichever copy ran.
    if (failures != 0) {
        // An incomplete copy never replaces the backup there is.
        RemoveTable(backupDir, kBackupBuildName);
        return false;
    }
    // The complete copy is switched in by renames: the previous backup steps
    // aside as OLD$<name> until the new one has its name, so an interruption
    // leaves one whole backup (RestoreTable looks for both names).
    const QString old = PreviousBackupName(table.TableName);
    const std::string built = Std(JoinPath(backupDir, kBackupBuildName));
    const std::string final = Std(TablePathIn(backupDir, table.TableName));
    try {
        // Thrown so this case shares the cleanup of a failed rename below.
        if (!RemoveTable(backupDir, old))
            throw EngineError(ErrorCode::TableInUse, "previous backup in use");
        // On a first backup there is nothing to set aside.
        if (TableFileExists(backupDir, table.TableName))
            engine::renameTable(final, Std(JoinPath(backupDir, old)));
    } catch (const EngineError &) {
        RemoveTable(backupDir, kBackupBuildName);
        return false;
    }
    try {
        engine::renameTable(built, final);
    } catch (const EngineError &) {
        try {
            // The new backup could not take its name, so the previous one gets its name back.
            if (TableFileExists(backupDir, old))
                engine::renameTable(Std(JoinPath(backupDir, old)), final);
        } catch (const EngineError &) {
        }
        RemoveTable(backupDir, kBackupBuildName);
        return false;
    }
    RemoveTable(backupDir, old);
    // The list files are copied only once the table backup is in place; their result does not
    // change the return value.
    CopyListFiles(dir, backupDir);
    SetWhy(why, TCopyFailure::None);
    return true;
}

bool RestoreTable(TTable &table, int &failures, bool restoreLists, TTable *catalog, const TProgressFn &progress,
                  TCopyFailure *why)
{
    failures = 0;
    SetWhy(why, TCopyFailure::Failed);
    if (!IsPlainTableFileName(table.TableName) || !EnsureOpen(table))
        return false;
    const QString dir = table.DatabaseName;
    const QString backupDir = BackupDirOf(dir);
    TTable backup;
    backup.DatabaseName = backupDir;
    backup.TableName = table.TableName;
    // A backup interrupted while switching in left the previous one aside.
    if (!TableFileExists(backupDir, table.TableName))
        backup.TableName = PreviousBackupName(table.TableName);
    try {
        if (!TableFileExists(backupDir, backup.TableName))
            throw EngineError(ErrorCode::NotFound, "no backup");
        backup.Open();
    } catch (const EngineError &) {
        SetWhy(why, TCopyFailure::NoBackup);
        return false;
    }
    // `closed` is made only once the backup is open, so with no backup the table is never closed.
    TClosedForWork closed(table);
    const std::optional<qint64> next = CopyToNewTable(backup, dir, false, failures, progress);
    if (!next)
        return false;
    backup.Close();
    if (!SwitchInNewTable(dir, table.TableName, why))
        return false;
    if (catalog)
        SetCatalogCounter(*catalog, *next, table.TableName);
    // The lists are restored only after the table swap succeeded.
    if (restoreLists)
        CopyListFiles(backupDir, dir);
    SetWhy(why, failures == 0 ? TCopyFailure::None : TCopyFailure::Failed);
    return failures == 0;
}

bool CopyListFiles(const QString &fromDir, const QString &toDir)
{
    // Copying a directory onto itself would delete the sources in the removal step below.
    if (QDir(fromDir).absolutePath() == QDir(toDir).absolutePath())
        return true;
    // The temporary names carry the process id, so two runs do not write the same temporary file.
    const QString suffix = QStringLiteral(".qbcopy") + QString::number(::getpid());
    const QStringList sources = ListFilesOf(fromDir);
    QStringList copies;
    bool ok = true;
    for (const QString &name : sources) {
        const QString temp = JoinPath(toDir, name + suffix);
        // A stale temporary copy from an earlier run is removed first.
        QFile::remove(temp);
        if (!QFile::copy(JoinPath(fromDir, name), temp)) {
            ok = false;
            break;
        }
        QFile(temp).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        copies.append(name);
    }
    // If any copy fails, the temporaries made so far are removed and toDir's lists stay as they
    // were.
    if (!ok) {
        for (const QString &name : copies)
            QFile::remove(JoinPath(toDir, name + suffix));
        return false;
    }
    // Every current list of toDir is removed before the renames. Otherwise a target with more
    // numbers than the source would keep old higher-numbered lists.
    for (const QString &name : ListFilesOf(toDir))
        QFile::remove(JoinPath(toDir, name));
    for (const QString &name : copies) {
        const QString target = FindFileNoCase(toDir, name);
        // Each temporary file is renamed separately. A failed rename gives false but does not stop
        // the rest.
        if (::rename(QFile::encodeName(JoinPath(toDir, name + suffix)).constData(), QFile::encodeName(target).constData())
            != 0)
            ok = false;
    }
    return ok;
}

// ---------------------------------------------------------------- tags and records

bool DeleteIndexes(TTable &table, TMessages &messages)
{
    // Tags can only be deleted with exclusive use, so the table is reopened exclusively with no
    // tag.
    table.Close();
    table.IndexName.clear();
    table.Exclusive = true;
    if (!OpenWithRetries(table, messages)) {
        table.Exclusive = false;
        messages.Error(QString::fromLatin1(ExclusiveUseMessage));
        return false;
    }
    bool ok = true;
    try {
        Cursor &c = table.Cursor();
        // Every tag whose name is not in RecordTags (compared without regard to case) is deleted.
        for (const engine::TagDef &tag : c.tags()) {
            const QString name = QString::fromStdString(tag.name);
            const bool keep = std::any_of(RecordTags.begin(), RecordTags.end(), [&](const TTagSpec &kept) {
                return name.compare(QLatin1String(kept.Name), Qt::CaseInsensitive) == 0;
            });
            if (!keep)
                c.deleteTag(tag.name);
        }
    } catch (const EngineError &e) {
        // The first engine error stops the deleting and is shown. The table is left closed either
        // way, with Exclusive reset.
        messages.Error(QString::fromStdString(e.what()));
        ok = false;
    }
    CloseQuietly(table);
    table.Exclusive = false;
    return ok;
}

qint64 DeleteFilteredRecords(TTable &table, const TIndex &order, TFilterState state, int &failures,
                             const TProgressFn &progress)
{
    failures = 0;
    const char mark = ViewMark(state);
    // A zero mark means the state selects no marked records, so nothing is deleted.
    if (mark == 0 || !table.Active())
        return 0;
    ApplyViewRange(order, table, state);
    Cursor &c = table.Cursor();
    // The records are listed first and then deleted one by one, so deleting
    // never disturbs the walk; only records that carry the view's mark go,
    // whatever range the order could set.
    std::vector<Cursor::Bookmark> marked;
    try {
        for (bool on = c.first() && !c.eof(); on; on = c.next() && !c.eof()) {
            // Field 1 holds the mark; only a value of exactly that one character counts.
            const std::string m = c.getText(1);
            if (m.size() == 1 && m[0] == mark)
                marked.push_back(c.bookmark());
        }
    } catch (const EngineError &) {
        // A read error ends the listing. It counts as one failure, and the records listed so far
        // are still deleted.
        ++failures;
    }
    const qint64 total = qint64(marked.size());
    if (progress)
        progress(0, total);
    qint64 deleted = 0, done = 0;
    for (Cursor::Bookmark b : marked) {
        try {
            // A bookmark that can no longer be reached is passed over without counting a failure.
            if (c.goToBookmark(b)) {
                c.deleteRecord();
                ++deleted;
            }
        } catch (const EngineError &) {
            ++failures;
        }
        if (progress)
            progress(++done, total);
    }
    try {
        c.first();
    } catch (const EngineError &) {
    }
    return deleted;
}

// ---------------------------------------------------------------- the commands

TMaintenance::TMaintenance(TTable *recordTable, TTable *catalog, TMessages &messages)
    : table_(recordTable), catalog_(catalog), messages_(messages)
{
}

bool TMaintenance::Confirmed(const char *firstLine)
{
    // Both hooks must agree. A missing ConfirmTyped means no, while a missing SecurityCheck lets
    // the command go on.
    if (!ConfirmTyped || !ConfirmTyped(QString::fromLatin1(firstLine)))
        return false;
    return !SecurityCheck || SecurityCheck();
}

TProgressFn TMaintenance::StartProgress(const QString &caption, std::unique_ptr<TFilterProgress> &holder)
{
    // `holder` owns the progress object. The returned callback keeps only a raw pointer to it, so
    // callers keep `holder` alive until Finish.
    holder = MakeProgress ? MakeProgress() : nullptr;
    TFilterProgress *p = holder.get();
    if (!p)
        return {};
    bool started = false;
    // Start is called on the first report, with that report's maximum as the range.
    return [p, caption, started](qint64 position, qint64 maximum) mutable {
        if (!started) {
            p->Start(caption, maximum);
            started = true;
        }
        p->Step(position, maximum);
    };
}

namespace {

// Marks a long command as running for its whole length.
class TRunning {
public:
    // Holds a reference to the caller's std::function, so that function must outlive the guard.
    // End can be called early and runs only once, and the destructor covers early returns.
    explicit TRunning(const std::function<void(bool)> &running) : running_(running)
    {
        if (running_)
            running_(true);
    }
    ~TRunning() { End(); }
    // The work is over: the closing message is shown with the dialog usable.
    void End()
    {
        if (running_ && !ended_)
            running_(false);
        ended_ = true;
    }

private:
    const std::function<void(bool)> &running_;
    bool ended_ = false;
};

} // namespace

// The question before work over the whole table: "<work> may be time
// consuming. Are you sure you want to do this?"
static bool AskTimeConsuming(TMessages &messages, const char *work)
{
    return messages.Ask(MessageKind::Warning, QString::fromLatin1(work) +
                                                  QStringLiteral(" may be time consuming. Are you sure you want to do this?"));
}

bool TMaintenance::ReindexDatabase()
{
    // A missing table or a "no" answer returns false before anything changes.
    if (!table_ || !AskTimeConsuming(messages_, "Rebuilding indexes"))
        return false;
    TRunning running(Running);
    const bool ok = RegenerateIndexes(*table_, messages_);
    // The catalog is packed whether or not the reindex succeeded, and DataChanged is set in both
    // cases.
    if (catalog_)
        PackTable(*catalog_, true, messages_);
    if (ok)
        NoteMaintenanceDone();
    Result.DataChanged = true;
    return ok;
}

bool TMaintenance::DeleteIndexesCommand()
{
    if (!table_ || !AskTimeConsuming(messages_, "Deleting indexes"))
        return false;
    TRunning running(Running);
    const bool ok = DeleteIndexes(*table_, messages_);
    Result.DataChanged = true;
    Result.IndexesChanged = true;
    return ok;
}

bool TMaintenance::PackDatabase()
{
    if (!table_ || !AskTimeConsuming(messages_, "Packing the Database"))
        return false;
    TRunning running(Running);
    const bool ok = PackTable(*table_, true, messages_);
    if (catalog_)
        PackTable(*catalog_, true, messages_);
    if (ok)
        NoteMaintenanceDone();
    Result.DataChanged = true;
    return ok;
}

bool TMaintenance::DeleteAllRecords()
{
    if (!table_ || !Confirmed("If you want to Delete All Records please"))
        return false;
    TRunning running(Running);
    // The table is emptied closed and with no tag, and it is reopened shared, with no tag, only
    // when it was open before.
    table_->IndexName.clear();
    const bool wasOpen = table_->Active();
    table_->Close();
    const bool ok = EmptyTable(*table_, messages_);
    table_->Exclusive = false;
    if (wasOpen)
        EnsureOpen(*table_);
    // The flag ends before the message, so the message shows with the dialog usable.
    running.End();
    Result.DataChanged = true;
    if (ok)
        messages_.Information(QStringLiteral("All Records Deleted."));
    return ok;
}

bool TMaintenance::DeleteSelectedRecords()
{
    if (!table_)
        return false;
    // The filter state comes either from the program's filter list or from this object's
    // FilterState.
    const TFilterState state = UseProgramFilterState ? FilterList().FilterState : FilterState;
    if (state == FilterAllRecords) {
        messages_.Warning(QStringLiteral("You have to set a Normal or Reversed Filter first!"));
        return false;
    }
    if (!Confirmed("If you want to Delete All Displayed Records please"))
        return false;
    TRunning running(Running);
    if (!EnsureOpen(*table_)) {
        messages_.Error(QStringLiteral("Could not Open the database!\r") + table_->Path());
        return false;
    }
    std::unique_ptr<TFilterProgress> holder;
    const TProgressFn progress = StartProgress(QStringLiteral("Progress"), holder);
    int failures = 0;
    // The records are walked in Order when one is given, otherwise in the default SortOrder().
    DeleteFilteredRecords(*table_, Order ? *Order : SortOrder(), state, failures, progress);
    if (holder)
        holder->Finish();
    running.End();
    Result.DataChanged = true;
    if (failures > 0) {
        messages_.Warning(QString::number(failures) + QStringLiteral(" records could not be Deleted!"));
        return false;
    }
    messages_.Information(QStringLiteral("All Displayed Records Deleted."));
    return true;
}

bool TMaintenance::RepairDataFile()
{
    if (!table_ || !Confirmed("If you want to Repair the Data File please"))
        return false;
    TRunning running(Running);
    std::unique_ptr<TFilterProgress> holder;
    int failures = 0;
    TCopyFailure why = TCopyFailure::None;
    // In the messages, a count of failed records comes before the reason in `why`.
    const bool ok = RepairTable(*table_, failures, catalog_, StartProgress(QStringLiteral("Data Repair Progress"), holder),
                                &why);
    if (holder)
        holder->Finish();
    running.End();
    Result.DataChanged = true;
    Result.IndexesChanged = true;
    if (ok)
        messages_.Information(
            QStringLiteral("Data File Repaired Successfully. The original file is saved as TEMP$$$.DBF"));
    else if (failures > 0)
        messages_.Warning(QString::number(failures) + QStringLiteral(" records could not be Recovered!"));
    else if (why == TCopyFailure::TableInUse)
        messages_.Error(QString::fromLatin1(ExclusiveUseMessage));
    else
        messages_.Warning(QStringLiteral("Data File Repair Failed! Check if you have enough free disk space."));
    return ok;
}

bool TMaintenance::Backup()
{
    if (!table_ || !Confirmed("If you want to Backup the Data File please"))
        return false;
    TRunning running(Running);
    std::unique_ptr<TFilterProgress> holder;
    int failures = 0;
    // No `why` is passed, so a table in use shows the general backup failure message.
    const bool ok = BackupTable(*table_, failures, StartProgress(QStringLiteral("Backup Progress"), holder));
    if (holder)
        holder->Finish();
    running.End();
    if (ok) {
        NoteBackupDone();
        messages_.Information(
            QStringLiteral("Database Backed Up Successfully.\rIMPORTANT: You should now copy all files from BACKUP "
                           "directory to a diskette or backup media. You may have to use some compression or backup "
                           "software."),
            kMaintenanceHelpTopic);
    } else if (failures > 0) {
        messages_.Warning(QString::number(failures) + QStringLiteral(" records could not be Backed Up!"),
                          kMaintenanceHelpTopic);
    } else {
        messages_.Warning(QStringLiteral("Backup Failed! Check if you have enough free disk space."),
                          kMaintenanceHelpTopic);
    }
    return ok;
}

bool TMaintenance::Restore()
{
    if (!table_ || !Confirmed("If you want to Restore data from the Backup file please"))
        return false;
    // Asked before the work starts, so the question never interrupts the copy.
    const bool lists =
        messages_.Ask(MessageKind::Confirmation, QStringLiteral("Do you also want to Restore Lists?\r(Recommended Answer - YES)"));
    TRunning running(Running);
    std::unique_ptr<TFilterProgress> holder;
    int failures = 0;
    TCopyFailure why = TCopyFailure::None;
    const bool ok = RestoreTable(*table_, failures, lists, catalog_,
                                 StartProgress(QStringLiteral("Restore Progress"), holder), &why);
    if (holder)
        holder->Finish();
    running.End();
    // Without a backup nothing was touched, so Result is left unchanged.
    if (why != TCopyFailure::NoBackup) {
        Result.DataChanged = true;
        Result.IndexesChanged = true;
    }
    if (ok)
        messages_.Information(QStringLiteral("Data File Restored Successfully. Original File Renamed To: TEMP$$$.DBF"));
    else if (failures > 0)
        messages_.Warning(QString::number(failures) + QStringLiteral(" records could not be Restored!"));
    else if (why == TCopyFailure::TableInUse)
        messages_.Error(QString::fromLatin1(ExclusiveUseMessage));
    else if (why == TCopyFailure::NoBackup)
        messages_.Warning(QStringLiteral("Backup Data File not found!"));
    else
        messages_.Warning(QStringLiteral("Data File Restore Failed! Check if you have enough free disk space."));
    return ok;
}

bool TMaintenance::EditLists()
{
    // Without the dialog hook, the lists count as not edited.
    if (!EditListsDialog)
        return false;
    EditListsDialog();
    Result.ListsEdited = true;
    return true;
}

} // namespace qb::store
