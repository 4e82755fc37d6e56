// The product's fixed texts: the title used for the application, the main
// window caption and the unclean-shutdown message, the version line of the
// about box and the name of the help file.
#pragma once

#include <QString>

namespace qb::app {

inline const QString kProductTitle = QStringLiteral("Tellarion Quillbook");
inline const QString kVersionText = QStringLiteral("Version 2.0 (32-bit)");
inline const QString kHelpFileName = QStringLiteral("QUILLBK.HLP");

} // namespace qb::app
