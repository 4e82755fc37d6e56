// The program's start-up up to the main window: directories, the program
// options (following a home directory that holds its own), the shared data
// directories, the login, then the per-database settings, field captions,
// date formats and the locale's notation. Nothing here creates a window
// except through the login runner it is handed.
#pragma once

#include "locale_formats.h"
#include "login.h"
#include "messages.h"

#include <QLocale>
#include <QString>

namespace qb::app {

// What start-up takes from the machine it runs on.
struct TStartupEnv {
    QString ProgramDir;   // directory of the executable
    QString FallbackHome; // data root when no options.dat names one and ProgramDir is read-only; empty for none
    QLocale Locale;       // source of the date and number notation

    // The running executable's directory, the user's data directory when that
    // one cannot be written, and QLocale::system().
    static TStartupEnv FromSystem();
};

struct TStartupResult {
    // False when the login failed: the program must end at once, without a
    // window and without writing any file.
    bool Proceed = false;
    bool ProgramOptionsRead = false;
    users::LoginResult Login = users::LoginResult::Refused;
    store::TLocaleFormats Locale;
};

// Runs start-up on the process-wide settings. A failed login shows
// "Incorrect Login!" or, for a disabled account, "Your acount has been
// disactivated! Please, contact the System Supervisor." as an error.
TStartupResult RunStartup(const TStartupEnv &env, store::TMessages &messages,
                          const users::TLoginDialogRunner &showLogin);

} // namespace qb::app
