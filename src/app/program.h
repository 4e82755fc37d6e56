// The run of the program: start-up in its fixed order (open-file limit,
// titles, the splash, directories and settings, the login, the per-database
// settings, the reminder dates, the main window), the event loop, and the
// last write after it (the reminder dates).
#pragma once

#include "login.h"
#include "messages.h"
#include "startup.h"

#include <functional>
#include <memory>

class QWidget;

namespace qb::app {

class TAboutBox;
class TForm3;

class TProgram {
public:
    TProgram(TStartupEnv env, store::TMessages &messages, users::TLoginDialogRunner showLogin);
    ~TProgram();

    // Start-up up to a shown main window. False when the program must end at
    // once (failed login: nothing written, no window made).
    bool Start();

    // The main window from Start() until the program object goes.
    TForm3 *MainWindow() const { return mainWindow_.get(); }
    const TStartupResult &Startup() const { return startup_; }

    // After the loop: the main window's writes if its close has not made them
    // (the session ended), then remind.dat.
    void Finish();

    // The whole program: Start(), the event loop, Finish(). Returns the exit code.
    int Run();

    // Shows the tips window at start when TipsOnStartup is set (THintsDlg,
    // modal, by default); tests replace or clear it.
    std::function<void(QWidget *parent)> ShowStartupTips;

private:
    // The tips window at start, once no other modal window is open.
    void ShowTipsWhenFree();

    TStartupEnv env_;
    store::TMessages &messages_;
    users::TLoginDialogRunner showLogin_;
    TStartupResult startup_;
    std::unique_ptr<TAboutBox> splash_;
    std::unique_ptr<TForm3> mainWindow_;
    bool finished_ = false;
};

} // namespace qb::app
