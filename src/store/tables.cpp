#include "tables.h"

#include "paths.h"
#include "settings.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <thread>

#include <unistd.h>

namespace qb::store {

using engine::Cursor;
using engine::EngineError;
using engine::ErrorCode;

const char *const ExclusiveUseMessage =
    "Function Failed!\rDatabase may be used by someone else - this function requires Exclusive Database Use.";

namespace {

constexpr int SilentRetries = 10;
// A failed open is retried after a short pause, so that the silent retries
// outlast a lock another program holds for a moment.
constexpr std::chrono::milliseconds RetryPause{20};
// How long NextEntryNumber and SetCatalogCounter wait for a catalog entry
// that another program is updating.
constexpr std::chrono::milliseconds LockWait{5000};
constexpr std::chrono::milliseconds LockPoll{5};

const QString kCatalogFile = QStringLiteral("master.dbf");
const QString kCopyFile = QStringLiteral("copy.dbf");

TTableSet *g_currentTables = nullptr;

std::string Std(const QString &s) { return s.toStdString(); }

EngineError NotPlain(const QString &name)
{
    return EngineError(ErrorCode::InvalidArgument, "Not a plain file name: " + Std(name));
}

bool TableExists(const QString &dir, const QString &fileName)
{
    return IsPlainFileName(fileName) && !dir.isEmpty() && engine::findTable(Std(JoinPath(dir, fileName)));
}

QString TemplatePath(const char *name) { return FindFileNoCase(Settings().ProgramDir, QString::fromLatin1(name)); }

// Puts the cursor in edit state on its current record, waiting a little while
// another cursor or program holds the record's lock.
void EditWaiting(Cursor &c)
{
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

void CancelPending(Cursor &c)
{
    try {
        if (c.state() != Cursor::State::Browse)
            c.cancel();
    } catch (const EngineError &) {
    }
}

bool SelectCatalogTag(Cursor &c)
{
    const std::string tag = CatalogTags[0].Name;
    if (QString::fromStdString(c.selectedTag()).compare(QString::fromStdString(tag), Qt::CaseInsensitive) != 0)
        c.selectTag(tag);
    return true;
}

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
    const bool wasOpen = table.Active();
    QString tag = table.IndexName;
    if (wasOpen)
        tag = QString::fromStdString(table.Cursor().selectedTag());
    table.Close();
    table.IndexName.clear();
    table.Exclusive = true;
    bool result = false;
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
    table.Exclusive = false;
    table.IndexName = tag;
    if (wasOpen)
        OpenWithRetries(table, messages);
    return result;
}

} // namespace

// ---------------------------------------------------------------- TTable

QString TTable::Path() const { return FindFileNoCase(DatabaseName, TableName); }

void TTable::Open()
{
    Close();
    if (!IsPlainFileName(TableName))
        throw NotPlain(TableName);
    auto c = Cursor::open(Std(Path()), Exclusive ? engine::OpenMode::Exclusive : engine::OpenMode::Shared);
    if (BeforePost)
        c->setBeforePost(BeforePost);
    if (AfterInsert)
        c->setAfterInsert(AfterInsert);
    if (!IndexName.isEmpty())
        c->selectTag(Std(IndexName));
    cursor_ = std::move(c);
}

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

void TTable::UpdateIndexDefs() { IndexDefs = Cursor().tags(); }

// ---------------------------------------------------------------- hooks and the set

void TViewHooks::OnRecordTableOpened(TTable &, bool) {}
Cursor::BeforePost TViewHooks::RecordBeforePost() { return {}; }
void TViewHooks::OnAllTablesOpened() {}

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
    static TViewHooks defaultHooks;
    auto set = std::make_unique<TTableSet>();
    set->Messages = &messages;
    set->Hooks = hooks ? hooks : &defaultHooks;
    set->RecordTable.BeforePost = set->Hooks->RecordBeforePost();
    TTableSet *s = set.get();
    set->RecordTable.AfterInsert = [s](Cursor &c) { NextEntryNumber(s->Catalog, c, s->RecordTable.TableName); };
    g_currentTables = s;
    return set;
}

TTableSet *CurrentTables() { return g_currentTables; }

// ---------------------------------------------------------------- opening

bool RunWithRetries(const std::function<void()> &attempt, const QString &fileName, bool exclusive,
                    TMessages &messages)
{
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

bool OpenWithRetries(TTable &table, TMessages &messages)
{
    return RunWithRetries([&table] { table.Open(); }, table.TableName, table.Exclusive, messages);
}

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

void CreateCatalog()
{
    engine::copyTable(Std(TemplatePath(CatalogTemplateName)),
                      Std(FindFileNoCase(Settings().DatabaseDir, kCatalogFile)));
}

bool OpenAllTables(TTableSet &tables)
{
    TMessages &messages = *tables.Messages;
    TViewHooks &hooks = *tables.Hooks;
    const TSettings &s = Settings();

    // The catalog, always on its file-name tag.
    TTable &catalog = tables.Catalog;
    catalog.Close();
    catalog.IndexName = QString::fromLatin1(CatalogTags[0].Name);
    bool ok = false;
    try {
        if (TableExists(s.DatabaseDir, kCatalogFile)) {
            ok = OpenIfPresent(catalog, kCatalogFile, false, messages);
        } else {
            CreateCatalog();
            catalog.DatabaseName = s.DatabaseDir;
            catalog.TableName = kCatalogFile;
            catalog.Exclusive = false;
            ok = OpenWithRetries(catalog, messages);
        }
        if (ok)
            catalog.UpdateIndexDefs();
    } catch (const EngineError &) {
        ok = false;
    }
    if (!ok) {
        catalog.Close();
        messages.Error(QStringLiteral("Could not Open the Master.dbf file!"));
        return false;
    }

    // The copy buffer: its first record always exists.
    TTable &copy = tables.CopyBuffer;
    copy.Close();
    copy.IndexName.clear();
    try {
        if (TableExists(s.DatabaseDir, kCopyFile)) {
            ok = OpenIfPresent(copy, kCopyFile, false, messages);
        } else {
            CreateFromTemplate(kCopyFile, false);
            copy.DatabaseName = s.DatabaseDir;
            copy.TableName = kCopyFile;
            copy.Exclusive = false;
            ok = OpenWithRetries(copy, messages);
        }
        if (ok && copy.Cursor().recordCount() == 0) {
            copy.Cursor().append();
            copy.Cursor().post();
        }
    } catch (const EngineError &) {
        if (copy.Active())
            CancelPending(copy.Cursor());
        ok = false;
    }
    if (!ok) {
        copy.Close();
        messages.Error(QStringLiteral("Could not Open the Copy/Paste file!"));
        return false;
    }

    // The record table. One that exists but will not open is left alone (it
    // holds the user's records); only a missing one is made anew.
    TTable &records = tables.RecordTable;
    records.Close();
    records.IndexName.clear();
    const QString name = s.CurrentTableName;
    if (TableExists(s.DatabaseDir, name)) {
        records.DatabaseName = s.DatabaseDir;
        records.TableName = name;
        records.Exclusive = false;
        // A lost index is put back before the open is tried again.
        ok = RunWithRetries(
            [&records] {
                try {
                    records.Open();
                } catch (const EngineError &e) {
                    if (e.code() != ErrorCode::NotFound || !RestoreMissingIndex(records.Path()))
                        throw;
                    records.Open();
                }
            },
            name, false, messages);
        if (ok) {
            try {
                records.UpdateIndexDefs();
                ClassifyFields(records);
            } catch (const EngineError &) {
                ok = false;
            }
        }
        if (!ok) {
            records.Close();
            messages.Error("Could not Open the database!\r" + JoinPath(s.DatabaseDir, name));
            return false;
        }
        hooks.OnRecordTableOpened(records, false);
    } else {
        messages.Warning(QStringLiteral("Could not Open the database! A new database will be created."));
        try {
            CreateFromTemplate(name, true);
            records.DatabaseName = s.DatabaseDir;
            records.TableName = name;
            records.Exclusive = false;
            records.IndexName.clear();
            records.Open();
            records.UpdateIndexDefs();
            ClassifyFields(records);
        } catch (const EngineError &) {
            records.Close();
            messages.Error(QStringLiteral("Could not Open the new database!"));
            return false;
        }
        hooks.OnRecordTableOpened(records, true);
    }
    if (records.Active())
        SetNumericDecimals(records);

    RegisterInCatalog(catalog, name);
    hooks.OnAllTablesOpened();
    return true;
}

void CloseAllTables(TTableSet &tables)
{
    tables.CopyBuffer.Close();
    tables.RecordTable.Close();
    tables.Catalog.Close();
}

// ---------------------------------------------------------------- catalog

bool RegisterInCatalog(TTable &catalog, const QString &fileName)
{
    if (!catalog.Active())
        return false;
    Cursor &c = catalog.Cursor();
    try {
        SelectCatalogTag(c);
        const std::string name = Std(fileName);
        if (c.findKey(name, Cursor::FindMode::Exact))
            return true;
        c.append();
        c.setText(CatalogFileNameField, name);
        c.setText(CatalogNameField, name, true);
        c.setDecimal(CatalogLastEntryField, engine::Decimal::fromInteger(1));
        c.post();
        return true;
    } catch (const EngineError &) {
        CancelPending(c);
        return false;
    }
}

bool SetCatalogCounter(TTable &catalog, qint64 count, const QString &fileName)
{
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

qint64 NextEntryNumber(TTable &catalog, Cursor &table, const QString &fileName)
{
    if (!catalog.Active())
        return 0;
    Cursor &c = catalog.Cursor();
    qint64 number = 0;
    try {
        const bool onEntry = c.hasRecord() && c.state() == Cursor::State::Browse
                             && QString::fromStdString(c.getText(CatalogFileNameField)) == fileName;
        if (!onEntry && !RegisterInCatalog(catalog, fileName))
            return 0;
        // The lock is taken before the counter is read; edit() re-reads the
        // record under it, and post() writes before releasing it.
        EditWaiting(c);
        number = c.getDecimal(CatalogLastEntryField).truncated() + 1;
        c.setDecimal(CatalogLastEntryField, engine::Decimal::fromInteger(number));
        c.post();
    } catch (const EngineError &) {
        CancelPending(c);
        return 0;
    }
    try {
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

bool RestoreMissingIndex(const QString &tablePath)
{
    const auto table = engine::findTable(Std(tablePath));
    if (!table)
        return false;
    const QString index = QString::fromStdString(engine::indexPathOf(*table));
    if (QFileInfo::exists(index))
        return false;
    const QString source = TemplatePath(TemplateIndexName);
    if (!QFileInfo::exists(source))
        return false;
    // Copied under a name of this process, then linked in only while no
    // index exists, so two programs restoring at once end up sharing one file.
    const QString temp = index + QStringLiteral(".restore") + QString::number(::getpid());
    QFile::remove(temp);
    if (!QFile::copy(source, temp))
        return false;
    QFile(temp).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const bool linked = ::link(QFile::encodeName(temp).constData(), QFile::encodeName(index).constData()) == 0;
    QFile::remove(temp);
    return linked;
}

bool EnsureOpen(TTable &table)
{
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
    return WithExclusiveUse(table, messages, [](Cursor &c) { c.regenerateIndexes(); });
}

bool PackTable(TTable &table, bool /*regenerateIndexes*/, TMessages &messages)
{
    return WithExclusiveUse(table, messages, [](Cursor &c) { c.pack(); });
}

bool EmptyTable(TTable &table, TMessages &messages)
{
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
    table.IndexName = tag;
    if (wasOpen)
        OpenWithRetries(table, messages);
    return ok;
}

// ---------------------------------------------------------------- renumbering copy

qint64 CopyRecordsRenumbered(TTable &source, TTable &target, int &failures, const TProgressFn &progress)
{
    failures = 0;
    qint64 number = 1;
    Cursor &from = source.Cursor();
    Cursor &to = target.Cursor();
    const qint64 maximum = qint64(from.recordCount());
    if (progress)
        progress(0, maximum);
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
                to.setDecimal(0, engine::Decimal::fromInteger(number));
                to.post();
                ++number;
            } catch (const EngineError &) {
                CancelPending(to);
                failed = true;
            }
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
    table.Decimals.clear();
    if (!table.Active())
        return;
    for (const engine::FieldDescriptor &f : table.Cursor().fields())
        table.Decimals.push_back(f.type == 'N' || f.type == 'F' ? f.decimals : -1);
}

} // namespace qb::store
