/*
 * Builds help page names and paths, falling back to the contents page when a topic's page is
 * missing or its number is not positive.
 */
#include "help_pages.h"

#include "paths.h"

#include <QFileInfo>

namespace qb::app {

QString HelpDirectory(const QString &programDir) { return store::JoinPath(programDir, QStringLiteral("help")); }

QString HelpPageName(int topic)
{
    if (topic == kHelpContentsTopic)
        return kHelpContentsPage;
    // Topic 7 gives "topic_7.html".
    return QStringLiteral("topic_%1.html").arg(topic);
}

QString HelpPagePath(const QString &helpDir, int topic)
{
    const QString page = store::JoinPath(helpDir, HelpPageName(topic));
    // Topics of 0 or below go to the contents page without any file check.
    if (topic > 0 && QFileInfo(page).isFile())
        return page;
    return store::JoinPath(helpDir, kHelpContentsPage);
}

} // namespace qb::app
