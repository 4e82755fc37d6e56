// What the login state in Settings() allows. The windows enable their commands
// from these.
#pragma once

#include <QString>

namespace qb::users {

// Records may be changed (edit, undo, paste, delete, new, copy record, import,
// export, replace from a template): false in read-only public mode.
bool CanChangeData();

// The maintenance command: not in read-only public mode, and a user who is not
// the supervisor may not run it on the public databases.
bool CanOpenMaintenance();

// The options pages "Security" and "Users" are the supervisor's.
bool CanOpenSupervisorPages();

// The public databases may be shown at all (access level 3 is none).
bool CanReachPublicDatabases();

// The database directory may be opened by this user: anything but the
// public directory (however it is reached), which needs CanReachPublicDatabases.
bool CanOpenDatabaseDir(const QString &dir);

// The error when the public databases are closed to this user.
QString NoPublicAccessText();

} // namespace qb::users
