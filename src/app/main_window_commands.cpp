// The main window's commands: each settles the record first, runs its
// dialog and then brings the pages up to date for what the dialog changed.
#include "main_window.h"

#include "about_box.h"
#include "browser.h"
#include "busy_cursor.h"
#include "filter_dlg.h"
#include "filter_progress.h"
#include "filter_state.h"
#include "help_pages.h"
#include "help_window.h"
#include "list_page.h"
#include "list_page_logic.h"
#include "lookup.h"
#include "password_dlg.h"
#include "product.h"
#include "record_page.h"
#include "settings.h"
#include "sort_dlg.h"
#include "tables.h"

#include <QAction>

namespace qb::app {

void TForm3::SetDialogs(TWindowDialogs dialogs)
{
    dialogs_ = std::move(dialogs);
    UpdateCommandStates();
}

void TForm3::B_NewClick() { RecordPage->B_NewClick(); }

void TForm3::B_ExitClick() { close(); }

void TForm3::B_HelpClick() { ShowHelp(kHelpContentsTopic); }

void TForm3::B_AboutClick()
{
    TAboutBox about(this);
    about.exec();
}

void TForm3::SponsorBtnClick()
{
    if (OpenHomePage) {
        OpenHomePage();
        return;
    }
    comm::TBrowser browser(messages_);
    browser.Send(kHomePageAddress);
}

void TForm3::B_PasswordClick()
{
    if (!PrepareForDialog())
        return;
    users::ChangePassword(this, messages_);
    FocusSelectedRow();
}

void TForm3::B_TipsClick()
{
    if (!dialogs_.Tips || !PrepareForDialog())
        return;
    dialogs_.Tips();
    FocusSelectedRow();
}

void TForm3::B_SummaryClick()
{
    if (!databaseOpen_ || !dialogs_.Summary || !PrepareForDialog())
        return;
    dialogs_.Summary();
    FocusSelectedRow();
}

void TForm3::B_SearchClick()
{
    // Non-modal: a second Find brings the open dialog to the front (the
    // dialog's runner does that).
    if (!databaseOpen_ || !dialogs_.Find || !PrepareForDialog())
        return;
    dialogs_.Find();
}

void TForm3::B_OptionsClick()
{
    if (!dialogs_.Options || !PrepareForDialog())
        return;
    if (!dialogs_.Options()) {
        FocusSelectedRow();
        return;
    }
    // Display settings, colours, the order (letter tabs may have changed)
    // and the fonts as the dialog left them.
    ApplyDisplaySettings();
    if (dialogs_.ApplyColours)
        dialogs_.ApplyColours();
    ListPage->SetListFont(FontFromRecord(store::Settings().RecordButtonsFont));
    // The dialog may have renamed field captions.
    CaptionsChanged();
    if (databaseOpen_) {
        RecordPage->Logic().CloseTable();
        {
            TBusyCursor busy;
            store::SelectSortTag();
        }
        ShowViewState();
        Reopen();
    } else {
        FocusSelectedRow();
    }
}

void TForm3::B_PrintClick()
{
    if (!databaseOpen_ || !dialogs_.Print || !PrepareForDialog())
        return;
    switch (dialogs_.Print()) {
    case TPrintChoice::Cancel:
        break;
    case TPrintChoice::Report:
        if (dialogs_.PrintReport)
            dialogs_.PrintReport();
        break;
    case TPrintChoice::Labels:
        if (dialogs_.PrintLabels)
            dialogs_.PrintLabels();
        break;
    }
    FocusSelectedRow();
}

void TForm3::B_ExportClick()
{
    if (!databaseOpen_ || !dialogs_.Export || !PrepareForDialog())
        return;
    dialogs_.Export();
    // The export read the whole view: the letter's range is set again.
    if (listLogic_->LetterTabsActive())
        listLogic_->SelectLetter(listLogic_->CurrentLetter);
    FocusSelectedRow();
}

void TForm3::B_ImportClick()
{
    if (!databaseOpen_ || !dialogs_.Import || !PrepareForDialog())
        return;
    RecordPage->Logic().CloseTable();
    setEnabled(false);
    dialogs_.Import();
    setEnabled(true);
    Reopen();
    // After an import the copy buffer counts as empty: nothing to paste.
    RecordPage->Logic().CopyBufferFilled = false;
    RecordPage->UpdateRecordButtons();
}

void TForm3::B_MaintenanceClick()
{
    if (!databaseOpen_ || !dialogs_.Maintenance || !PrepareForDialog())
        return;
    RecordPage->Logic().CloseTable();
    const TMaintenanceResult result = dialogs_.Maintenance(tables_->RecordTable);
    {
        TBusyCursor busy;
        if (result.ListsEdited)
            RecordPage->ReloadLookups();
        if (result.DataChanged) {
            if (result.IndexesChanged) {
                // The rebuilt indexes hold entry order only.
                store::SortOrder().Reset();
                store::SaveSortOrder();
            }
            OpenDatabaseAgain();
        }
    }
    ShowViewState();
    Reopen();
}

void TForm3::B_LoadClick()
{
    if (!databaseOpen_ || !dialogs_.LoadDatabase || !PrepareForDialog())
        return;
    // The dialog leaves DatabaseDir on the directory of its choice.
    const QString openDir = tables_->RecordTable.DatabaseName;
    const std::optional<QString> chosen = dialogs_.LoadDatabase();
    const QString chosenDir = store::Settings().DatabaseDir;
    if (!chosen || chosen->isEmpty()
        || (chosen->compare(store::Settings().CurrentTableName, Qt::CaseInsensitive) == 0 && chosenDir == openDir)) {
        store::Settings().DatabaseDir = openDir;
        // The open database's name may have been edited in the catalog.
        UpdateCaption();
        FocusSelectedRow();
        return;
    }
    LoadDatabase(*chosen, chosenDir);
}

bool TForm3::LoadDatabase(const QString &tableName, const QString &dir)
{
    store::TSettings &settings = store::Settings();
    const QString previous = settings.CurrentTableName;
    const QString previousDir = tables_->RecordTable.Active() ? tables_->RecordTable.DatabaseName : settings.DatabaseDir;
    const QString newDir = dir.isEmpty() ? previousDir : dir;
    bool opened;
    {
        TBusyCursor busy;
        // What belongs to the old database is written before it closes, in
        // its own directory.
        settings.DatabaseDir = previousDir;
        store::SaveFilterFile();
        savers_.Run(SaveStage::Definitions);
        RecordPage->Logic().CloseTable();
        store::SaveSortOrder();
        store::SortOrder().Table = nullptr;
        settings.CurrentTableName = tableName;
        settings.DatabaseDir = newDir;
        opened = OpenDatabaseAgain();
        if (!opened && (previous.compare(tableName, Qt::CaseInsensitive) != 0 || previousDir != newDir)) {
            // The old database comes back rather than none.
            settings.CurrentTableName = previous;
            settings.DatabaseDir = previousDir;
            OpenDatabaseAgain();
        }
        if (databaseOpen_) {
            store::ChangeFilterState(store::FilterAllRecords);
            // The definitions of the database now open.
            for (const auto &load : databaseLoaders_)
                load();
        }
    }
    ShowViewState();
    if (databaseOpen_)
        Reopen();
    return opened;
}

bool TForm3::OpenDatabaseAgain()
{
    RecordPage->Logic().CloseTable();
    store::CloseAllTables(*tables_);
    databaseOpen_ = OpenTables();
    UpdateCaption();
    UpdateCommandStates();
    return databaseOpen_;
}

void TForm3::B_SortClick()
{
    if (!databaseOpen_ || !PrepareForDialog())
        return;
    store::TSortDlg dialog(store::SortOrder().Selection(), this);
    if (ExecDialog(dialog) == QDialog::Accepted)
        ApplySortOrder(dialog.Selection());
    else
        FocusSelectedRow();
}

void TForm3::B_FilterClick()
{
    if (!databaseOpen_ || !PrepareForDialog())
        return;
    std::vector<engine::FieldDescriptor> fields;
    try {
        fields = tables_->RecordTable.Cursor().fields();
    } catch (const std::exception &) {
        return; // no record table to filter
    }
    store::TFilterDlg dialog(store::FilterList(), fields, store::FieldLabels(), messages_, this);
    dialog.Locale = store::TLocaleFormats::FromLocale(QLocale::system());
    // "&Populate" offers the entries of the field's lookup list.
    dialog.LookupValues = [this](int fieldNo) -> std::optional<QStringList> {
        const QString list = RecordPage->GetListName(fieldNo - store::SystemFieldCount);
        QStringList entries;
        if (list.isEmpty() || !search::LoadListEntries(store::Settings().DatabaseDir, list, entries, messages_))
            return std::nullopt;
        return entries;
    };
    ExecDialog(dialog);
    switch (dialog.Result()) {
    case store::TFilterDlg::Outcome::Unchanged:
        FocusSelectedRow();
        break;
    case store::TFilterDlg::Outcome::Apply:
        ApplyFilter();
        break;
    case store::TFilterDlg::Outcome::Scope:
        ApplyFilterState(dialog.ChosenScope());
        break;
    }
}

bool TForm3::ApplySortOrder(const store::TSortSelection &wanted)
{
    if (!databaseOpen_ || !PrepareForDialog())
        return false;
    const TRecordPageLogic &record = RecordPage->Logic();
    const qint64 position = record.RecordPosition;
    const bool wasNew = record.IsNewRecord;
    store::TSortChange change;
    {
        TBusyCursor busy;
        // A new tag takes exclusive use of the table: the page's own cursor
        // is closed around the change.
        RecordPage->Logic().CloseTable();
        change = store::ChangeSortOrder(wanted);
    }
    ShowViewState();
    if (change == store::TSortChange::Changed) {
        Reopen();
        return true;
    }
    // The old order stays: the list goes back to letter 'A' and the record
    // page to the record it showed.
    listLogic_->ResetLetterTabs();
    listLogic_->SelectLetter('A');
    ReshowRecord(position, wasNew);
    return false;
}

bool TForm3::ApplyFilterState(store::TFilterState state)
{
    if (!databaseOpen_ || !PrepareForDialog())
        return false;
    bool ok;
    {
        TBusyCursor busy;
        RecordPage->Logic().CloseTable();
        ok = store::ChangeFilterState(state);
    }
    // On failure the previous state is back in force; either way the view is
    // read again.
    ShowViewState();
    Reopen();
    if (ok && state == store::FilterAllRecords)
        emit FilterReset();
    return ok;
}

bool TForm3::ApplyFilter()
{
    if (!databaseOpen_ || !PrepareForDialog())
        return false;
    RecordPage->Logic().CloseTable();
    const bool ok = store::ApplyFilterAndShow(this, store::FilterList(), store::SortOrder(), tables_->RecordTable,
                                              messages_);
    ShowViewState();
    Reopen();
    return ok;
}

} // namespace qb::app
