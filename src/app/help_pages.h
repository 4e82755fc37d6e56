// Where the help pages lie: one HTML page per topic number in the "help"
// directory beside the program ("topic_<n>.html"), and a contents page
// ("contents.html") that is topic 1 and stands in for any topic without a page.
#pragma once

#include <QString>

namespace qb::app {

constexpr int kHelpContentsTopic = 1;
inline const QString kHelpContentsPage = QStringLiteral("contents.html");

// programDir + "/help".
QString HelpDirectory(const QString &programDir);

// The file name of a topic's page; the contents page for topic 1.
QString HelpPageName(int topic);

// The page to show for `topic`: its own page when it exists in `helpDir`, else
// the contents page (whether or not that exists).
QString HelpPagePath(const QString &helpDir, int topic);

} // namespace qb::app
