#include "settings.h"

#include "paths.h"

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
    return NormalizeDir(dir).toUpper() == NormalizeDir(SharedDir()).toUpper();
}

bool IsPublicReadOnly()
{
    return Settings().PublicAccess == 2 && IsPublicDir(Settings().DatabaseDir);
}

} // namespace qb::store
