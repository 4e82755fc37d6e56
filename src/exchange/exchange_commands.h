// The export and import commands as the main window runs them: the
// source/target dialog, the options and the file choice, then the copy with
// its progress window while the main window is disabled. The program
// installs them as the window's Export and Import dialogs.
#pragma once

#include "exchange_dialogs.h"
#include "locale_formats.h"
#include "messages.h"
#include "tables.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace qb::exchange {

// What the commands work on and how they show their windows.
struct TExchangeEnv {
    QPointer<QWidget> Window;                      // the main window: parent, disabled meanwhile
    std::function<store::TTableSet *()> Tables;    // the open tables
    store::TMessages *Messages = nullptr;
    store::TLocaleFormats Formats;
    THelpFn Help;
    // Runs a dialog; exec() by default. Tests drive the dialog here.
    std::function<int(QDialog &)> RunDialog;
    // The text file choice: title, whether for saving; the chosen path or
    // nothing. A file dialog by default.
    std::function<std::optional<QString>(const QString &title, bool save)> ChooseTextFile;
    // The choice of another program's collection file; a file dialog by default.
    std::function<std::optional<QString>()> ChooseCollectionFile;
    // Called with the progress window as soon as it exists (tests, screenshots).
    std::function<void(TExchangeProgressDlg &)> OnProgress;
};

// The whole export: target, options or table name, the copy.
void RunExport(TExchangeEnv &env);
// The whole import, into the record table (the record page's table closed).
// The third source, another program's collection: the file, the "Import
// Fields" window (the mapping is remembered per kind of collection), then
// the import with its progress window.
void RunImport(TExchangeEnv &env);

} // namespace qb::exchange
