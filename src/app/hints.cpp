/*
 * Reads the tips file through store::ReadTextLines on every call and keeps only its path.
 * ReadCount parses the first line, ReadTip collects the lines under one "[k]" heading, and
 * FirstTip picks a random starting tip.
 */
#include "hints.h"

#include "text_file.h"

#include <algorithm>

namespace qb::app {

std::optional<int> THintsFile::ReadCount() const
{
    QStringList lines;
    if (!store::ReadTextLines(path_, lines))
        return std::nullopt;
    if (lines.isEmpty())
        return 0;
    bool ok = false;
    const int count = lines.first().trimmed().toInt(&ok);
    // "abc", "0" or "-3" all give 0.
    return ok && count > 0 ? count : 0;
}

THintsFile::TRead THintsFile::ReadTip(int count, int k, QStringList &lines) const
{
    QStringList file;
    if (!store::ReadTextLines(path_, file))
        return TRead::CannotOpen;
    // k is capped at the count: count 5 and k 8 read tip 5.
    const int wanted = std::min(count, k);
    if (wanted < 1)
        return TRead::NotFound;
    const QString heading = QLatin1Char('[') + QString::number(wanted) + QLatin1Char(']');
    // Line 1 is the count; the heading is searched from line 2 on.
    qsizetype i = 1;
    // The heading must match the whole line, so "[3] " with a trailing space is not found.
    while (i < file.size() && file[i] != heading)
        ++i;
    if (i >= file.size())
        return TRead::NotFound;
    QStringList tip;
    // Any line starting with "[" ends the tip, even one that is not a heading.
    for (++i; i < file.size() && !file[i].startsWith(QLatin1Char('[')); ++i)
        tip.append(file[i]);
    lines = tip;
    return TRead::Found;
}

int THintsFile::FirstTip(int count, std::mt19937 &random)
{
    if (count <= 0)
        return 0;
    if (count == 1)
        return 1;
    // Picks from 0 to N-2 and adds 1, so N = 5 gives 1 to 4 and the last tip is never first.
    std::uniform_int_distribution<int> pick(0, count - 2);
    return pick(random) + 1;
}

} // namespace qb::app
