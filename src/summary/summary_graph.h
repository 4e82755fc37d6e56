// What the summary graph draws: the points of the bar and line series and the
// slices of the pie (values of at most 2 % of the total gathered under
// "OTHER"), made from the summary's keys and amount texts, and the items per
// page that the graph keeps for the rest of the run.
//
// Logic only (QtCore).
#pragma once

#include "locale_formats.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qb::summary {

struct TGraphPoint {
    QString Label;
    double Value = 0;
};

struct TGraphData {
    std::vector<TGraphPoint> Points; // every item, for the bar and line series
    std::vector<TGraphPoint> Slices; // the pie: the items above 2 %, then "OTHER"
    double Total = 0;
};

// The label of the pie's remainder slice.
inline constexpr const char *kOtherLabel = "OTHER";

// Converts the amount texts back (a text that does not convert counts 0)
// and builds the series. The 2 % rule is decided on whole cents, so an
// amount of exactly 2 % always goes into "OTHER".
TGraphData BuildGraphData(const QStringList &keys, const QStringList &amountTexts,
                          const store::TLocaleFormats &formats);

// The graph's items per page, kept for the rest of the program's run;
// initially 10.
int &ItemsPerPage();

// "Update Graph": an empty text or a value below 1 gives 1.
int ReadItemsPerPage(const QString &text);

} // namespace qb::summary
