/*
 * Puts one of three point series (bar, pie or line) on a Qt Charts chart inside a QChartView and
 * draws extra graphics items on top: a legend of its own, coloured line markers and the 3D depth
 * faces. Every setter stores its state and calls Rebuild. Rebuild throws away the Qt series,
 * builds a fresh one from ShownPoints (the current page of the active series), fills the two
 * long-lived axes and sets margins to leave room for the legend and the depth. UpdateDecorations
 * then places the pixel-positioned items with mapToPosition. It runs again on plotAreaChanged and
 * on resize, because those items do not move with the plot. A BeginUpdate/EndUpdate counter holds
 * back both Rebuild and UpdateDecorations until the outermost EndUpdate.
 */
#include "chart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace qb::chart {

namespace {

// The depth is used as a diagonal pixel offset (+12 right, -12 up) for bar and line faces, and as
// the number of 1 px steps in the pie rim.
constexpr double kDepth = 12;        // the 3D look's depth in pixels
// UpdateDecorations also uses this to find each bar's left and right edges in value space, so the
// depth faces only line up with the bars while both uses share this constant.
constexpr double kBarWidth = 0.6;    // part of a category a bar fills
constexpr double kPieSize = 0.62;    // part of the plot area the pie fills
// Stacking order of our own items among the chart's: the depth faces lie
// behind the series, the legend above everything.
constexpr double kDepthZ = 2.5;
// The legend (20) lies above the line markers (15), which lie above the depth faces (2.5).
constexpr double kLegendZ = 20;
constexpr double kMarkerZ = 15;
constexpr double kMarkerRadius = 5;

QFont AxisFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    return f;
}

// LineHeight, WidthFor and paint all measure with this font, so a change here changes the legend's
// size and its drawing together.
QFont LegendFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    return f;
}

} // namespace

// The legend: one line per point (colour box, label and share), from the
// first shown value down as far as there is room.
struct TLegendLine {
    QString Text;
    QColor Color;
};

// A graphics item parented to the chart. Its size is set from outside through SetLines, and it
// paints only as many lines as fit in that height.
class TLegendItem : public QGraphicsItem {
public:
    using Line = TLegendLine;

    // prepareGeometryChange must come before size_ changes, because boundingRect is derived from
    // size_ and the scene needs the old rectangle to repaint.
    void SetLines(std::vector<Line> lines, double width, double height)
    {
        prepareGeometryChange();
        lines_ = std::move(lines);
        size_ = QSizeF(width, height);
        update();
    }

    // The font height plus 4 px of spacing between lines.
    double LineHeight() const { return QFontMetricsF(LegendFont()).height() + 4; }

    double WidthFor(const std::vector<Line> &lines) const
    {
        const QFontMetricsF fm(LegendFont());
        double w = 0;
        for (const Line &l : lines)
            w = std::max(w, fm.horizontalAdvance(l.Text));
        // The extra 28 px covers the swatch column (text starts at x 22) and 4 px of right
        // padding, plus 2 px. A widest text of 100 px gives 128. An empty list reserves no width
        // at all.
        return lines.empty() ? 0 : w + 28;
    }

    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), size_); }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        if (lines_.empty())
            return;
        const double lh = LineHeight();
        // Lines that fit in the height after the 8 px of top and bottom padding. For example, a
        // height of 100 with lh 17 gives (100-8)/17 = 5. A negative result is clamped to 0.
        const int fit = std::max(0, int((size_.height() - 8) / lh));
        const int shown = std::min(fit, int(lines_.size()));
        if (shown == 0)
            return;
        // The frame covers only the shown lines, not the whole item height, so a short legend gets
        // a short box.
        const QRectF box(0, 0, size_.width(), shown * lh + 8);
        painter->setPen(QPen(QColor(160, 160, 160), 1));
        painter->setBrush(Qt::white);
        painter->drawRect(box);
        painter->setFont(LegendFont());
        for (int i = 0; i < shown; ++i) {
            const double y = 4 + i * lh;
            // A 10×10 swatch centred vertically in its line, at x 6.
            const QRectF swatch(6, y + (lh - 10) / 2, 10, 10);
            painter->setPen(lines_[size_t(i)].Color.darker(150));
            painter->setBrush(lines_[size_t(i)].Color);
            painter->drawRect(swatch);
            painter->setPen(Qt::black);
            painter->drawText(QRectF(22, y, size_.width() - 26, lh), Qt::AlignLeft | Qt::AlignVCenter,
                              lines_[size_t(i)].Text);
        }
    }

private:
    std::vector<Line> lines_;
    QSizeF size_;
};

// The chart's own legend is hidden because TLegendItem replaces it. The widget's layout has no
// margins, so the view fills the whole widget.
TChart::TChart(QWidget *parent) : QWidget(parent)
{
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundRoundness(0);
    chart_->setBackgroundPen(Qt::NoPen);
    chart_->setAnimationOptions(QChart::NoAnimation);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    chart_->setTitleFont(titleFont);
    view_ = new QChartView(chart_, this);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setRubberBand(QChartView::NoRubberBand);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    legend_ = new TLegendItem;
    // As a child of chart_ the legend uses the chart's coordinates and is deleted with it.
    legend_->setParentItem(chart_);
    legend_->setZValue(kLegendZ);
    // The axes live as long as the chart; series come and go.
    axisX_ = new QBarCategoryAxis;
    axisX_->setLabelsFont(AxisFont());
    axisY_ = new QValueAxis;
    axisY_->setLabelsFont(AxisFont());
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    // Decorations are in scene pixels, so any move of the plot area (margins, title, resize) has
    // to reposition them.
    connect(chart_, &QChart::plotAreaChanged, this, [this] { UpdateDecorations(); });
    // Draws the empty initial state so the axes and legend exist before any point is added.
    Rebuild();
}

TChart::~TChart() = default;

void TChart::ClearSeries(TSeriesKind kind)
{
    // The paging count is updated before Rebuild, so the current page is clamped before
    // ShownPoints slices the series.
    series_[size_t(kind)].Clear();
    UpdatePagingCount();
    Rebuild();
}

void TChart::AddPoint(TSeriesKind kind, double value, const QString &label)
{
    series_[size_t(kind)].Add(value, label);
    UpdatePagingCount();
    Rebuild();
}

void TChart::UpdatePagingCount()
{
    // Only bar and line are paged, and the page count follows the longer of them. With 30 bar
    // points, 12 line points and 10 per page there are 3 pages; page 3 shows no line points
    // because ShownPoints clamps to the series' count.
    paging_.SetPointCount(std::max(series_[size_t(TSeriesKind::Bar)].Count(),
                                   series_[size_t(TSeriesKind::Line)].Count()));
}

void TChart::SetActiveSeries(TSeriesKind kind)
{
    active_ = kind;
    Rebuild();
}

void TChart::SetAxesVisible(bool visible)
{
    axesVisible_ = visible;
    Rebuild();
}

void TChart::Set3D(bool on)
{
    threeD_ = on;
    Rebuild();
}

void TChart::SetBottomLabels(bool visible, int angle)
{
    labelsVisible_ = visible;
    labelsAngle_ = angle;
    Rebuild();
}

void TChart::SetTitle(const QString &title)
{
    title_ = title;
    // No Rebuild is needed. Any shift of the plot area that the title causes reaches
    // UpdateDecorations through plotAreaChanged.
    chart_->setTitle(title);
}

void TChart::SetPointsPerPage(int points)
{
    paging_.SetPointsPerPage(points);
    Rebuild();
}

bool TChart::NextPage()
{
    // Nothing is redrawn when the page is already the last one.
    if (!paging_.NextPage())
        return false;
    Rebuild();
    return true;
}

bool TChart::PreviousPage()
{
    if (!paging_.PreviousPage())
        return false;
    Rebuild();
    return true;
}

void TChart::SetLegendFirstValue(int index)
{
    // Only negatives are clamped here. An index past the end gives an empty legend, because
    // LegendEntries' loop does not run.
    legendFirst_ = std::max(index, 0);
    Rebuild();
}

// legendFirst_ counts from the start of the series, not of the page. For example, with 10 per
// page, page 2 and 15 points, the end is min(15, 10 + 5) = 15, and the legend runs from
// legendFirst_ up to that point.
int TChart::LegendEnd() const
{
    const int count = Series(active_).Count();
    if (active_ == TSeriesKind::Pie)
        return count;
    return std::min(count, paging_.FirstPoint() + paging_.PointsOnPage());
}

QStringList TChart::LegendLines() const
{
    QStringList out;
    for (const TLegendLine &line : LegendEntries())
        out.append(line.Text);
    return out;
}

std::vector<TChartPoint> TChart::ShownPoints() const
{
    const TChartSeries &s = Series(active_);
    if (active_ == TSeriesKind::Pie)
        return s.Points();
    // first is clamped to the count, so a page beyond a shorter series gives an empty slice rather
    // than iterators past the end.
    const int first = std::min(paging_.FirstPoint(), s.Count());
    const int last = std::min(first + paging_.PointsOnPage(), s.Count());
    return std::vector<TChartPoint>(s.Points().begin() + first, s.Points().begin() + last);
}

std::vector<TLegendLine> TChart::LegendEntries() const
{
    // Never more lines than any window has room for.
    constexpr int kMostLines = 200;
    std::vector<TLegendLine> lines;
    const TChartSeries &s = Series(active_);
    // Shares are taken of the whole series' total, not of the page's, so the percentages on one
    // page need not add up to 100.
    const double total = s.Total();
    const int end = std::min(LegendEnd(), legendFirst_ + kMostLines);
    for (int i = legendFirst_; i < end; ++i)
        lines.push_back({LegendText(s.Points()[size_t(i)], total), s.Points()[size_t(i)].Color});
    return lines;
}

void TChart::ClearDecorations()
{
    // Deleting a graphics item also removes it from its parent and the scene.
    for (QGraphicsItem *item : depthItems_)
        delete item;
    depthItems_.clear();
}

void TChart::EndUpdate()
{
    // An EndUpdate with no matching BeginUpdate does nothing. Only the outermost one rebuilds.
    if (updating_ > 0 && --updating_ == 0)
        Rebuild();
}

void TChart::Rebuild()
{
    if (updating_ > 0)
        return;
    // Decorations are cleared before the series go, because they were placed from the old series'
    // geometry. removeAllSeries deletes the old series, so nothing else keeps pointers to them.
    ClearDecorations();
    chart_->removeAllSeries();

    const std::vector<TChartPoint> points = ShownPoints();
    if (active_ == TSeriesKind::Pie) {
        auto *pie = new QPieSeries;
        pie->setPieSize(kPieSize);
        for (const TChartPoint &p : points) {
            QPieSlice *slice = pie->append(QString::number(p.Value, 'f', 2), p.Value);
            slice->setBrush(p.Color);
            slice->setBorderColor(p.Color.darker(150));
            slice->setLabelVisible(true);
            slice->setLabelFont(AxisFont());
        }
        chart_->addSeries(pie);
        // The axes stay attached to the chart and are only hidden, so Rebuild can reuse them when
        // it switches back to bar or line.
        axisX_->setVisible(false);
        axisY_->setVisible(false);
    } else {
        QBarCategoryAxis *axisX = axisX_;
        QValueAxis *axisY = axisY_;
        axisX->clear();
        QStringList categories;
        for (const TChartPoint &p : points)
            categories.append(p.Label);
        axisX->append(categories);
        axisX->setLabelsVisible(labelsVisible_);
        // An angle of 90 is drawn as -90. Any other value lays the labels flat.
        axisX->setLabelsAngle(labelsAngle_ == 90 ? -90 : 0);
        // The range always includes 0 because lo and hi start there. Values 3..8 give 0..8.4
        // before rounding. An empty or all-zero page gives 0..1.05.
        double lo = 0, hi = 0;
        for (const TChartPoint &p : points) {
            lo = std::min(lo, p.Value);
            hi = std::max(hi, p.Value);
        }
        if (hi <= lo)
            hi = lo + 1;
        axisY->setRange(lo, hi * 1.05);
        axisY->setTickCount(6);
        // applyNiceNumbers may widen the range to round tick values, so the final range can differ
        // from the one set just above.
        axisY->applyNiceNumbers();
        axisX->setVisible(axesVisible_);
        axisY->setVisible(axesVisible_);
        if (active_ == TSeriesKind::Bar) {
            // A stacked series with one non-zero set per category draws each bar at full width in
            // its own colour. For 3 points the sets are {v0,0,0}, {0,v1,0} and {0,0,v2}.
            auto *bars = new QStackedBarSeries;
            bars->setBarWidth(kBarWidth);
            // One set per point, holding only that point's value, so that
            // every bar has its own colour.
            for (int j = 0; j < int(points.size()); ++j) {
                auto *set = new QBarSet(points[size_t(j)].Label);
                for (int k = 0; k < int(points.size()); ++k)
                    set->append(k == j ? points[size_t(j)].Value : 0.0);
                set->setColor(points[size_t(j)].Color);
                set->setBorderColor(points[size_t(j)].Color.darker(150));
                bars->append(set);
            }
            chart_->addSeries(bars);
            bars->attachAxis(axisX);
            bars->attachAxis(axisY);
        } else {
            auto *line = new QLineSeries;
            line->setPen(QPen(QColor(30, 70, 200), 2.5));
            line->setPointsVisible(false); // the markers are drawn in the points' colours
            for (int j = 0; j < int(points.size()); ++j)
                line->append(j, points[size_t(j)].Value);
            chart_->addSeries(line);
            line->attachAxis(axisX);
            line->attachAxis(axisY);
        }
    }

    // The legend's room on the left; the depth's room on the right and top.
    const double legendWidth = std::min(legend_->WidthFor(LegendEntries()), std::max(60.0, width() * 0.4));
    const int depth = threeD_ ? int(kDepth) : 0;
    chart_->setMargins(QMargins(int(legendWidth) + 14, 6 + depth, 8 + depth, 6));
    // Called directly as well, because plotAreaChanged fires only when the margins actually move
    // the plot.
    UpdateDecorations();
}

void TChart::UpdateDecorations()
{
    if (updating_ > 0)
        return;
    ClearDecorations();
    const QRectF plot = chart_->plotArea();
    // The legend is refitted every time. Its height is the plot's height, and its width cap is the
    // space left of the plot (at least 60 px).
    legend_->setPos(8, plot.top());
    {
        std::vector<TLegendLine> lines = LegendEntries();
        const double w = std::min(legend_->WidthFor(lines), std::max(60.0, plot.left() - 14));
        legend_->SetLines(std::move(lines), w, std::max(0.0, plot.height()));
    }
    // With no plot area or no series only the legend is kept.
    if (plot.isEmpty() || chart_->series().isEmpty())
        return;
    // Each item is parented to the chart, stacked by z and recorded, so that the next
    // ClearDecorations deletes it.
    auto addItem = [this](QGraphicsItem *item, double z = kDepthZ) {
        item->setParentItem(chart_);
        item->setZValue(z);
        depthItems_.push_back(item);
    };
    // Rebuild adds exactly one series, so the first one is the active one.
    QAbstractSeries *series = chart_->series().first();
    const std::vector<TChartPoint> points = ShownPoints();
    // Markers are drawn whether or not 3D is on, because the line series' own points are hidden.
    if (active_ == TSeriesKind::Line) {
        // The line's points, one colour each, above the line.
        for (int j = 0; j < int(points.size()); ++j) {
            const QPointF at = chart_->mapToPosition(QPointF(j, points[size_t(j)].Value), series);
            auto *marker = new QGraphicsEllipseItem(at.x() - kMarkerRadius, at.y() - kMarkerRadius,
                                                   2 * kMarkerRadius, 2 * kMarkerRadius);
            marker->setBrush(points[size_t(j)].Color);
            marker->setPen(QPen(points[size_t(j)].Color.darker(160), 1));
            addItem(marker, kMarkerZ);
        }
    }
    if (!threeD_)
        return;

    // Depth runs up and to the right in scene coordinates, where y grows downwards.
    const QPointF depth(kDepth, -kDepth);

    if (active_ == TSeriesKind::Bar) {
        for (int j = 0; j < int(points.size()); ++j) {
            const QColor c = points[size_t(j)].Color;
            // The bar's left edge at value 0 and its right edge at the bar's value. min/max pick
            // the upper and lower edges, so for a negative value the top face sits on the zero
            // line.
            const QPointF base = chart_->mapToPosition(QPointF(j - kBarWidth / 2, 0), series);
            const QPointF top = chart_->mapToPosition(QPointF(j + kBarWidth / 2, points[size_t(j)].Value), series);
            const double left = base.x(), right = top.x();
            const double y0 = base.y(), y1 = top.y();
            const double upper = std::min(y0, y1), lower = std::max(y0, y1);
            QPolygonF topFace({QPointF(left, upper), QPointF(right, upper), QPointF(right, upper) + depth,
                               QPointF(left, upper) + depth});
            QPolygonF sideFace({QPointF(right, upper), QPointF(right, lower), QPointF(right, lower) + depth,
                                QPointF(right, upper) + depth});
            auto *t = new QGraphicsPolygonItem(topFace);
            t->setBrush(c.lighter(125));
            t->setPen(QPen(c.darker(150), 1));
            auto *side = new QGraphicsPolygonItem(sideFace);
            side->setBrush(c.darker(140));
            side->setPen(QPen(c.darker(170), 1));
            addItem(t);
            addItem(side);
        }
    } else if (active_ == TSeriesKind::Line) {
        // One ribbon per segment, so n points give n-1 ribbons and a single point gives none.
        for (int j = 0; j + 1 < int(points.size()); ++j) {
            const QPointF a = chart_->mapToPosition(QPointF(j, points[size_t(j)].Value), series);
            const QPointF b = chart_->mapToPosition(QPointF(j + 1, points[size_t(j + 1)].Value), series);
            auto *ribbon = new QGraphicsPolygonItem(QPolygonF({a, b, b + depth, a + depth}));
            ribbon->setBrush(QColor(120, 150, 230));
            ribbon->setPen(QPen(QColor(30, 60, 160), 1));
            addItem(ribbon);
        }
    } else {
        // In pie mode Rebuild adds only a QPieSeries, so the cast matches.
        auto *pie = static_cast<QPieSeries *>(series);
        // The radius uses the pie-size fraction of the plot's smaller side. For example, a 400×300
        // plot with 0.62 gives 300*0.62/2 = 93 px.
        const double radius = std::min(plot.width(), plot.height()) * pie->pieSize() / 2;
        const QPointF centre(plot.left() + plot.width() * pie->horizontalPosition(),
                             plot.top() + plot.height() * pie->verticalPosition());
        const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        const QList<QPieSlice *> slices = pie->slices();
        for (QPieSlice *slice : slices) {
            // The slice's rim: the slice shifted down step by step.
            QPainterPath wedge;
            wedge.moveTo(circle.center());
            // QPieSlice angles are clockwise from 12 o'clock, while arcTo counts counterclockwise
            // from 3 o'clock. Hence the start of 90 - start and the negative span.
            wedge.arcTo(circle, 90 - slice->startAngle(), -slice->angleSpan());
            wedge.closeSubpath();
            QPainterPath rim;
            rim.setFillRule(Qt::WindingFill);
            // kDepth copies shifted 1..12 px down merge into a solid rim. WindingFill makes the
            // overlapping copies fill rather than cancel each other out.
            for (int k = 1; k <= int(kDepth); ++k)
                rim.addPath(wedge.translated(0, k));
            auto *item = new QGraphicsPathItem(rim);
            item->setBrush(slice->brush().color().darker(150));
            item->setPen(Qt::NoPen);
            addItem(item);
        }
    }
}

void TChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The legend's height and the decorations' pixel positions depend on the widget's size.
    UpdateDecorations();
}

void TChart::DrawInto(QPainter &painter, const QRectF &target)
{
    // Renders the whole visible viewport, including the legend and depth items, keeping the aspect
    // ratio inside target.
    view_->render(&painter, target, view_->viewport()->rect(), Qt::KeepAspectRatio);
}

} // namespace qb::chart
