// The chart widget: a bar, a pie and a line series, one of them shown at a
// time, on Qt Charts. Bar and line series are paged (points per page); the
// pie shows every point. Fixed look: no frame, no zoom or panning, a legend
// of our own on the left listing label and percentage from a first shown
// value, bottom axis labels in Arial at 0 or 90 degrees, one colour per bar,
// value marks on the pie, a 3D look (depth faces drawn beside bars, lines and
// pie) that can be switched off, and printing into any rectangle of a page.
//
// It knows nothing of records: callers add values with labels.
#pragma once

#include "chart_model.h"

#include <QWidget>

#include <array>
#include <vector>

class QGraphicsItem;
class QPainter;
class QChart;
class QChartView;
class QBarCategoryAxis;
class QValueAxis;

namespace qb::chart {

class TLegendItem;
struct TLegendLine;

class TChart : public QWidget {
    Q_OBJECT
public:
    explicit TChart(QWidget *parent = nullptr);
    ~TChart() override;

    // Changes between BeginUpdate and EndUpdate are drawn once, at the end.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

    // --- series ---
    void ClearSeries(TSeriesKind kind);
    // Adds a point with the automatic colour of its place.
    void AddPoint(TSeriesKind kind, double value, const QString &label);
    const TChartSeries &Series(TSeriesKind kind) const { return series_[size_t(kind)]; }
    // The series shown.
    void SetActiveSeries(TSeriesKind kind);
    TSeriesKind ActiveSeries() const { return active_; }

    // --- look ---
    void SetAxesVisible(bool visible);
    void Set3D(bool on);
    bool Is3D() const { return threeD_; }
    // Bottom axis labels: shown or not, at 0 or 90 degrees.
    void SetBottomLabels(bool visible, int angle);
    bool BottomLabelsVisible() const { return labelsVisible_; }
    int BottomLabelsAngle() const { return labelsAngle_; }
    void SetTitle(const QString &title);
    QString Title() const { return title_; }

    // --- paging (bar and line series) ---
    void SetPointsPerPage(int points);
    int PointsPerPage() const { return paging_.PointsPerPage(); }
    bool NextPage();
    bool PreviousPage();
    int Page() const { return paging_.Page(); }
    int PageCount() const { return paging_.PageCount(); }

    // --- legend ---
    // The first point the legend lists (from 0).
    void SetLegendFirstValue(int index);
    int LegendFirstValue() const { return legendFirst_; }
    // The legend's lines (label and percentage of the series' total) from the
    // first shown value to the end of the page (bar and line series) or of
    // the series (pie).
    QStringList LegendLines() const;

    // The points of the active series the chart shows now (its page).
    std::vector<TChartPoint> ShownPoints() const;

    // Draws the chart as it looks now, scaled into `target` (vector output on
    // printers and PDF files).
    void DrawInto(QPainter &painter, const QRectF &target);

    QChart *Chart() const { return chart_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Rebuild();
    void UpdateDecorations();
    void ClearDecorations();
    void UpdatePagingCount();
    std::vector<TLegendLine> LegendEntries() const;
    int LegendEnd() const;

    QChartView *view_;
    QChart *chart_;
    QBarCategoryAxis *axisX_;
    QValueAxis *axisY_;
    TLegendItem *legend_;
    std::vector<QGraphicsItem *> depthItems_;
    std::array<TChartSeries, 3> series_;
    TChartPaging paging_;
    TSeriesKind active_ = TSeriesKind::Bar;
    bool axesVisible_ = true;
    bool threeD_ = true;
    bool labelsVisible_ = true;
    int labelsAngle_ = 0;
    int legendFirst_ = 0;
    QString title_;
    int updating_ = 0;
};

} // namespace qb::chart
