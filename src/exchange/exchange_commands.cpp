/*
 * Runs the export and import commands. RunExport and RunImport both go through RunExchange, which
 * asks for the source or target and then takes one of three paths: a DBF name from RunSelectFile;
 * the text options followed by a text file; or, for imports only, another program's collection.
 * Every dialog and file choice goes through the hooks in TExchangeEnv when they are set, and
 * through the real Qt dialogs otherwise. A cancel or an empty choice at any step ends the command
 * with nothing copied.
 */
#include "exchange_commands.h"

#include "collection_import.h"
#include "field_layout.h"
#include "mapping_dlg.h"
#include "filter_list.h"
#include "settings.h"
#include "sort_order.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace qb::exchange {

namespace {

const char *const kExportFileTitle = "Enter/Select Export File Name";
const char *const kImportFileTitle = "Enter/Select Import File Name";
const char *const kCollectionFileTitle = "Select the Collection to Import";

// The RunDialog hook, when set, replaces exec() so tests can answer a dialog without a modal loop;
// its return value counts as the dialog result.
int Exec(TExchangeEnv &env, QDialog &dlg)
{
    return env.RunDialog ? env.RunDialog(dlg) : dlg.exec();
}

// When the hook is set, its answer is used as is. Otherwise an open or save dialog starts in the
// settings directory, and an empty path (cancelled) becomes nullopt.
std::optional<QString> ChooseTextFile(TExchangeEnv &env, const QString &title, bool save)
{
    if (env.ChooseTextFile)
        return env.ChooseTextFile(title, save);
    const QString filter = QStringLiteral("Text files (*.TXT *.txt)");
    const QString dir = store::Settings().SettingsDir;
    const QString path = save ? QFileDialog::getSaveFileName(env.Window, title, dir, filter)
                              : QFileDialog::getOpenFileName(env.Window, title, dir, filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> ChooseCollectionFile(TExchangeEnv &env)
{
    if (env.ChooseCollectionFile)
        return env.ChooseCollectionFile();
    // The first filter entry joins every extension, so any supported collection shows without
    // switching filters; "All files" still allows other names.
    const QString filter = QStringLiteral(
        "Collections (*.gcs *.tc *.xml *.csv *.tsv *.txt);;GCstar (*.gcs);;Tellico (*.tc *.xml);;"
        "Data Crow XML export (*.xml);;Spreadsheet CSV (*.csv *.tsv *.txt);;All files (*)");
    const QString path = QFileDialog::getOpenFileName(env.Window, QString::fromLatin1(kCollectionFileTitle),
                                                      QDir::homePath(), filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

// The main window is disabled while the copy runs and enabled and activated
// again afterwards, however the copy ends.
class TWindowDisabled {
public:
    // was_ records whether the window was enabled beforehand, so a window that was already
    // disabled stays disabled afterwards.
    explicit TWindowDisabled(QWidget *w) : w_(w), was_(w && w->isEnabled())
    {
        if (w_)
            w_->setEnabled(false);
    }
    ~TWindowDisabled()
    {
        if (w_ && was_) {
            w_->setEnabled(true);
            w_->activateWindow();
        }
    }

private:
    // A QPointer becomes null if the window is destroyed during the copy, and the destructor then
    // does nothing.
    QPointer<QWidget> w_;
    bool was_;
};

// Picture fields are those of type 'B'. For field types C, B and N, count is 3 and pictures is
// {1}. With an inactive table, count stays 0 and no fields are offered.
QVector<TFieldEntry> FieldsOf(store::TTable &table)
{
    QVector<int> pictures;
    int count = 0;
    if (table.Active()) {
        const auto &fields = table.Cursor().fields();
        count = int(fields.size());
        for (int f = 0; f < count; ++f)
            if (fields[size_t(f)].type == 'B')
                pictures.append(f);
    }
    return ExchangeableFields(store::FieldLabels(), count, pictures);
}

std::optional<TExchangeFormat> RunOptions(TExchangeEnv &env, bool isExport, store::TTable &table)
{
    TExpImpDlg dlg(isExport, FieldsOf(table), env.Help, env.Window);
    if (Exec(env, dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.Format();
}

std::optional<QString> RunSelectFile(TExchangeEnv &env, const QString &title, int topic)
{
    TSelectFileDlg dlg(title, EnsureExpImpDir(), env.Help, topic, env.Window);
    if (Exec(env, dlg) != QDialog::Accepted)
        return std::nullopt;
    // A name made only of spaces counts as no name.
    const QString name = dlg.FileName->text().trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

// Exports read the record table in the current sort order and under the filter list's current
// state.
TExportView ViewOf(store::TTableSet &tables)
{
    TExportView view;
    view.RecordTable = &tables.RecordTable;
    view.Order = &store::SortOrder();
    view.State = store::TFilterState(store::FilterList().FilterState);
    return view;
}

// Runs one copy with the main window disabled and the progress window shown.
template <typename Copy>
void RunWithProgress(TExchangeEnv &env, Copy copy)
{
    // Destruction runs in reverse order, so the progress window finishes (hidden, cursor restored)
    // before the main window is enabled and activated again.
    TWindowDisabled disabled(env.Window);
    TExchangeProgressDlg progress(env.Window);
    if (env.OnProgress)
        env.OnProgress(progress);
    copy(&progress);
}

// Another program's collection: the file, the mapping, the import.
void RunCollectionImport(TExchangeEnv &env, store::TTableSet &tables)
{
    const auto path = ChooseCollectionFile(env);
    if (!path)
        return;
    TSourceKind kind = TSourceKind::None;
    QVector<TSourceField> fields;
    QString error;
    {
        // The wait cursor covers only the probe and is restored before any message box appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool read = ProbeCollection(*path, kind, fields, &error);
        QApplication::restoreOverrideCursor();
        if (!read) {
            env.Messages->Error(error);
            return;
        }
    }
    if (fields.isEmpty()) {
        env.Messages->Warning(QStringLiteral("The collection holds nothing to import."));
        return;
    }
    // The targets are the record table's own fields. ProposeMapping seeds the mapping window,
    // which may change it.
    const QVector<TTargetField> targets =
        TargetFields(tables.RecordTable.Cursor().fields(), store::FieldLabels());
    TFieldMapping mapping = ProposeMapping(kind, fields, targets);
    {
        TImportMappingDlg dlg(kind, QFileInfo(*path).fileName(), fields, targets, mapping, env.Help, env.Window);
        if (Exec(env, dlg) != QDialog::Accepted)
            return;
        mapping = dlg.Mapping();
    }
    // The mapping is stored only after OK, so cancelling leaves the mapping remembered earlier
    // untouched.
    RememberMapping(kind, mapping, targets);
    RunWithProgress(env, [&](TExchangeProgressDlg *progress) {
        ImportCollection(tables.RecordTable, *path, kind, mapping, env.Formats, progress, *env.Messages);
    });
}

// The whole export or import: source or target, file, options, then the copy
// (CopyDbf(tables, name, progress) or CopyText(tables, path, format, progress)).
template <typename CopyDbf, typename CopyText>
void RunExchange(TExchangeEnv &env, bool exporting, CopyDbf copyDbf, CopyText copyText)
{
    // Messages is dereferenced by every copy, so the command does nothing without it, without
    // tables, or while the record table is inactive.
    store::TTableSet *tables = env.Tables ? env.Tables() : nullptr;
    if (!tables || !tables->RecordTable.Active() || !env.Messages)
        return;
    bool dbf = false, collection = false;
    {
        TImportSourceDlg source(exporting, env.Help, env.Window);
        if (Exec(env, source) != QDialog::Accepted)
            return;
        dbf = source.DbfChosen();
        collection = source.CollectionChosen();
    }
    // The collection button exists only on the import source window, so this branch is never taken
    // while exporting.
    if (collection) {
        RunCollectionImport(env, *tables);
        return;
    }
    const QString title = QString::fromLatin1(exporting ? kExportFileTitle : kImportFileTitle);
    if (dbf) {
        const auto name = RunSelectFile(env, title, exporting ? kExportHelpTopic : kImportHelpTopic);
        if (name)
            RunWithProgress(env, [&](TExchangeProgressDlg *progress) { copyDbf(*tables, *name, progress); });
        return;
    }
    const auto format = RunOptions(env, exporting, tables->RecordTable);
    // Options the format reports as unusable end the command before a file is asked for.
    if (!format || !format->Usable())
        return;
    const auto path = ChooseTextFile(env, title, exporting);
    if (path)
        RunWithProgress(env, [&](TExchangeProgressDlg *progress) { copyText(*tables, *path, *format, progress); });
}

} // namespace

// Both export copies read through ViewOf, so DBF and text exports follow the sort order and the
// filter.
void RunExport(TExchangeEnv &env)
{
    RunExchange(
        env, true,
        [&env](store::TTableSet &tables, const QString &name, TExchangeProgressDlg *progress) {
            ExportDbf(ViewOf(tables), name, progress, *env.Messages);
        },
        [&env](store::TTableSet &tables, const QString &path, const TExchangeFormat &format,
               TExchangeProgressDlg *progress) {
            ExportText(ViewOf(tables), path, format, env.Formats, progress, *env.Messages);
        });
}

// Both import copies write straight into the record table; no view is built.
void RunImport(TExchangeEnv &env)
{
    RunExchange(
        env, false,
        [&env](store::TTableSet &tables, const QString &name, TExchangeProgressDlg *progress) {
            ImportDbf(tables.RecordTable, name, progress, *env.Messages);
        },
        [&env](store::TTableSet &tables, const QString &path, const TExchangeFormat &format,
               TExchangeProgressDlg *progress) {
            ImportText(tables.RecordTable, path, format, env.Formats, progress, *env.Messages);
        });
}

} // namespace qb::exchange
