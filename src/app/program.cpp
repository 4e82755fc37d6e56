#include "program.h"

#include "about_box.h"
#include "filter_list.h"
#include "help_window.h"
#include "hints_dlg.h"
#include "main_window.h"
#include "options_link.h"
#include "product.h"
#include "program_icon.h"
#include "record_page.h"
#include "record_template_menus.h"
#include "reminder_dates.h"
#include "session.h"
#include "settings.h"

#include <QApplication>
#include <QTimer>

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
    // Options, the colour scheme and the popups' font and colour entries.
    InstallOptions(*mainWindow_, messages_);
    {
        // Tips: Help "&Tips", and the tips window at start when asked for.
        TWindowDialogs dialogs = mainWindow_->Dialogs();
        dialogs.Tips = [this] { ShowTips(mainWindow_.get(), messages_); };
        mainWindow_->SetDialogs(std::move(dialogs));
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
