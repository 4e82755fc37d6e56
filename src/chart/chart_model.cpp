/*
 * Holds the chart's data and arithmetic without any drawing. Series store points whose colour is
 * fixed from their position when they are added. Paging turns a point count and points per page
 * into a clamped current page, the first point and the page length. Legend text gives each point's
 * share of a total. The chart widget reads all of these on every rebuild.
 */
#include "chart_model.h"

#include <algorithm>
#include <array>

namespace qb::chart {

QColor AutoColor(int index)
{
    // Strong, distinct colours first; white and near-white are left out so
    // every point shows on the white background.
    static const std::array<QColor, 16> colors = {
        QColor(220, 30, 30),   QColor(30, 160, 40),  QColor(240, 200, 20), QColor(30, 70, 200),
        QColor(230, 120, 20),  QColor(128, 128, 128), QColor(200, 40, 200), QColor(0, 140, 140),
        QColor(0, 0, 128),     QColor(128, 0, 0),    QColor(100, 220, 60), QColor(128, 128, 0),
        QColor(110, 30, 140),  QColor(170, 170, 210), QColor(40, 200, 230), QColor(60, 60, 60)};
    // The palette repeats every 16 points, so index 17 gets colors[1]. A negative index gets
    // colors[0].
    return colors[size_t(std::max(index, 0)) % colors.size()];
}

void TChartSeries::Add(double value, const QString &label)
{
    // The colour follows the point's position at the time it is added. After Clear, numbering
    // starts again from the first colour.
    points_.push_back({value, label, AutoColor(Count())});
}

double TChartSeries::Total() const
{
    double total = 0;
    for (const TChartPoint &p : points_)
        total += p.Value;
    return total;
}

void TChartPaging::SetPointsPerPage(int points)
{
    perPage_ = std::max(points, 0);
    // SetPage re-clamps the current page to the new page count.
    SetPage(page_);
}

void TChartPaging::SetPointCount(int count)
{
    count_ = std::max(count, 0);
    SetPage(page_);
}

int TChartPaging::PageCount() const
{
    if (perPage_ <= 0 || count_ == 0)
        return 1;
    // Rounds up: 25 points at 10 per page give 3 pages. No paging or no points gives a single
    // page.
    return (count_ + perPage_ - 1) / perPage_;
}

void TChartPaging::SetPage(int page) { page_ = std::clamp(page, 1, PageCount()); }

bool TChartPaging::NextPage()
{
    if (page_ >= PageCount())
        return false;
    ++page_;
    return true;
}

bool TChartPaging::PreviousPage()
{
    if (page_ <= 1)
        return false;
    --page_;
    return true;
}

int TChartPaging::FirstPoint() const { return perPage_ > 0 ? (page_ - 1) * perPage_ : 0; }

int TChartPaging::PointsOnPage() const
{
    if (perPage_ <= 0)
        return count_;
    // Page 3 of 25 points at 10 per page starts at 20 and shows 5. A page past the end shows 0.
    return std::clamp(count_ - FirstPoint(), 0, perPage_);
}

QString LegendText(const TChartPoint &point, double total)
{
    // A zero total gives 0% instead of dividing by zero. Negative values give negative shares.
    const double share = total != 0 ? point.Value * 100.0 / total : 0.0;
    return QStringLiteral("%1  %2 %").arg(point.Label, QString::number(share, 'f', 1));
}

} // namespace qb::chart
