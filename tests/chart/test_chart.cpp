/*
 * Tests the chart's paging arithmetic and the legend text and automatic colours of a series. It
 * also tests the chart widget, which pages bar points but lists every pie point at once, and
 * paints itself into any rectangle of a painter.
 */
#include "chart.h"
#include "chart_model.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace qb::chart;

TEST(ChartPaging, PagesFollowPointsPerPageAndCount)
{
    struct Case {
        int perPage, count, pages, lastFirst, lastShown;
    };
    // Case{5, 12, 3, 10, 2}: 12 points at 5 per page make pages 0–4, 5–9 and 10–11, so the last
    // page starts at point 10 and shows 2. Zero per page keeps all 7 points on one page, and no
    // points still make one page.
    for (const Case &c : {Case{10, 0, 1, 0, 0}, Case{10, 10, 1, 0, 10}, Case{10, 11, 2, 10, 1}, Case{5, 12, 3, 10, 2},
                          Case{0, 7, 1, 0, 7}, Case{1, 3, 3, 2, 1}}) {
        TChartPaging p;
        p.SetPointsPerPage(c.perPage);
        p.SetPointCount(c.count);
        EXPECT_EQ(p.PageCount(), c.pages) << c.perPage << "/" << c.count;
        // Step forward until NextPage refuses; the page then equals the page count, so pages are
        // numbered from 1.
        while (p.NextPage()) {
        }
        EXPECT_EQ(p.Page(), c.pages);
        EXPECT_EQ(p.FirstPoint(), c.lastFirst);
        EXPECT_EQ(p.PointsOnPage(), c.lastShown);
        EXPECT_FALSE(p.NextPage());
    }
    // Fewer pages than the current one: the page follows.
    TChartPaging p;
    p.SetPointsPerPage(2);
    p.SetPointCount(10);
    // Page 5 of 5 at 2 points per page; at 5 per page only 2 pages remain, so the current page
    // drops to 2 and just one step back is possible.
    p.SetPage(5);
    p.SetPointsPerPage(5);
    EXPECT_EQ(p.Page(), 2);
    EXPECT_TRUE(p.PreviousPage());
    EXPECT_FALSE(p.PreviousPage());
}

TEST(ChartModel, LegendShowsEachPointsShareAndColoursDiffer)
{
    TChartSeries s;
    s.Add(30, "A");
    s.Add(10, "B");
    // 30 of a total of 40 is 75.0 %, and a zero total shows 0.0 %.
    EXPECT_EQ(LegendText(s.Points()[0], s.Total()), "A  75.0 %");
    EXPECT_EQ(LegendText(s.Points()[1], 0), "B  0.0 %");
    EXPECT_NE(s.Points()[0].Color, s.Points()[1].Color);
    // Index 16 gives the same automatic colour as index 0.
    EXPECT_EQ(AutoColor(0), AutoColor(16));
}

TEST(ChartWidget, PagesBarsKeepsThePieWholeAndDraws)
{
    TChart chart;
    chart.resize(600, 400);
    chart.BeginUpdate();
    for (int i = 0; i < 7; ++i) {
        chart.AddPoint(TSeriesKind::Bar, i + 1, QStringLiteral("P%1").arg(i));
        chart.AddPoint(TSeriesKind::Pie, i + 1, QStringLiteral("P%1").arg(i));
    }
    chart.SetPointsPerPage(3);
    chart.EndUpdate();
    chart.show();
    EXPECT_EQ(chart.PageCount(), 3);
    EXPECT_EQ(chart.ShownPoints().size(), 3u);
    // Bar values 1 to 7 total 28, so the first page's shares are 1/28 = 3.6 %, 2/28 = 7.1 % and
    // 3/28 = 10.7 %.
    EXPECT_EQ(chart.LegendLines(), QStringList({"P0  3.6 %", "P1  7.1 %", "P2  10.7 %"}));
    EXPECT_TRUE(chart.NextPage());
    EXPECT_TRUE(chart.NextPage());
    EXPECT_FALSE(chart.NextPage());
    EXPECT_EQ(chart.ShownPoints().front().Label, "P6");
    // Starting the legend at value 6 lists only the seventh point, 7/28 = 25.0 %.
    chart.SetLegendFirstValue(6);
    EXPECT_EQ(chart.LegendLines(), QStringList({"P6  25.0 %"}));

    chart.SetActiveSeries(TSeriesKind::Pie);
    chart.SetLegendFirstValue(0);
    // The pie series is not paged: all 7 points and 7 legend lines.
    EXPECT_EQ(chart.ShownPoints().size(), 7u);
    EXPECT_EQ(chart.LegendLines().size(), 7);

    // Drawn into a rectangle of a page: something other than white lands there.
    QImage page(800, 800, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    chart.DrawInto(painter, QRectF(100, 100, 600, 400));
    painter.end();
    // Every 4th pixel of the 600 x 400 target is sampled; strongly saturated ones show the chart
    // was painted there, while a pixel outside the rectangle stays white.
    int coloured = 0;
    for (int y = 100; y < 500; y += 4)
        for (int x = 100; x < 700; x += 4)
            coloured += QColor(page.pixel(x, y)).saturation() > 100;
    EXPECT_GT(coloured, 500);
    EXPECT_EQ(QColor(page.pixel(50, 50)), QColor(Qt::white));
}
