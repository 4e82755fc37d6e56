// The password-change command: the supervisor's password (kept in the settings
// and written with the program options at the end of the run) or the logged-in
// account's (written to users.lst at once).
#pragma once

#include "messages.h"

#include <QString>

#include <functional>
#include <optional>

namespace qb::users {

// Longest password the change accepts; the login's password field takes as many.
constexpr int kMaxPasswordLength = 20;

// Shows the password dialog with the given label; the entry, or no value on Cancel.
using TPasswordPrompt = std::function<std::optional<QString>(const QString &label)>;

// Asks for the old password (when one is set), the new one and the new one
// again, and replaces the password. True when it was changed.
bool ChangePassword(const TPasswordPrompt &prompt, store::TMessages &messages);

} // namespace qb::users
