#include "settings.h"

#include "paths.h"

#include <QFileInfo>

namespace qb::store {

TSettings &Settings()
{
    static TSettings settings;
    return settings;
}

QStringList &FieldLabels()
{
    static QStringList labels;
    return labels;
}

QStringList &DateFormats()
{
    static QStringList formats;
    return formats;
}

namespace {

// The shared data directory: fixed when the program options are read, derived
// from HomeDir before that.
QString SharedDir()
{
    const TSettings &s = Settings();
    if (!s.SharedDataDir.isEmpty())
        return s.SharedDataDir;
    return JoinPath(s.HomeDir, QStringLiteral("DATA"));
}

} // namespace

bool IsPublicDir(const QString &dir)
{
    if (dir.isEmpty())
        return false;
    const QString shared = SharedDir();
    if (NormalizeDir(dir).toUpper() == NormalizeDir(shared).toUpper())
        return true;
    // Another way to the same directory (a symbolic link, "..") is the same
    // directory: access levels must not depend on how it is spelled.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(shared).canonicalFilePath();
}

bool IsPublicReadOnly()
{
    return Settings().PublicAccess == 2 && IsPublicDir(Settings().DatabaseDir);
}

} // namespace qb::store
