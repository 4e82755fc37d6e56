// The chart library's model: series of points (value, label, colour), the
// automatic point colours, paging by points per page, and the legend's
// texts with each point's share of its series. The chart widget (chart.h)
// draws it on Qt Charts. It knows nothing of records.
//
// Logic only (QtGui for colours).
#pragma once

#include <QColor>
#include <QString>

#include <vector>

namespace qb::chart {

enum class TSeriesKind { Bar = 0, Pie = 1, Line = 2 };

struct TChartPoint {
    double Value = 0;
    QString Label;
    QColor Color;
};

// The automatic colour of the n-th point of a series.
QColor AutoColor(int index);

class TChartSeries {
public:
    void Clear() { points_.clear(); }
    // Adds a point with the automatic colour of its place.
    void Add(double value, const QString &label);
    const std::vector<TChartPoint> &Points() const { return points_; }
    int Count() const { return int(points_.size()); }
    // The sum of the values (the whole a point's share is taken of).
    double Total() const;

private:
    std::vector<TChartPoint> points_;
};

// Pages of a series: points per page (0: every point on one page) and the
// current page, from 1.
class TChartPaging {
public:
    void SetPointsPerPage(int points);
    int PointsPerPage() const { return perPage_; }
    // The number of points paged; the current page is kept within the pages.
    void SetPointCount(int count);
    int PageCount() const;
    int Page() const { return page_; }
    void SetPage(int page);
    bool NextPage();
    bool PreviousPage();
    // The first point of the current page and how many points it shows.
    int FirstPoint() const;
    int PointsOnPage() const;

private:
    int perPage_ = 0;
    int count_ = 0;
    int page_ = 1;
};

// The legend's line of a point: its label and its share of the total with
// one decimal ("Borland  12.5 %"); 0 % when the total is 0.
QString LegendText(const TChartPoint &point, double total);

} // namespace qb::chart
