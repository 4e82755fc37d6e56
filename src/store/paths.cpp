/*
 * Path helpers built on QDir and QFileInfo: joining, normalising and comparing directory strings,
 * and finding files without regard to case. FindFileNoCase builds its paths with JoinPath, and
 * IsUnderDir compares two NormalizeDir results, so both sides share one spelling.
 */
#include "paths.h"

#include <QDir>
#include <QFileInfo>

namespace qb::store {

QString FindFileNoCase(const QString &dir, const QString &name)
{
    const QString exact = JoinPath(dir, name);
    // An empty name could match no entry, so the directory scan is skipped.
    if (QFileInfo::exists(exact) || name.isEmpty())
        return exact;
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // When several entries differ only in case, the first one in entryList order wins.
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return JoinPath(dir, entry);
    }
    return exact;
}

QString JoinPath(const QString &dir, const QString &name)
{
    if (dir.isEmpty())
        return name;
    if (dir.endsWith(QLatin1Char('/')))
        return dir + name;
    return dir + QLatin1Char('/') + name;
}

QString NormalizeDir(const QString &dir)
{
    if (dir.isEmpty())
        return dir;
    QString d = dir;
    d.replace(QLatin1Char('\\'), QLatin1Char('/'));
    d = QDir::cleanPath(d);
    // The size check keeps the root "/" as it is.
    while (d.size() > 1 && d.endsWith(QLatin1Char('/')))
        d.chop(1);
    return d;
}

bool IsPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            return false;
    }
    return true;
}

bool CanEnterDir(const QString &dir)
{
    if (dir.isEmpty())
        return false;
    const QFileInfo info(dir);
    return info.isDir() && info.isExecutable();
}

bool IsUnderDir(const QString &path, const QString &dir)
{
    if (path.isEmpty() || dir.isEmpty())
        return false;
    const QString p = NormalizeDir(path);
    const QString d = NormalizeDir(dir);
    if (p == d)
        return true;
    // The root already ends in "/", so appending another would demand "//" and match nothing.
    if (d == QLatin1String("/"))
        return p.startsWith(d);
    // The separator stops "/a/bc" from counting as under "/a/b".
    return p.startsWith(d + QLatin1Char('/'));
}

} // namespace qb::store
