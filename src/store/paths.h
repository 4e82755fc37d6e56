// Directory and file-name helpers shared by every part that touches files.
// Directories are held with "/" and never carry a trailing separator. File
// names are created in the case the program gives them and looked up without
// regard to case, so files copied from a case-insensitive system are found.
#pragma once

#include <QString>

namespace qb::store {

// The path to use for `name` inside `dir`: an existing entry whose name equals
// `name` without regard to case (an exact match wins), else dir + "/" + name,
// so a new file is created in the case given.
QString FindFileNoCase(const QString &dir, const QString &name);

// dir + "/" + name, without doubling the separator.
QString JoinPath(const QString &dir, const QString &name);

// The directory as held in memory: "\" turned into "/", cleaned, no trailing
// separator (the root stays "/").
QString NormalizeDir(const QString &dir);

// True for a bare file name: not empty, no "/" or "\", not "." or "..", no NUL.
// Names read from data files must pass this before they are joined to a
// directory, so they can never reach outside it.
bool IsPlainFileName(const QString &name);

// True when the directory exists and may be entered.
bool CanEnterDir(const QString &dir);

// True when `path` equals `dir` or lies below it (whole path components, after
// cleaning, case-sensitive).
bool IsUnderDir(const QString &path, const QString &dir);

} // namespace qb::store
