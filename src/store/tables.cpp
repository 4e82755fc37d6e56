/*
 * Opens, creates and maintains the three tables a database set uses: the catalog, the copy buffer
 * and the record table. OpenAllTables opens them in that order. Each open goes through
 * RunWithRetries and, where needed, index recovery, and a missing table is made from a template in
 * the program directory. The catalog keeps, for each record table, the last entry number used;
 * NextEntryNumber is the record table's AfterInsert hook and takes the next number under the
 * catalog record's lock. The exclusive operations close a table, run their work on an exclusive
 * untagged open, and then reopen the table as it was.
 */
#include "tables.h"

#include "paths.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <limits>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace qb::store {

using engine::Cursor;
using engine::EngineError;
using engine::ErrorCode;

// Shown when an exclusive open fails in WithExclusiveUse, or when EmptyTable fails with
// TableInUse; "\r" separates its lines.
const char *const ExclusiveUseMessage =
    "Function Failed!\rDatabase may be used by someone else - this function requires Exclusive Database Use.";

namespace {

// RunWithRetries makes this many quiet attempts before it asks or gives up; with RetryPause of 20
// ms that is about 200 ms of waiting.
constexpr int SilentRetries = 10;
// A failed open is retried after a short pause, so that the silent retries
// outlast a lock another program holds for a moment.
constexpr std::chrono::milliseconds RetryPause{20};
// How long NextEntryNumber and SetCatalogCounter wait for a catalog entry
// that another program is updating.
constexpr std::chrono::milliseconds LockWait{5000};
// The pause between edit attempts in EditWaiting, which allows up to about 1000 attempts within
// LockWait.
constexpr std::chrono::milliseconds LockPoll{5};

// The catalog and copy buffer have fixed names in the database directory, and files are looked up
// there without regard to case.
const QString kCatalogFile = QStringLiteral("master.dbf");
const QString kCopyFile = QStringLiteral("copy.dbf");

// Set by CreateTableObjects to the newest set, and cleared only when that same set is destroyed,
// so destroying an older set leaves a newer set's pointer in place.
TTableSet *g_currentTables = nullptr;

// Computes 10^n by repeated multiplication, and n of 0 or less gives 1. NextEntryNumber calls it
// only for widths below 18, which keeps the product within qint64; width 6 gives 1000000.
qint64 Power10(int n)
{
    qint64 v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

std::string Std(const QString &s) { return s.toStdString(); }

// The error for names that fail IsPlainFileName. It is thrown before any path is built from such a
// name.
EngineError NotPlain(const QString &name)
{
    return EngineError(ErrorCode::InvalidArgument, "Not a plain file name: " + Std(name));
}

// Returns false without asking the engine when the name is not plain or the directory is empty.
// Otherwise it asks whether a table exists at the joined path.
bool TableExists(const QString &dir, const QString &fileName)
{
    return IsPlainFileName(fileName) && !dir.isEmpty() && engine::findTable(Std(JoinPath(dir, fileName)));
}

// Templates live in the program directory and are found there without regard to the case of their
// names.
QString TemplatePath(const char *name) { return FindFileNoCase(Settings().ProgramDir, QString::fromLatin1(name)); }

// Puts the cursor in edit state on its current record, waiting a little while
// another cursor or program holds the record's lock.
void EditWaiting(Cursor &c)
{
    // Only RecordLocked is waited on. Any other error, or a lock still held once LockWait has
    // passed, is rethrown to the caller.
    const auto deadline = std::chrono::steady_clock::now() + LockWait;
    for (;;) {
        try {
            c.edit();
            return;
        } catch (const EngineError &e) {
            if (e.code() != ErrorCode::RecordLocked || std::chrono::steady_clock::now() >= deadline)
                throw;
        }
        std::this_thread::sleep_for(LockPoll);
    }
}

// Drops an unfinished append or edit so the cursor is back in browse state. Errors from cancel are
// swallowed because every caller is already in its own failure path.
void CancelPending(Cursor &c)
{
    try {
        if (c.state() != Cursor::State::Browse)
            c.cancel();
    } catch (const EngineError &) {
    }
}

// Switches to the catalog's first tag only when a different tag is selected, with names compared
// regardless of case. An error from selectTag propagates; otherwise the result is true.
bool SelectCatalogTag(Cursor &c)
{
    const std::string tag = CatalogTags[0].Name;
    if (QString::fromStdString(c.selectedTag()).compare(QString::fromStdString(tag), Qt::CaseInsensitive) != 0)
        c.selectTag(tag);
    return true;
}

// The field index is the same in both cursors. A blank field is cleared rather than copied, memo
// and binary fields ('M', 'B') go through blob reads and writes, and every other type goes through
// generic values.
void CopyField(const Cursor &from, Cursor &to, int field)
{
    if (from.isBlank(field)) {
        to.clearField(field);
        return;
    }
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

// The frame of the exclusive operations: closed, reopened exclusively with
// no tag, `work` run, closed, and reopened as it was.
bool WithExclusiveUse(TTable &table, TMessages &messages, const std::function<void(Cursor &)> &work)
{
    // When the table is open, the tag to restore is read from the live cursor, because the tag
    // selected there may differ from IndexName.
    const bool wasOpen = table.Active();
    QString tag = table.IndexName;
    if (wasOpen)
        tag = QString::fromStdString(table.Cursor().selectedTag());
    table.Close();
    // IndexName is cleared so that the exclusive open selects no tag; the saved tag is put back at
    // the end.
    table.IndexName.clear();
    table.Exclusive = true;
    bool result = false;
    // Exclusive is set, so RunWithRetries never asks the user; after its silent retries a failure
    // ends here with ExclusiveUseMessage.
    if (OpenWithRetries(table, messages)) {
        try {
            work(table.Cursor());
            result = true;
        } catch (const EngineError &e) {
            messages.Error(QString::fromStdString(e.what()));
        }
        table.Close();
    } else {
        messages.Error(QString::fromLatin1(ExclusiveUseMessage));
    }
    // The flags are restored on every path, so the reopen below and any later open are shared and
    // use the earlier tag.
    table.Exclusive = false;
    table.IndexName = tag;
    // The table is reopened only if it was open before, and the result of that reopen does not
    // change the returned value.
    if (wasOpen)
        OpenWithRetries(table, messages);
    return result;
}

} // namespace

// ---------------------------------------------------------------- TTable

QString TTable::Path() const { return FindFileNoCase(DatabaseName, TableName); }

// Any current cursor is closed first, and ReadOnly takes precedence over Exclusive when both are
// set. The hooks are installed before the tag is selected, and the cursor is stored only once all
// of this has succeeded, so a throw leaves the table closed.
void TTable::Open()
{
    Close();
    if (!IsPlainFileName(TableName))
        throw NotPlain(TableName);
    const engine::OpenMode mode = ReadOnly    ? engine::OpenMode::ReadOnly
                                  : Exclusive ? engine::OpenMode::Exclusive
                                              : engine::OpenMode::Shared;
    auto c = Cursor::open(Std(Path()), mode);
    if (BeforePost)
        c->setBeforePost(BeforePost);
    if (AfterInsert)
        c->setAfterInsert(AfterInsert);
    if (!IndexName.isEmpty())
        c->selectTag(Std(IndexName));
    cursor_ = std::move(c);
}

// Errors from the engine's close are swallowed and the cursor is dropped anyway, so the table is
// always inactive afterwards.
void TTable::Close()
{
    if (!cursor_)
        return;
    try {
        cursor_->close();
    } catch (const EngineError &) {
    }
    cursor_.reset();
}

// Throws a State error naming the table rather than returning an empty reference.
Cursor &TTable::Cursor()
{
    if (!cursor_)
        throw EngineError(ErrorCode::State, "The table " + Std(TableName) + " is not open");
    return *cursor_;
}

const Cursor &TTable::Cursor() const
{
    if (!cursor_)
        throw EngineError(ErrorCode::State, "The table " + Std(TableName) + " is not open");
    return *cursor_;
}

// Copies the cursor's tag list and requires the table to be open, because Cursor() throws
// otherwise.
void TTable::UpdateIndexDefs() { IndexDefs = Cursor().tags(); }

// ---------------------------------------------------------------- hooks and the set

void TViewHooks::OnRecordTableOpened(TTable &, bool) {}
// The default hooks return an empty BeforePost, so the record table gets no before-post hook.
Cursor::BeforePost TViewHooks::RecordBeforePost() { return {}; }
void TViewHooks::OnAllTablesOpened() {}

// Closes all three tables, the catalog last, and clears the current-set pointer only if it still
// points here.
TTableSet::~TTableSet()
{
    CopyBuffer.Close();
    RecordTable.Close();
    Catalog.Close();
    if (g_currentTables == this)
        g_currentTables = nullptr;
}

std::unique_ptr<TTableSet> CreateTableObjects(TMessages &messages, TViewHooks *hooks)
{
    // A static hooks object that does nothing stands in when none is given, so Hooks is never
    // null.
    static TViewHooks defaultHooks;
    auto set = std::make_unique<TTableSet>();
    set->Messages = &messages;
    set->Hooks = hooks ? hooks : &defaultHooks;
    // BeforePost is fetched once here, and TTable::Open installs it on every later open of the
    // record table.
    set->RecordTable.BeforePost = set->Hooks->RecordBeforePost();
    TTableSet *s = set.get();
    // The lambda holds the raw set pointer; the set's destructor closes RecordTable, which ends
    // the cursor that calls this hook.
    set->RecordTable.AfterInsert = [s](Cursor &c) { NextEntryNumber(s->Catalog, c, s->RecordTable.TableName); };
    g_currentTables = s;
    return set;
}

TTableSet *CurrentTables() { return g_currentTables; }

// ---------------------------------------------------------------- opening

bool RunWithRetries(const std::function<void()> &attempt, const QString &fileName, bool exclusive,
                    TMessages &messages)
{
    // Each EngineError uses one silent retry. After 10 of them, exclusive attempts fail at once,
    // while shared attempts ask the user. Each Yes gives exactly one more attempt, because the
    // counter is not reset. Exceptions of other kinds propagate.
    int counter = 0;
    for (;;) {
        try {
            attempt();
            return true;
        } catch (const EngineError &) {
        }
        if (counter < SilentRetries) {
            ++counter;
            std::this_thread::sleep_for(RetryPause);
            continue;
        }
        if (exclusive)
            return false;
        if (!messages.Ask(MessageKind::Warning, "Cannot open the file: " + fileName + "\r" + "Retry?"))
            return false;
    }
}

// The table's own Exclusive flag decides whether the user is asked after the silent retries.
bool OpenWithRetries(TTable &table, TMessages &messages)
{
    return RunWithRetries([&table] { table.Open(); }, table.TableName, table.Exclusive, messages);
}

// Returns false without touching the table when no such table exists in the database directory.
// Otherwise the table is pointed there, given the requested mode, and opened.
bool OpenIfPresent(TTable &table, const QString &fileName, bool exclusive, TMessages &messages)
{
    if (!TableExists(Settings().DatabaseDir, fileName))
        return false;
    table.Close();
    table.DatabaseName = Settings().DatabaseDir;
    table.TableName = fileName;
    table.Exclusive = exclusive;
    return OpenWithRetries(table, messages);
}

// Copies the data template to the name in dir, or in the database directory when dir is empty.
// Without keepIndexes every tag of the copy is deleted, last tag first, which leaves an empty
// table with no tags.
void CreateFromTemplate(const QString &fileName, bool keepIndexes, const QString &dir)
{
    if (!IsPlainFileName(fileName))
        throw NotPlain(fileName);
    const QString targetDir = dir.isEmpty() ? Settings().DatabaseDir : dir;
    const QString target = FindFileNoCase(targetDir, fileName);
    engine::copyTable(Std(TemplatePath(DataTemplateName)), Std(target));
    if (keepIndexes)
        return;
    auto c = Cursor::open(Std(target), engine::OpenMode::Exclusive);
    const std::vector<engine::TagDef> tags = c->tags();
    for (auto it = tags.rbegin(); it != tags.rend(); ++it)
        c->deleteTag(it->name);
    c->close();
}

// Copies the catalog template over the catalog's path in the database directory.
void CreateCatalog()
{
    engine::copyTable(Std(TemplatePath(CatalogTemplateName)),
                      Std(FindFileNoCase(Settings().DatabaseDir, kCatalogFile)));
}

namespace {

// Adds the permanent `tags` an index set aside as damaged has lost, when
// exclusive use can be had; the table is reopened as it was (no tag).
void AddMissingTags(TTable &table, std::span<const TTagSpec> tags)
{
    // Tag names are compared regardless of case. Nothing is changed when no tag is missing, or
    // when the table is read-only or already open exclusively.
    std::vector<TTagSpec> missing;
    const std::vector<engine::TagDef> present = table.Cursor().tags();
    for (const TTagSpec &tag : tags) {
        const bool found = std::any_of(present.begin(), present.end(), [&](const engine::TagDef &d) {
            return QString::fromStdString(d.name).compare(QLatin1String(tag.Name), Qt::CaseInsensitive) == 0;
        });
        if (!found)
            missing.push_back(tag);
    }
    if (missing.empty() || table.ReadOnly || table.Exclusive)
        return;
    const QString wanted = table.IndexName;
    // The table's own cursor is closed first, so that it does not hold the file during the
    // exclusive open.
    table.Close();
    try {
        auto c = Cursor::open(Std(table.Path()), engine::OpenMode::Exclusive);
        for (const TTagSpec &tag : missing)
            c->addTag({tag.Name, tag.Expression, tag.Descending});
        c->close();
    } catch (const EngineError &) {
        // Someone else has it open: it goes on without them.
    }
    // The table is reopened without a tag and IndexName is restored, so selecting the wanted tag
    // is left to the caller. An error from this open propagates.
    table.IndexName.clear();
    table.Open();
    table.IndexName = wanted;
}

} // namespace

bool OpenWithIndexRecovery(TTable &table, const char *templateIndex, std::span<const TTagSpec> tags,
                           TMessages &messages)
{
    // The table is opened with no tag so that a missing tag cannot fail the open. An EngineError
    // after the open closes the table and returns false.
    const QString wanted = table.IndexName;
    table.IndexName.clear();
    bool ok = RunWithRetries(
        [&table, templateIndex] {
            try {
                table.Open();
            } catch (const EngineError &e) {
                // Only NotFound triggers recovery: the index is restored once from the template,
                // and the open is tried once more within the same attempt.
                if (e.code() != ErrorCode::NotFound || !RestoreMissingIndex(table.Path(), templateIndex))
                    throw;
                table.Open();
            }
        },
        table.TableName, table.Exclusive, messages);
    // IndexName is restored before ok is checked, so the table keeps its wanted tag even after a
    // failure.
    table.IndexName = wanted;
    if (!ok)
        return false;
    try {
        AddMissingTags(table, tags);
        if (!wanted.isEmpty())
            table.Cursor().selectTag(Std(wanted));
    } catch (const EngineError &) {
        table.Close();
        return false;
    }
    return true;
}

// Lists the directory entries whose names match the table file or one of its companions,
// regardless of case. For "data.dbf" these are data.dbf, data.dbt, data.fpt, data.mdx and
// data.cpg. Entries of any kind count, including directories, and names come back spelled as they
// are on disk.
QStringList TableFilesPresent(const QString &dir, const QString &fileName)
{
    QStringList found;
    const QString base = QFileInfo(fileName).completeBaseName();
    QStringList names{fileName};
    for (const char *ext : {"dbt", "fpt", "mdx", "cpg"})
        names.append(base + QLatin1Char('.') + QLatin1String(ext));
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        for (const QString &name : names)
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                found.append(entry);
    return found;
}

// Grades the layout: a different field count or field names gives Foreign; a different type, width
// or decimals gives Damaged, with widths not compared for memo or binary fields; a different
// header length also gives Damaged. detail is set only on a mismatch and only when it is not null.
TLayoutMatch CheckRecordLayout(Cursor &table, QString *detail)
{
    auto say = [detail](const QString &text) {
        if (detail)
            *detail = text;
    };
    const std::vector<engine::FieldDescriptor> &fields = table.fields();
    if (fields.size() != RecordFields.size()) {
        say(QStringLiteral("%1 fields instead of %2").arg(fields.size()).arg(RecordFields.size()));
        return TLayoutMatch::Foreign;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (QString::fromStdString(fields[i].name).compare(QLatin1String(RecordFields[i].Name), Qt::CaseInsensitive) != 0) {
            say(QStringLiteral("field %1 is %2 instead of %3")
                    .arg(i + 1)
                    .arg(QString::fromStdString(fields[i].name), QLatin1String(RecordFields[i].Name)));
            return TLayoutMatch::Foreign;
        }
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        const engine::FieldDescriptor &f = fields[i];
        const TFieldSpec &t = RecordFields[i];
        const bool memo = t.Type == 'M' || t.Type == 'B';
        if (f.type != t.Type || (!memo && (f.width != t.Width || f.decimals != t.Decimals))) {
            say(QStringLiteral("field %1 is %2 %3.%4 instead of %5 %6.%7")
                    .arg(QLatin1String(t.Name))
                    .arg(QChar::fromLatin1(f.type))
                    .arg(f.width)
                    .arg(f.decimals)
                    .arg(QChar::fromLatin1(t.Type))
                    .arg(t.Width)
                    .arg(t.Decimals));
            return TLayoutMatch::Damaged;
        }
    }
    // The records begin right after the field descriptors and their end mark:
    // any other header length shifts every field of every record.
    const engine::TableInfo info = table.info();
    // A 32-byte file header, 32 bytes per field descriptor and one end-mark byte: 10 fields give
    // 32 + 320 + 1 = 353.
    const int expected = 32 + 32 * int(fields.size()) + 1;
    if (info.headerLength != expected) {
        say(QStringLiteral("its header is %1 bytes long instead of %2").arg(info.headerLength).arg(expected));
        return TLayoutMatch::Damaged;
    }
    return TLayoutMatch::Same;
}

// Returns 0 when the file cannot be opened, has no fields, or has a first field that is not
// numeric ('N' or 'F'). Negative numbers never bring the result below 0.
qint64 HighestEntryNumber(const QString &path)
{
    qint64 highest = 0;
    try {
        auto c = Cursor::open(Std(path), engine::OpenMode::ReadOnly);
        if (c->fieldCount() == 0 || (c->fields()[0].type != 'N' && c->fields()[0].type != 'F'))
            return 0;
        // The entry-order tag gives it at once; otherwise every record is read.
        for (const engine::TagDef &tag : c->tags()) {
            // A tag is used only when its expression equals the entry-order tag's and it ascends,
            // so that its last key is the highest number.
            if (tag.expression == RecordTags[0].Expression && !tag.descending) {
                c->selectTag(tag.name);
                if (c->last())
                    return std::max<qint64>(0, qint64(c->getDecimal(0).truncated()));
                return 0;
            }
        }
        // Without such a tag every record is read in turn, and a record whose number cannot be
        // read is skipped rather than ending the scan.
        c->beginRead();
        for (bool on = c->first(); on && !c->eof(); on = c->next() && !c->eof()) {
            try {
                highest = std::max<qint64>(highest, qint64(c->getDecimal(0).truncated()));
            } catch (const EngineError &) {
            }
        }
    } catch (const EngineError &) {
    }
    return highest;
}

void ShowEngineNotices(TMessages &messages)
{
    // Each notice the engine hands over is shown as a separate warning.
    for (const std::string &notice : engine::takeNotices())
        messages.Warning(QString::fromStdString(notice));
}

namespace {

// The record table that OpenAllTables falls back to.
const QString kDefaultTableName = QStringLiteral("data.dbf");

// Creates a missing table from a template, never over a file of that table:
// companions left without their table (a .dbt, .mdx, .cpg) are first renamed
// to "<name>.bad" and named in a warning; with anything at all under the
// table's own name (such as a directory) nothing is made or moved (false).
bool CreateMissing(const QString &fileName, const char *templateName, TMessages &messages,
                   const std::function<void()> &create)
{
    const QString dir = Settings().DatabaseDir;
    // The template is checked before anything is renamed, so a missing template throws with the
    // directory left as it was.
    if (!engine::findTable(Std(TemplatePath(templateName))))
        throw EngineError(ErrorCode::NotFound, "The template " + std::string(templateName) + " is missing");
    const QStringList present = TableFilesPresent(dir, fileName);
    // An entry under the table's own name stops everything before any companion is moved.
    for (const QString &name : present)
        if (name.compare(fileName, Qt::CaseInsensitive) == 0)
            return false;
    QStringList aside;
    for (const QString &name : present) {
        const QString from = JoinPath(dir, name);
        QString to = from + QStringLiteral(".bad");
        // Aside names are tried in the order .bad, .bad2, .bad3 and so on, up to .bad999.
        for (int n = 2; QFileInfo::exists(to) && n < 1000; ++n)
            to = from + QStringLiteral(".bad") + QString::number(n);
        // A companion that cannot be renamed throws an Io error, and the table is not created.
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            throw EngineError(ErrorCode::Io, "Cannot set " + Std(from) + " aside");
        aside.append(QFileInfo(to).fileName());
    }
    if (!aside.isEmpty())
        messages.Warning("Files of " + fileName + " were found without it: they were kept as " + aside.join(", ")
                         + " in " + dir + ", and a new " + fileName + " was made.");
    // The table is created only after every companion has been moved aside.
    create();
    return true;
}

QString InTheWay(const QString &fileName)
{
    // Begins with "\r" so it can be appended to an error's first line.
    return "\r" + JoinPath(Settings().DatabaseDir, fileName)
           + " is in the way: it is not a table. It and the files beside it were left as they are.";
}

enum class TRecordOpen { Opened, Failed };

TRecordOpen OpenRecordTable(TTableSet &tables, const QString &name)
{
    // Sets the record table up for a shared, writable, untagged open of the name in the database
    // directory. An existing table is opened with index recovery and its layout is checked, while
    // a missing one is created with the template's indexes. The hooks are told which of the two
    // happened.
    TMessages &messages = *tables.Messages;
    TViewHooks &hooks = *tables.Hooks;
    const TSettings &s = Settings();
    TTable &records = tables.RecordTable;
    records.Close();
    records.IndexName.clear();
    records.ReadOnly = false;
    records.DatabaseName = s.DatabaseDir;
    records.TableName = name;
    records.Exclusive = false;
    const QString path = JoinPath(s.DatabaseDir, name);

    // One that exists but will not open is left alone (it holds the user's
    // records); only a missing one is made anew.
    if (TableExists(s.DatabaseDir, name)) {
        // A lost index is put back before the open is tried again; the
        // permanent tags are added again only to a table of our layout.
        bool ok = OpenWithIndexRecovery(records, TemplateIndexName, {}, messages);
        QString detail;
        TLayoutMatch match = TLayoutMatch::Same;
        if (ok) {
            try {
                match = CheckRecordLayout(records.Cursor(), &detail);
                if (match == TLayoutMatch::Same)
                    AddMissingTags(records, RecordTags);
                if (match == TLayoutMatch::Damaged) {
                    // Read through the wrong layout a write would spoil every
                    // record: nothing of it is written.
                    records.Close();
                    // Every later Open of this table is read-only until OpenRecordTable runs again
                    // and clears the flag.
                    records.ReadOnly = true;
                    records.Open();
                }
                // Index definitions and field classes are taken only for a table that stays open,
                // since a Foreign one is closed below.
                if (match != TLayoutMatch::Foreign) {
                    records.UpdateIndexDefs();
                    ClassifyFields(records);
                }
            } catch (const EngineError &) {
                ok = false;
            }
        }
        if (!ok || match == TLayoutMatch::Foreign) {
            records.Close();
            // ReadOnly is reset so that the failed table does not keep the read-only flag.
            records.ReadOnly = false;
            if (match == TLayoutMatch::Foreign)
                messages.Error("Could not Open the database!\r" + path + "\rIt is not a database of this program ("
                               + detail + ").");
            else
                messages.Error("Could not Open the database!\r" + path);
            return TRecordOpen::Failed;
        }
        if (match == TLayoutMatch::Damaged)
            messages.Warning("The database " + path + " does not have the layout of this program's databases ("
                             + detail + ").\rIt is opened read-only, so that nothing in it is changed. "
                             + "Repair or restore it from a backup.");
        // isNew is false, so the saved sort order and filters are loaded.
        hooks.OnRecordTableOpened(records, false);
        return TRecordOpen::Opened;
    }
    // Something that is not a table under its name (a directory): no new
    // table can take its place, and none is announced.
    for (const QString &present : TableFilesPresent(s.DatabaseDir, name)) {
        if (present.compare(name, Qt::CaseInsensitive) == 0) {
            messages.Error("Could not Open the database!" + InTheWay(name));
            return TRecordOpen::Failed;
        }
    }
    messages.Warning(QStringLiteral("Could not Open the database! A new database will be created."));
    try {
        // The copy keeps the template's indexes here, unlike the copy buffer's copy.
        if (!CreateMissing(name, DataTemplateName, messages, [&name] { CreateFromTemplate(name, true); })) {
            records.Close();
            messages.Error(QStringLiteral("Could not Open the new database!") + InTheWay(name));
            return TRecordOpen::Failed;
        }
        records.Open();
        records.UpdateIndexDefs();
        ClassifyFields(records);
    } catch (const EngineError &) {
        records.Close();
        messages.Error(QStringLiteral("Could not Open the new database!"));
        return TRecordOpen::Failed;
    }
    // isNew is true, so the sort order is reset and the filters are cleared.
    hooks.OnRecordTableOpened(records, true);
    return TRecordOpen::Opened;
}

} // namespace

bool OpenAllTables(TTableSet &tables, bool fallBackToDefault)
{
    // Opens the catalog first, then the copy buffer, then the record table. A failure returns
    // false with an error and leaves open whichever tables were opened before it.
    TMessages &messages = *tables.Messages;
    TViewHooks &hooks = *tables.Hooks;
    TSettings &s = Settings();
    // Whatever the engine set aside on the way is said once, at the end.
    struct NoticeGuard {
        TMessages &messages;
        ~NoticeGuard() { ShowEngineNotices(messages); }
    } notices{messages};

    // The catalog, always on its file-name tag.
    TTable &catalog = tables.Catalog;
    catalog.Close();
    // The catalog always opens on its first tag, which RegisterInCatalog's key search uses.
    catalog.IndexName = QString::fromLatin1(CatalogTags[0].Name);
    catalog.DatabaseName = s.DatabaseDir;
    catalog.TableName = kCatalogFile;
    catalog.Exclusive = false;
    bool ok = false;
    QString inTheWay;
    try {
        if (!TableExists(s.DatabaseDir, kCatalogFile)) {
            // CreateMissing returns false when something that is not a table holds the name, and
            // that reason is then added to the error.
            if (!CreateMissing(kCatalogFile, CatalogTemplateName, messages, [] { CreateCatalog(); }))
                inTheWay = InTheWay(kCatalogFile);
        }
        if (inTheWay.isEmpty())
            ok = OpenWithIndexRecovery(catalog, "master.mdx", CatalogTags,
                                       messages);
        if (ok)
            catalog.UpdateIndexDefs();
    } catch (const EngineError &) {
        ok = false;
    }
    if (!ok) {
        catalog.Close();
        messages.Error(QStringLiteral("Could not Open the Master.dbf file!") + inTheWay);
        return false;
    }

    // The copy buffer: its first record always exists.
    TTable &copy = tables.CopyBuffer;
    copy.Close();
    copy.IndexName.clear();
    copy.DatabaseName = s.DatabaseDir;
    copy.TableName = kCopyFile;
    copy.Exclusive = false;
    inTheWay.clear();
    try {
        if (!TableExists(s.DatabaseDir, kCopyFile)) {
            if (!CreateMissing(kCopyFile, DataTemplateName, messages, [] { CreateFromTemplate(kCopyFile, false); }))
                inTheWay = InTheWay(kCopyFile);
        }
        // The open is tried only when nothing is in the way.
        ok = inTheWay.isEmpty() && OpenWithIndexRecovery(copy, TemplateIndexName, {}, messages);
        // An empty copy buffer gets one blank record.
        if (ok && copy.Cursor().recordCount() == 0) {
            copy.Cursor().append();
            copy.Cursor().post();
        }
    } catch (const EngineError &) {
        // A half-done append is cancelled before the table is closed below.
        if (copy.Active())
            CancelPending(copy.Cursor());
        ok = false;
    }
    if (!ok) {
        copy.Close();
        messages.Error(QStringLiteral("Could not Open the Copy/Paste file!") + inTheWay);
        return false;
    }

    // The record table. One named by the settings that cannot be used gives
    // way to the default database, so that the next start is not refused too.
    if (OpenRecordTable(tables, s.CurrentTableName) != TRecordOpen::Opened) {
        // There is no fallback when it is disabled, or when the failing name already is the
        // default (compared regardless of case).
        if (!fallBackToDefault || s.CurrentTableName.compare(kDefaultTableName, Qt::CaseInsensitive) == 0)
            return false;
        // The default name is stored in the settings even if the second open fails too.
        s.CurrentTableName = kDefaultTableName;
        if (OpenRecordTable(tables, s.CurrentTableName) != TRecordOpen::Opened)
            return false;
    }
    TTable &records = tables.RecordTable;
    if (records.Active())
        SetNumericDecimals(records);

    // The open record table gets a catalog entry if it has none yet.
    RegisterInCatalog(catalog, s.CurrentTableName);
    // The hooks hear this only after every table is open and registered.
    hooks.OnAllTablesOpened();
    return true;
}

void CloseAllTables(TTableSet &tables)
{
    // Closes in the same order as the set's destructor.
    tables.CopyBuffer.Close();
    tables.RecordTable.Close();
    tables.Catalog.Close();
}

// ---------------------------------------------------------------- catalog

bool RegisterInCatalog(TTable &catalog, const QString &fileName)
{
    // Returns false when the catalog is closed. On success the catalog cursor is left on the
    // table's entry, whether that entry was found or just posted.
    if (!catalog.Active())
        return false;
    Cursor &c = catalog.Cursor();
    try {
        SelectCatalogTag(c);
        const std::string name = Std(fileName);
        if (c.findKey(name, Cursor::FindMode::Exact))
            return true;
        // A table that exists already (its catalog was lost) goes on from
        // its highest entry number.
        qint64 counter = 1;
        // For example, an existing table whose highest entry number is 57 gets a counter of 57, so
        // the next number it takes is 58. A table that does not exist starts at 1.
        if (TableExists(catalog.DatabaseName, fileName))
            counter = std::max<qint64>(1, HighestEntryNumber(JoinPath(catalog.DatabaseName, fileName)));
        c.append();
        c.setText(CatalogFileNameField, name);
        c.setText(CatalogNameField, name, true);
        c.setDecimal(CatalogLastEntryField, engine::Decimal::fromInteger(counter));
        c.post();
        return true;
    } catch (const EngineError &) {
        // An error cancels any half-made entry, and false is returned.
        CancelPending(c);
        return false;
    }
}

bool SetCatalogCounter(TTable &catalog, qint64 count, const QString &fileName)
{
    // RegisterInCatalog leaves the cursor on the entry, which is the record edited here.
    if (!RegisterInCatalog(catalog, fileName))
        return false;
    Cursor &c = catalog.Cursor();
    try {
        EditWaiting(c);
        c.setDecimal(CatalogLastEntryField, engine::Decimal::fromInteger(count));
        c.post();
        return true;
    } catch (const EngineError &) {
        CancelPending(c);
        return false;
    }
}

// Returns 0 on any failure. The catalog's new counter is posted before the record's field is set,
// so a number once taken is not handed out again even if the record is never posted.
qint64 NextEntryNumber(TTable &catalog, Cursor &table, const QString &fileName)
{
    if (!catalog.Active())
        return 0;
    Cursor &c = catalog.Cursor();
    qint64 number = 0;
    try {
        // When the catalog cursor is already browsing this table's entry, the key search is
        // skipped; the file name is compared here exactly, case included.
        const bool onEntry = c.hasRecord() && c.state() == Cursor::State::Browse
                             && QString::fromStdString(c.getText(CatalogFileNameField)) == fileName;
        if (!onEntry && !RegisterInCatalog(catalog, fileName))
            return 0;
        // The lock is taken before the counter is read; edit() re-reads the
        // record under it, and post() writes before releasing it.
        EditWaiting(c);
        // A counter that is text, or too large for one more number, is read
        // as the highest entry number the table holds.
        const int width = c.fields()[size_t(CatalogLastEntryField)].width;
        // Width 6 gives a largest value of 999999. Widths of 18 and more use half the qint64
        // maximum, so counter + 1 cannot overflow.
        const qint64 largest = width >= 18 ? std::numeric_limits<qint64>::max() / 2 : Power10(width) - 1;
        qint64 counter = -1;
        try {
            counter = qint64(c.getDecimal(CatalogLastEntryField).truncated());
        } catch (const EngineError &) {
        }
        // For example, a counter of 999999 in a width-6 field is not below largest, so the table's
        // highest number is used instead; if that is also 999999, the number 1000000 exceeds
        // largest and 0 is returned.
        if (counter < 0 || counter >= largest)
            counter = HighestEntryNumber(JoinPath(catalog.DatabaseName, fileName));
        number = counter + 1;
        if (number > largest)
            throw EngineError(ErrorCode::InvalidArgument, "No entry number is left");
        c.setDecimal(CatalogLastEntryField, engine::Decimal::fromInteger(number));
        c.post();
    } catch (const EngineError &) {
        CancelPending(c);
        return 0;
    }
    try {
        // Field 0 is filled only when it is blank, so a number the caller has already set is kept;
        // a record in browse state is first put into edit.
        if (table.isBlank(0)) {
            if (table.state() == Cursor::State::Browse)
                table.edit();
            table.setDecimal(0, engine::Decimal::fromInteger(number));
        }
    } catch (const EngineError &) {
        return 0;
    }
    return number;
}

// ---------------------------------------------------------------- moving

qint64 RecordCount(TTable &table)
{
    // Returns 0 for a closed table and on an engine error.
    if (!table.Active())
        return 0;
    try {
        return qint64(table.Cursor().recordCount());
    } catch (const EngineError &) {
        return 0;
    }
}

bool GoToPosition(TTable &table, qint64 n)
{
    // n of 0 or less goes to the first record. The result is true whenever the table is open, even
    // when the move throws.
    if (!table.Active())
        return false;
    try {
        Cursor &c = table.Cursor();
        if (n <= 0)
            c.first();
        else
            c.goToPosition(uint64_t(n));   // at or past the end: last record, eof set
    } catch (const EngineError &) {
    }
    return true;
}

// ---------------------------------------------------------------- index recovery

bool RestoreMissingIndex(const QString &tablePath, const char *templateIndex)
{
    // Returns false when the table is not found, or when a regular file already sits at the index
    // path.
    const auto table = engine::findTable(Std(tablePath));
    if (!table)
        return false;
    const QString index = QString::fromStdString(engine::indexPathOf(*table));
    const QFileInfo info(index);
    if (info.exists() || info.isSymLink()) {
        if (info.isFile())
            return false;
        // Something that is not a file where the index belongs: kept aside.
        QString aside = index + QStringLiteral(".bad");
        for (int n = 2; QFileInfo::exists(aside) && n < 1000; ++n)
            aside = index + QStringLiteral(".bad") + QString::number(n);
        if (::rename(QFile::encodeName(index).constData(), QFile::encodeName(aside).constData()) != 0)
            return false;
    }
    // A null templateIndex falls back to TemplateIndexName.
    const QString source = TemplatePath(templateIndex ? templateIndex : TemplateIndexName);
    if (!QFileInfo::exists(source))
        return false;
    // Copied under a name of this process, then linked in only while no
    // index exists, so two programs restoring at once end up sharing one file.
    const QString temp = index + QStringLiteral(".restore") + QString::number(::getpid());
    // A leftover temporary file of the same name is removed before the copy.
    QFile::remove(temp);
    if (!QFile::copy(source, temp))
        return false;
    QFile(temp).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The link fails when an index already exists, so only one process's copy becomes the index.
    // The temporary name is removed either way, and the result is true only when this process's
    // link made the index.
    const bool linked = ::link(QFile::encodeName(temp).constData(), QFile::encodeName(index).constData()) == 0;
    QFile::remove(temp);
    return linked;
}

bool EnsureOpen(TTable &table)
{
    // After a failed first open the index is restored from the default template, whatever the
    // error was, and one more open is tried; the restore's result is not checked because the
    // second open decides.
    if (table.Active())
        return true;
    try {
        table.Open();
        return true;
    } catch (const EngineError &) {
    }
    RestoreMissingIndex(table.Path());
    try {
        table.Open();
        return true;
    } catch (const EngineError &) {
        return false;
    }
}

// ---------------------------------------------------------------- exclusive operations

bool RegenerateIndexes(TTable &table, TMessages &messages)
{
    // Rebuilds the indexes on an exclusive, untagged open, then restores the table as it was.
    return WithExclusiveUse(table, messages, [](Cursor &c) { c.regenerateIndexes(); });
}

bool PackTable(TTable &table, bool /*regenerateIndexes*/, TMessages &messages)
{
    // Packs the table on an exclusive, untagged open, then restores the table as it was.
    return WithExclusiveUse(table, messages, [](Cursor &c) { c.pack(); });
}

bool EmptyTable(TTable &table, TMessages &messages)
{
    // The table is emptied through the engine by path while it is closed. It is retried silently
    // with exclusive set to true, so the user is never asked. The last error picks the message:
    // TableInUse gives ExclusiveUseMessage, and any other code gives the engine's text.
    const bool wasOpen = table.Active();
    QString tag = table.IndexName;
    if (wasOpen)
        tag = QString::fromStdString(table.Cursor().selectedTag());
    table.Close();
    const std::string path = Std(table.Path());
    ErrorCode code = ErrorCode::TableInUse;
    QString text;
    const bool ok = RunWithRetries(
        [&] {
            try {
                engine::emptyTable(path);
            } catch (const EngineError &e) {
                code = e.code();
                text = QString::fromStdString(e.what());
                throw;
            }
        },
        table.TableName, true, messages);
    if (!ok)
        messages.Error(code == ErrorCode::TableInUse ? QString::fromLatin1(ExclusiveUseMessage) : text);
    // The tag read from the live cursor is put back, and the table is reopened only if it was
    // open.
    table.IndexName = tag;
    if (wasOpen)
        OpenWithRetries(table, messages);
    return ok;
}

// ---------------------------------------------------------------- renumbering copy

qint64 CopyRecordsRenumbered(TTable &source, TTable &target, int &failures, const TProgressFn &progress)
{
    // Copies every source record in order and numbers field 0 from 1. The returned number is one
    // more than the number of posts that succeeded: 5 records with one failed post return 5. The
    // target is closed at the end.
    failures = 0;
    qint64 number = 1;
    Cursor &from = source.Cursor();
    Cursor &to = target.Cursor();
    const qint64 maximum = qint64(from.recordCount());
    if (progress)
        progress(0, maximum);
    // Only the fields both tables have are copied.
    const int fields = std::min(from.fieldCount(), to.fieldCount());
    qint64 done = 0;
    to.beginBulk();
    try {
        bool more = from.first() && !from.eof();
        while (more) {
            bool failed = false;
            try {
                to.append();
                for (int f = 0; f < fields; ++f) {
                    try {
                        CopyField(from, to, f);
                    } catch (const EngineError &) {
                        failed = true;
                    }
                }
                // Field 0 always gets the new number, whatever the source held.
                to.setDecimal(0, engine::Decimal::fromInteger(number));
                to.post();
                ++number;
            } catch (const EngineError &) {
                CancelPending(to);
                failed = true;
            }
            // A record counts as one failure however many of its fields failed.
            if (failed)
                ++failures;
            ++done;
            if (progress)
                progress(done, maximum);
            try {
                from.next();
                more = !from.eof();
            } catch (const EngineError &) {
                // The rest of the source cannot be reached: count it as lost.
                failures += int(std::max<qint64>(1, maximum - done));
                more = false;
            }
        }
    } catch (const EngineError &) {
        ++failures;
    }
    try {
        to.endBulk();
    } catch (const EngineError &) {
        ++failures;
    }
    target.Close();
    return number;
}

// ---------------------------------------------------------------- field classes

FieldSet &StringFields()
{
    // The field classes are process-wide and describe the table most recently passed to
    // ClassifyFields.
    static FieldSet set;
    return set;
}

FieldSet &MemoFields()
{
    static FieldSet set;
    return set;
}

FieldSet &BlobFields()
{
    static FieldSet set;
    return set;
}

void ClassifyFields(const TTable &table)
{
    // The classes are cleared first, so a closed table leaves all three empty. System fields are
    // skipped, and fields at index 256 and above are not recorded.
    StringFields().reset();
    MemoFields().reset();
    BlobFields().reset();
    if (!table.Active())
        return;
    const auto &fields = table.Cursor().fields();
    for (size_t f = SystemFieldCount; f < fields.size() && f < 256; ++f) {
        switch (fields[f].type) {
        case 'C':
            StringFields().set(f);
            break;
        case 'M':
            MemoFields().set(f);
            break;
        case 'B':
            BlobFields().set(f);
            break;
        default:
            break;
        }
    }
}

void SetNumericDecimals(TTable &table)
{
    // Holds one entry per field, in field order: the decimals of 'N' and 'F' fields, and -1 for
    // every other type. The list is empty for a closed table.
    table.Decimals.clear();
    if (!table.Active())
        return;
    for (const engine::FieldDescriptor &f : table.Cursor().fields())
        table.Decimals.push_back(f.type == 'N' || f.type == 'F' ? f.decimals : -1);
}

} // namespace qb::store
