#include "program.h"

#include "about_box.h"
#include "catalog_dlg.h"
#include "exchange_commands.h"
#include "filter_list.h"
#include "find_window_link.h"
#include "help_window.h"
#include "hints_dlg.h"
#include "main_window.h"
#include "maintenance_dlg.h"
#include "options_link.h"
#include "product.h"
#include "program_icon.h"
#include "record_page.h"
#include "record_template_menus.h"
#include "reminder_dates.h"
#include "session.h"
#include "tables.h"
#include "summary_dlg.h"
#include "settings.h"
#include "label_dlg.h"
#include "report_dlg.h"
#include "report_pages.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace qb::app {

TProgram::TProgram(TStartupEnv env, store::TMessages &messages, users::TLoginDialogRunner showLogin)
    : env_(std::move(env)), messages_(messages), showLogin_(std::move(showLogin))
{
    ShowStartupTips = [this](QWidget *parent) { ShowTips(parent, messages_); };
}

TProgram::~TProgram() = default;

bool TProgram::Start()
{
    RaiseOpenFileLimit();

    QApplication::setApplicationName(kProductTitle);
    QApplication::setWindowIcon(ProgramIcon());

    splash_ = std::make_unique<TAboutBox>();
    splash_->MarkAsSplash();
    splash_->show();
    splash_->repaint();
    QApplication::processEvents();

    startup_ = RunStartup(env_, messages_, showLogin_);
    if (!startup_.Proceed) {
        splash_.reset();
        return false;
    }

    store::LoadReminderDates();
    // The filters read numbers and dates in the locale's notation.
    store::FilterList().Formats = startup_.Locale;
    mainWindow_ = std::make_unique<TForm3>(messages_);
    // Record templates on the record page; "&Edit List..." opens the list editor.
    InstallRecordTemplates(*mainWindow_->RecordPage, mainWindow_->Tables(), messages_);
    ConnectListEditor(*mainWindow_->RecordPage, mainWindow_->Tables(), messages_);
    // Maintenance with its reminder, and the catalog's "Load Database".
    {
        TForm3 *window = mainWindow_.get();
        store::TMessages *messages = &messages_;
        auto fromReminder = std::make_shared<bool>(false);
        TWindowDialogs dialogs = window->Dialogs();
        dialogs.Maintenance = [window, messages, fromReminder](store::TTable &table) {
            store::TMntnDlg dialog(&table, &window->Tables().Catalog, *messages, *fromReminder, window);
            *fromReminder = false;
            dialog.SetShowHelp(ShowHelp);
            window->ExecDialog(dialog);
            const store::TMaintenanceFlags flags = dialog.Result();
            return TMaintenanceResult{flags.ListsEdited, flags.DataChanged, flags.IndexesChanged};
        };
        dialogs.LoadDatabase = [window, messages]() {
            return search::RunLoadDatabaseDialog(window->Tables().Catalog, *messages, window, ShowHelp);
        };
        window->SetDialogs(dialogs);
        // The maintenance window's "&Edit Lists" opens the list editor on the first list.
        store::LookupListEditor() = [window, messages](QWidget *) {
            RunListEditor(*window->RecordPage, window->Tables(), *messages, 0);
        };
        window->SetReminderCheck([window, fromReminder] {
            if (!store::RunReminder(window, ShowHelp))
                return;
            *fromReminder = true;
            window->B_MaintenanceClick();
            *fromReminder = false;
        });
    }
    {
        // Summary and graph.
        TWindowDialogs dialogs = mainWindow_->Dialogs();
        dialogs.Summary = [this] { summary::RunSummary(mainWindow_.get(), messages_, ShowHelp); };
        mainWindow_->SetDialogs(std::move(dialogs));
    }
    // Find: the modeless "Search" window.
    InstallFindWindow(*mainWindow_, messages_);
    // Export and import.
    {
        TForm3 *window = mainWindow_.get();
        auto env = std::make_shared<exchange::TExchangeEnv>();
        env->Window = window;
        env->Tables = [window] { return &window->Tables(); };
        env->Messages = &messages_;
        env->Formats = startup_.Locale;
        env->Help = [](int topic) { ShowHelp(topic); };
        TWindowDialogs dialogs = window->Dialogs();
        dialogs.Export = [env] { exchange::RunExport(*env); };
        dialogs.Import = [env] { exchange::RunImport(*env); };
        window->SetDialogs(std::move(dialogs));
    }
    // Options, the colour scheme and the popups' font and colour entries.
    InstallOptions(*mainWindow_, messages_);
    {
        // Tips: Help "&Tips", and the tips window at start when asked for.
        TWindowDialogs dialogs = mainWindow_->Dialogs();
        dialogs.Tips = [this] { ShowTips(mainWindow_.get(), messages_); };
        mainWindow_->SetDialogs(std::move(dialogs));
    }
    {
        // Reports and labels: Print and Print Record; the current report
        // definition is read now and written with the other definitions at
        // shutdown; Load Database writes it before the old database closes and
        // reads it for the new one.
        reports::RemoveStaleWorkFiles();
        reports::LoadCurrent();
        TForm3 *window = mainWindow_.get();
        store::TMessages *messages = &messages_;
        // Written only while a database is open, so a start that opened none
        // never writes the default definition over the one on disk.
        window->StateSavers().Add(SaveStage::Definitions, [window] {
            if (window->DatabaseOpen())
                reports::SaveCurrent();
        });
        window->AddDatabaseLoader([] { reports::LoadCurrent(); });
        auto choose = [window](const QString &caption, bool labels) {
            reports::TPrtDlg dialog(caption, labels && bool(window->Dialogs().PrintLabels), window);
            window->ExecDialog(dialog);
            switch (dialog.Choice()) {
            case reports::TPrtDlg::Report: return TPrintChoice::Report;
            case reports::TPrtDlg::Labels: return TPrintChoice::Labels;
            default: return TPrintChoice::Cancel;
            }
        };
        TWindowDialogs dialogs = window->Dialogs();
        dialogs.Print = [choose] { return choose(QStringLiteral("Print"), true); };
        dialogs.PrintReport = [window, messages] { reports::RunReportWindow(window, *messages, false, ShowHelp); };
        // The label window runs through the window's dialog runner.
        auto labels = [window, messages](bool oneRecord) {
            reports::RunLabelWindow(window, *messages, oneRecord, ShowHelp,
                                    [window](QDialog &dialog) { return window->ExecDialog(dialog); });
        };
        dialogs.PrintLabels = [labels] { labels(false); };
        dialogs.PrintRecord = [window, messages, choose, labels] {
            switch (choose(QStringLiteral("Print Record"), true)) {
            case TPrintChoice::Report: reports::RunReportWindow(window, *messages, true, ShowHelp); break;
            case TPrintChoice::Labels: labels(true); break;
            default: break;
            }
        };
        window->SetDialogs(std::move(dialogs));
    }
    splash_.reset();
    mainWindow_->show();
    if (store::Settings().TipsOnStartup && ShowStartupTips)
        ShowTipsWhenFree();
    return true;
}

void TProgram::ShowTipsWhenFree()
{
    // After the window's first-shown checks: while their message is open
    // the tips wait for it to close.
    QTimer::singleShot(0, mainWindow_.get(), [this] {
        if (QApplication::activeModalWidget()) {
            QTimer::singleShot(200, mainWindow_.get(), [this] { ShowTipsWhenFree(); });
            return;
        }
        if (ShowStartupTips && mainWindow_->isVisible() && !mainWindow_->ShutdownDone())
            ShowStartupTips(mainWindow_.get());
    });
}

void TProgram::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (mainWindow_)
        mainWindow_->Shutdown();
    if (THelpWindow *help = HelpWindow())
        help->close();
    if (mainWindow_)
        store::SaveReminderDates();
}

int TProgram::Run()
{
    if (!Start())
        return 1;
    QObject::connect(mainWindow_.get(), &TForm3::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    const int code = QApplication::exec();
    Finish();
    return code;
}

} // namespace qb::app
