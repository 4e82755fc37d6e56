/*
 * Each rule is decided from the global login state in Settings() and the public-directory tests in
 * store.
 */
#include "access.h"

#include "settings.h"

namespace qb::users {

using store::Settings;

bool CanChangeData() { return !store::IsPublicReadOnly(); }

bool CanOpenMaintenance()
{
    if (store::IsPublicReadOnly())
        return false;
    // The supervisor may run maintenance anywhere, and any other user only outside the public
    // directory.
    return Settings().IsSupervisor || !store::IsPublicDir(Settings().DatabaseDir);
}

bool CanOpenSupervisorPages() { return Settings().IsSupervisor; }

bool CanReachPublicDatabases() { return Settings().IsSupervisor || Settings().PublicAccess != 3; }

bool CanOpenDatabaseDir(const QString &dir) { return CanReachPublicDatabases() || !store::IsPublicDir(dir); }

QString NoPublicAccessText()
{
    return QStringLiteral("You have no access to the public databases. Please, contact the System Supervisor.");
}

} // namespace qb::users
