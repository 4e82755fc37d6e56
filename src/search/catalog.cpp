/*
 * Works the catalog table of databases for the load dialog: it reopens the shared catalog table
 * object in the public or private directory, keeps a list of names and file names read in the
 * first catalog tag's order, and creates, edits and deletes entries. Every action on a selected
 * line first moves the engine cursor to that line's entry by exact key lookup on its file name,
 * then reads or writes the record under the cursor. DatabaseDir in the settings follows the
 * directory shown and is restored by Cancel. Engine errors are either reported through the
 * messages object or swallowed so that the action simply fails.
 */
#include "catalog.h"

#include "field_layout.h"
#include "maintenance.h"
#include "paths.h"
#include "settings.h"
#include "sort_order.h"

#include <QFile>

namespace qb::search {

using engine::Cursor;
using engine::EngineError;
using engine::ErrorCode;
using store::Settings;

namespace {

const QString kCatalogFile = QStringLiteral("master.dbf");

std::string Std(const QString &s) { return s.toStdString(); }

bool TableFileExists(const QString &dir, const QString &fileName)
{
    // An empty directory or a name that is not a plain table file name counts as missing before
    // the engine is asked.
    return !dir.isEmpty() && store::IsPlainTableFileName(fileName)
           && engine::findTable(Std(store::JoinPath(dir, fileName))).has_value();
}

bool SelectCatalogTag(Cursor &c)
{
    // The tag is selected only when another one is active; the result is always true.
    const QString tag = QLatin1String(store::CatalogTags[0].Name);
    if (QString::fromStdString(c.selectedTag()).compare(tag, Qt::CaseInsensitive) != 0)
        c.selectTag(Std(tag));
    return true;
}

void CancelPending(Cursor &c)
{
    // Leaves a half-done edit or append so the cursor is back in browse mode; an error while
    // cancelling is dropped so the caller reports the first one.
    try {
        if (c.state() != Cursor::State::Browse)
            c.cancel();
    } catch (const EngineError &) {
    }
}

QString NotPlainMessage(const QString &fileName)
{
    return QStringLiteral("Not a valid database file name: ") + fileName;
}

} // namespace

QString FirstFreeTableName(store::TTable &catalog)
{
    if (!catalog.Active())
        return QString();
    try {
        Cursor &c = catalog.Cursor();
        SelectCatalogTag(c);
        // Names are tried in order by exact key: with data_1.dbf and data_3.dbf in the catalog the
        // result is data_2.dbf. An engine error also gives empty text.
        for (int n = 1; n <= kMaxCatalogTables; ++n) {
            const QString name = QStringLiteral("data_%1.dbf").arg(n);
            if (!c.findKey(Std(name), Cursor::FindMode::Exact))
                return name;
        }
    } catch (const EngineError &) {
    }
    return QString();
}

TCatalogBrowser::TCatalogBrowser(store::TTable &catalog, store::TMessages &messages)
    : catalog_(catalog), messages_(messages)
{
}

void TCatalogBrowser::Open()
{
    const store::TSettings &s = Settings();
    originalDir_ = s.DatabaseDir;
    privateDir_ = s.SettingsDir;
    public_ = store::IsPublicDir(originalDir_);
    bool wantPublic;
    // Supervisor: public, fixed. PublicAccess 3: private, fixed. Anyone else starts on the type of
    // the directory in force and may switch.
    if (s.IsSupervisor) {
        wantPublic = true;
        typeChangeable_ = false;
    } else if (s.PublicAccess == 3) {
        wantPublic = false;
        typeChangeable_ = false;
    } else {
        wantPublic = public_;
        typeChangeable_ = true;
    }
    if (!ChooseType(wantPublic))
        Refill();   // the catalog of the directory in force
}

bool TCatalogBrowser::OpenCatalogIn(const QString &dir)
{
    // Closed first, so when the file is missing or will not open the catalog stays closed and
    // Active() is false.
    catalog_.Close();
    catalog_.IndexName = QLatin1String(store::CatalogTags[0].Name);
    catalog_.Exclusive = false;
    if (!TableFileExists(dir, kCatalogFile))
        return false;
    catalog_.DatabaseName = dir;
    catalog_.TableName = kCatalogFile;
    return store::OpenWithRetries(catalog_, messages_);
}

bool TCatalogBrowser::ChooseType(bool isPublic)
{
    const store::TSettings &s = Settings();
    const QString dir = isPublic ? s.SharedDataDir : privateDir_;
    // DatabaseDir is still the old directory here, so the fallback reopens the catalog the dialog
    // showed before.
    if (dir.isEmpty() || !OpenCatalogIn(dir)) {
        messages_.Error(QStringLiteral("Error openning master.dbf file!"));
        // The type shown before stays, with its catalog.
        OpenCatalogIn(Settings().DatabaseDir);
        return false;
    }
    // Settings and the type change only after the new catalog opened.
    Settings().DatabaseDir = dir;
    public_ = isPublic;
    Refill();
    return true;
}

bool TCatalogBrowser::Refill()
{
    names_.clear();
    fileNames_.clear();
    selected_ = -1;
    if (!catalog_.Active())
        return false;
    try {
        Cursor &c = catalog_.Cursor();
        SelectCatalogTag(c);
        // An engine error partway leaves the lines read so far; the first line is selected
        // whenever any were read.
        for (bool on = c.first() && !c.eof(); on; on = c.next() && !c.eof()) {
            names_.append(QString::fromStdString(c.getText(store::CatalogNameField)));
            fileNames_.append(QString::fromStdString(c.getText(store::CatalogFileNameField)));
        }
    } catch (const EngineError &) {
    }
    if (!names_.isEmpty())
        selected_ = 0;
    return true;
}

// A private catalog can always take new entries; a public one only under the supervisor.
bool TCatalogBrowser::CanCreate() const { return !public_ || Settings().IsSupervisor; }

bool TCatalogBrowser::CanEdit() const { return CanCreate() && !names_.isEmpty(); }

void TCatalogBrowser::Select(int row) { selected_ = row >= 0 && row < names_.size() ? row : -1; }

bool TCatalogBrowser::FindEntry(const QString &fileName)
{
    if (!catalog_.Active())
        return false;
    try {
        Cursor &c = catalog_.Cursor();
        SelectCatalogTag(c);
        // Leaves the cursor on the found entry; the callers read or change the record at that
        // position.
        return c.findKey(Std(fileName), Cursor::FindMode::Exact);
    } catch (const EngineError &) {
        return false;
    }
}

std::optional<TCatalogEntry> TCatalogBrowser::SelectedEntry()
{
    if (selected_ < 0 || !FindEntry(fileNames_[selected_]))
        return std::nullopt;
    const Cursor &c = catalog_.Cursor();
    // Values come from the record found, not from the cached lists.
    return TCatalogEntry{QString::fromStdString(c.getText(store::CatalogFileNameField)),
                         QString::fromStdString(c.getText(store::CatalogNameField)),
                         QString::fromStdString(c.getText(store::CatalogDescriptionField))};
}

bool TCatalogBrowser::EditSelected(const QString &name, const QString &description)
{
    if (!CanEdit() || selected_ < 0 || !FindEntry(fileNames_[selected_]))
        return false;
    Cursor &c = catalog_.Cursor();
    try {
        c.edit();
        c.setText(store::CatalogNameField, Std(name), true);
        c.setText(store::CatalogDescriptionField, Std(description), true);
        c.post();
        // The line shows the name as read back from the posted record rather than the text passed
        // in.
        names_[selected_] = QString::fromStdString(c.getText(store::CatalogNameField));
        return true;
    } catch (const EngineError &e) {
        CancelPending(c);
        messages_.Error(QString::fromStdString(e.what()));
        return false;
    }
}

bool TCatalogBrowser::CreateDatabase(const QString &name, const QString &description)
{
    if (!CanCreate() || !catalog_.Active())
        return false;
    const QString fileName = FirstFreeTableName(catalog_);
    if (fileName.isEmpty()) {
        messages_.Information(QStringLiteral("Cannot Create a new Table! You have reached the limit of 999 per user."));
        return false;
    }
    Cursor &c = catalog_.Cursor();
    try {
        c.append();
        c.setText(store::CatalogFileNameField, Std(fileName));
        c.setText(store::CatalogNameField, Std(name), true);
        c.setText(store::CatalogDescriptionField, Std(description), true);
        // The new entry's counter starts at 1.
        c.setDecimal(store::CatalogLastEntryField, engine::Decimal::fromInteger(1));
        c.post();
        names_.append(QString::fromStdString(c.getText(store::CatalogNameField)));
    } catch (const EngineError &e) {
        CancelPending(c);
        messages_.Error(QString::fromStdString(e.what()));
        return false;
    }
    // fileNames_ is appended only after the post succeeded, so both lists keep the same length.
    fileNames_.append(fileName);
    selected_ = int(names_.size()) - 1;
    const QString dir = Settings().DatabaseDir;
    // A failed template creation is dropped; Load tries again when this entry is loaded.
    if (!TableFileExists(dir, fileName)) {
        // A failure here is made good when the database is loaded.
        try {
            store::CreateFromTemplate(fileName, true, dir);
        } catch (const EngineError &) {
        }
    }
    return true;
}

bool TCatalogBrowser::DeleteSelected()
{
    if (!CanDelete() || selected_ < 0)
        return false;
    const QString fileName = fileNames_[selected_];
    const QString dir = Settings().DatabaseDir;
    if (!store::IsPlainTableFileName(fileName)) {
        messages_.Error(NotPlainMessage(fileName));
        return false;
    }
    // In use by this or another program: it will not open exclusively.
    if (TableFileExists(dir, fileName)) {
        try {
            Cursor::open(Std(store::JoinPath(dir, fileName)), engine::OpenMode::Exclusive)->close();
        } catch (const EngineError &e) {
            if (e.code() == ErrorCode::TableInUse) {
                messages_.Information(QStringLiteral("Table in use - cannot be deleted at this time!"));
                Select(0);
                return false;
            }
        }
    }
    // With no ConfirmDelete set the delete is refused; with no SecurityCheck set it goes on.
    if (!ConfirmDelete || !ConfirmDelete())
        return false;
    if (SecurityCheck && !SecurityCheck())
        return false;
    // The cursor must stand on the entry before deleteRecord removes the record under it.
    if (!FindEntry(fileName)) {
        messages_.Error(QStringLiteral("Table Could Not Be Deleted!"));
        return false;
    }
    try {
        catalog_.Cursor().deleteRecord();
    } catch (const EngineError &) {
        messages_.Error(QStringLiteral("Table Could Not Be Deleted!"));
        return false;
    }
    // Files go from the directory and from its backup directory, each only when present; an error
    // on one does not stop the other.
    for (const QString &where : {dir, store::BackupDirOf(dir)}) {
        if (!TableFileExists(where, fileName))
            continue;
        try {
            engine::deleteTable(Std(store::JoinPath(where, fileName)));
        } catch (const EngineError &) {
        }
    }
    // Its sort order file would otherwise greet the next database of that name.
    QFile::remove(store::SortOrderPath(dir, fileName));
    // The deleted record is packed out of the catalog before the lines are removed, and the first
    // line is selected again.
    store::PackTable(catalog_, true, messages_);
    names_.removeAt(selected_);
    fileNames_.removeAt(selected_);
    messages_.Information(QStringLiteral("Table Deleted."));
    selected_ = names_.isEmpty() ? -1 : 0;
    return true;
}

std::optional<QString> TCatalogBrowser::Load()
{
    if (selected_ < 0)
        return std::nullopt;
    const QString fileName = fileNames_[selected_];
    // The lookup comes before the name check, so a line whose entry is gone gives nothing without
    // a message.
    if (!FindEntry(fileName))
        return std::nullopt;
    if (!store::IsPlainTableFileName(fileName)) {
        messages_.Error(NotPlainMessage(fileName));
        return std::nullopt;
    }
    const QString dir = Settings().DatabaseDir;
    if (!TableFileExists(dir, fileName)) {
        // A catalog entry whose files were lost opens empty.
        try {
            store::CreateFromTemplate(fileName, true, dir);
        } catch (const EngineError &) {
        }
    }
    return fileName;
}

void TCatalogBrowser::Cancel()
{
    Settings().DatabaseDir = originalDir_;
    // Reopened only when the catalog is closed or stands in another directory.
    if (catalog_.DatabaseName != originalDir_ || !catalog_.Active())
        OpenCatalogIn(originalDir_);
}

void TCatalogBrowser::Closing()
{
    // Only when the catalog is the one in DatabaseDir does the cursor go back to the open table's
    // entry.
    if (catalog_.DatabaseName == Settings().DatabaseDir)
        FindEntry(Settings().CurrentTableName);
}

} // namespace qb::search
