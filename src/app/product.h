// The product's fixed texts: the title used for the application, the main
// window caption and the unclean-shutdown message, the version line of the
// about box, the name of the help file and the maker's home page.
#pragma once

#include <QString>

namespace qb::app {

inline const QString kProductTitle = QStringLiteral("Tellarion Quillbook");
inline const QString kVersionText = QStringLiteral("Version 2.0 (32-bit)");
inline const QString kHelpFileName = QStringLiteral("QUILLBK.HLP");
// The maker's home page (the home-page button, Ctrl+G); bare, completed with "http://".
inline const QString kHomePageAddress = QStringLiteral("www.tellarion.example");

} // namespace qb::app
