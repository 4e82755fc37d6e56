#include "program.h"

#include "about_box.h"
#include "exchange_commands.h"
#include "filter_list.h"
#include "help_window.h"
#include "main_window.h"
#include "product.h"
#include "program_icon.h"
#include "reminder_dates.h"
#include "session.h"

#include <QApplication>

namespace qb::app {

TProgram::TProgram(TStartupEnv env, store::TMessages &messages, users::TLoginDialogRunner showLogin)
    : env_(std::move(env)), messages_(messages), showLogin_(std::move(showLogin))
{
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
    splash_.reset();
    mainWindow_->show();
    return true;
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
