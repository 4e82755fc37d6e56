// The catalog of databases as the "Load Database" dialog works on it: the
// private or the public data directory's master.dbf listed in file-name
// order, new databases with the first free "data_n.dbf", editing a
// database's name and description, deleting a database (in-use test, typed
// confirmation, security check), and the choice handed back to the main
// window. TCatalogBrowser holds the dialog's state; the dialog only shows it.
//
// The catalog table is the main window's (open, tag "IDX0"); while the
// dialog is open it is reopened in the directory shown, and DatabaseDir
// follows the directory shown. Cancel puts both back.
//
// File names read from master.dbf are used only when they are plain table
// file names (store::IsPlainTableFileName): nothing is created, opened or
// deleted outside the directory.
//
// Logic only (the store and QtCore).
#pragma once

#include "messages.h"
#include "tables.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qb::search {

// The help topic of the catalog dialogs.
constexpr int kCatalogHelpTopic = 81;
// How many "data_n.dbf" names a directory's catalog may hold.
constexpr int kMaxCatalogTables = 999;

// The first of data_1.dbf .. data_999.dbf that the open catalog (tag "IDX0")
// does not hold; empty when all are taken or the catalog is closed.
QString FirstFreeTableName(store::TTable &catalog);

// One catalog entry.
struct TCatalogEntry {
    QString FileName;
    QString Name;
    QString Description;
};

class TCatalogBrowser {
public:
    // `catalog` is the open catalog of the running program.
    TCatalogBrowser(store::TTable &catalog, store::TMessages &messages);

    // The typed confirmation of a delete (caption "Confirm") and the
    // security check. Defaults: refused, passed.
    std::function<bool()> ConfirmDelete;
    std::function<bool()> SecurityCheck;

    // The opening rules: the supervisor sees "Public" and cannot switch; a
    // user sees the type of the directory in force, and only "Private" when
    // public access is none. Then the type is chosen (ChooseType).
    void Open();
    // Shows the public (SharedDataDir) or private (the settings directory)
    // catalog: DatabaseDir follows, master.dbf is opened there and the list
    // refilled, the first line selected. When master.dbf will not open:
    // "Error openning master.dbf file!" and the type shown before stays (its
    // directory and catalog too). False then.
    bool ChooseType(bool isPublic);

    bool IsPublic() const { return public_; }
    bool TypeChangeable() const { return typeChangeable_; }
    // The buttons "&New", "&Edit" and "&Delete".
    bool CanCreate() const;
    bool CanEdit() const;
    bool CanDelete() const { return CanEdit(); }

    // The list box's lines (database names) and their file names.
    const QStringList &Names() const { return names_; }
    const QStringList &FileNames() const { return fileNames_; }
    int Selected() const { return selected_; }
    // Any line; outside the list selects nothing (-1).
    void Select(int row);

    // The selected line's catalog entry, looked up by its file name.
    std::optional<TCatalogEntry> SelectedEntry();
    // Replaces the selected entry's name and description (OK of the edit
    // dialog). False when the entry is gone or cannot be written.
    bool EditSelected(const QString &name, const QString &description);
    // Appends an entry with the first free file name, the counter 1 and the
    // name and description given, adds and selects its line, and makes the
    // database's files when none exist. False (nothing made) when the
    // catalog is full ("Cannot Create a new Table! You have reached the
    // limit of 999 per user.") or cannot be written.
    bool CreateDatabase(const QString &name, const QString &description);
    // The delete command on the selected line: in-use test, confirmation,
    // security check, then the entry and the database's files (here and in
    // the BACKUP subdirectory) go and the catalog is packed. True when deleted.
    bool DeleteSelected();
    // "&Load": the selected entry's file name, its files made when they were
    // lost, DatabaseDir left on the directory shown. Nothing when the list is
    // empty or the entry is gone.
    std::optional<QString> Load();
    // "&Cancel": DatabaseDir back to the directory in force at Open and the
    // catalog reopened there.
    void Cancel();
    // Any close: the catalog stands on the open database's entry again.
    void Closing();

    // The directory in force when the dialog opened.
    const QString &OriginalDir() const { return originalDir_; }

private:
    bool Refill();
    bool OpenCatalogIn(const QString &dir);
    bool FindEntry(const QString &fileName);

    store::TTable &catalog_;
    store::TMessages &messages_;
    QString originalDir_;
    QString privateDir_;
    bool public_ = false;
    bool typeChangeable_ = true;
    QStringList names_;
    QStringList fileNames_;
    int selected_ = -1;
};

} // namespace qb::search
