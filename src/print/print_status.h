// The status text of a print job, as its status and preview windows show it:
// a format in which %p stands for the number of the page being printed, %0
// and %1 for the job's two status lines and %% for a percent sign; "\r" in
// the format (or the lines) is a line break. Other % sequences stay as they
// are.
//
// Logic only (QtCore).
#pragma once

#include <QString>

namespace qb::print {

// The text of `format` with %p, %0, %1 and %% replaced and every "\r" turned
// into "\n".
QString ExpandStatusText(const QString &format, int page, const QString &line0 = {},
                         const QString &line1 = {});

struct TPrintStatus {
    QString Format = QStringLiteral("Printing page %p");
    QString Line0, Line1;
    int Page = 0;

    QString Text() const { return ExpandStatusText(Format, Page, Line0, Line1); }
};

} // namespace qb::print
