/*
 * Runs start-up in a fixed order against the process-wide settings. Directories and program
 * options come first, then the login. Only after an accepted login are the per-database options,
 * field captions, date formats and locale notation loaded. A refused login returns early with
 * Proceed still false.
 */
#include "startup.h"

#include "field_layout.h"
#include "settings.h"
#include "settings_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qb::app {

TStartupEnv TStartupEnv::FromSystem()
{
    TStartupEnv env;
    env.ProgramDir = QCoreApplication::applicationDirPath();
    // When the executable's directory can be written, FallbackHome stays empty.
    if (!QFileInfo(env.ProgramDir).isWritable())
        env.FallbackHome = store::UserDataHome();
    env.Locale = QLocale::system();
    return env;
}

TStartupResult RunStartup(const TStartupEnv &env, store::TMessages &messages,
                          const users::TLoginDialogRunner &showLogin)
{
    TStartupResult result;
    store::TSettings &s = store::Settings();

    store::LocateProgramDir(env.ProgramDir);
    result.ProgramOptionsRead = store::LoadProgramOptions(env.FallbackHome);

    // This is set after the program options are loaded, so the database directory starts from
    // whatever SharedDataDir holds at that point.
    s.DatabaseDir = s.SharedDataDir;
    store::CheckDataDirectories(messages);
    QDir::setCurrent(s.ProgramDir);

    // Without a program options file there are no passwords and no accounts.
    result.Login = result.ProgramOptionsRead ? users::Login(showLogin) : users::LoginResult::Accepted;
    if (result.Login != users::LoginResult::Accepted) {
        if (result.Login == users::LoginResult::Deactivated)
            messages.Error(QStringLiteral(
                "Your acount has been disactivated! Please, contact the System Supervisor."));
        else
            messages.Error(QStringLiteral("Incorrect Login!"));
        // Returning here skips every per-database load and leaves Proceed false and Locale at its
        // default.
        return result;
    }

    store::LoadDatabaseOptions();
    store::LoadFieldLabels();
    store::LoadDateFormats();
    // Without date.dat every date field shows the first format; listing them
    // lets the Options dialog's date page offer each one.
    if (store::DateFormats().isEmpty()) {
        for (const store::TFieldSpec &field : store::RecordFields)
            if (field.Type == 'D')
                store::DateFormats().append(QStringLiteral("0"));
    }
    result.Locale = store::TLocaleFormats::FromLocale(env.Locale);
    result.Proceed = true;
    return result;
}

} // namespace qb::app
