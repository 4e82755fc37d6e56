/*
 * Tests the summary. ComputeSummary reads one field from each record of the SummaryTableTest table
 * that the filter state admits, groups the records by that field's text, and fills a TSummary; the
 * key, count, amount and percent lists are read after Sort. TSummary is also filled directly
 * through Add to test ordering and case folding. BuildGraphData turns key and amount texts into
 * graph points and pie slices, and the print helpers lay the table out on pages and write a PDF.
 * Text outputs take a TLocaleFormats, and the empty braces pass the default dot-decimal formats.
 */
#include "summary.h"
#include "summary_fixture.h"
#include "summary_graph.h"
#include "summary_print.h"

#include <QFile>

using namespace qb::summary;
using qb::engine::Decimal;
using qb::store::TLocaleFormats;

namespace {

// D dereferences the parse result without checking it, so every literal passed here must be a
// valid decimal.
Decimal D(const char *text) { return *Decimal::parse(text); }

// Comma decimals with dot grouping show whether amounts, percents and number keys follow the given
// formats.
TLocaleFormats CommaDecimals()
{
    TLocaleFormats f;
    f.DecimalSeparator = QStringLiteral(",");
    f.ThousandSeparator = QStringLiteral(".");
    return f;
}

} // namespace

TEST_F(SummaryTableTest, GroupsCaseInsensitivelyAsFirstMetWithCountsAndAmounts)
{
    // Keys group regardless of case and keep the spelling first met, so "Borland" and "acme" are
    // shown. Each percent is taken from the 17.75 total to one decimal: 4.00 gives 22.5, 3.25
    // gives 18.3 and 10.50 gives 59.2.
    Add({{"Borland", "10.50"}, {"acme", "1"}, {"BORLAND", ""}, {"Acme", "2.25"}, {"", "4"}});
    TSummary s;
    ComputeSummary(path, kProducer, qb::store::FilterAllRecords, s);
    s.Sort(TSummaryOrder::Name);
    EXPECT_EQ(s.Keys(), QStringList({"", "acme", "Borland"}));
    EXPECT_EQ(s.CountTexts(), QStringList({"1", "2", "2"}));   // a blank amount still counts
    EXPECT_EQ(s.AmountTexts({}), QStringList({"4.00", "3.25", "10.50"}));
    EXPECT_EQ(s.PercentTexts({}), QStringList({"22.5", "18.3", "59.2"}));
    EXPECT_EQ(s.TotalCountText(), "5");
    EXPECT_EQ(s.TotalAmountText({}), "17.75");
    EXPECT_TRUE(s.CanGraph());
}

TEST_F(SummaryTableTest, FilterStateDecidesWhichMarksCount)
{
    // The marks are 2, 0, blank and 2 on amounts 1, 2, 4 and 8. All records give 15, FilterNormal
    // keeps the two marked 2 (1 + 8 = 9), and FilterReversed keeps the other two (2 + 4 = 6), so a
    // blank mark counts as unmarked.
    Add({{"A", "1", "", "2"}, {"A", "2", "", "0"}, {"A", "4", "", ""}, {"A", "8", "", "2"}});
    struct Case {
        qb::store::TFilterState state;
        const char *amount;
        int count;
    };
    for (const Case &c : {Case{qb::store::FilterAllRecords, "15.00", 4}, Case{qb::store::FilterNormal, "9.00", 2},
                          Case{qb::store::FilterReversed, "6.00", 2}}) {
        TSummary s;
        ComputeSummary(path, kProducer, c.state, s);
        // ASSERT stops this case if the single producer splits into more than one group.
        ASSERT_EQ(s.Count(), 1) << int(c.state);
        EXPECT_EQ(s.TotalCount(), c.count) << int(c.state);
        EXPECT_EQ(s.TotalAmountText({}), c.amount) << int(c.state);
    }
}

TEST_F(SummaryTableTest, DateFieldsGroupByYearAndMonthWithTheBlankDateAs99_12)
{
    // Keys are yy/mm, so both March 2024 dates share 24/03, and the December dates of 2000 and
    // 1999 stay apart. The blank date joins 19991215 in 99/12, giving that key a count of 2.
    Add({{"x", "1", "20240305"}, {"x", "1", "20240331"}, {"x", "1", ""}, {"x", "1", "20001201"}, {"x", "1", "19991215"}});
    TSummary s;
    ComputeSummary(path, kVDate, qb::store::FilterAllRecords, s);
    s.Sort(TSummaryOrder::Name);
    // The blank date is day 0 of the old calendar count: December 1899.
    EXPECT_EQ(s.Keys(), QStringList({"00/12", "24/03", "99/12"}));
    EXPECT_EQ(s.CountTexts(), QStringList({"1", "2", "2"}));
}

TEST_F(SummaryTableTest, NumberFieldsGroupByTheirTextInTheLocalesNotation)
{
    // 12.5 and 12.50 are one number and fall under one key, written with two decimals and the
    // formats' comma; the blank price gets its own empty key, which sorts first.
    Add({{"x", "12.5"}, {"x", "12.50"}, {"x", ""}, {"x", "3"}});
    TSummary s;
    ComputeSummary(path, kPrice, qb::store::FilterAllRecords, s, {}, CommaDecimals());
    s.Sort(TSummaryOrder::Name);
    EXPECT_EQ(s.Keys(), QStringList({"", "12,50", "3,00"}));
    EXPECT_EQ(s.CountTexts(), QStringList({"1", "2", "1"}));
}

TEST_F(SummaryTableTest, ZeroTotalShowsZeroPercentAndAllowsPrintButNotGraph)
{
    // With a zero total, each percent shows 0.0 instead of being divided; CanPrint is still true,
    // but CanGraph is false.
    Add({{"A", "0"}, {"B", ""}});
    TSummary s;
    ComputeSummary(path, kProducer, qb::store::FilterAllRecords, s);
    EXPECT_EQ(s.PercentTexts({}), QStringList({"0.0", "0.0"}));
    EXPECT_TRUE(s.CanPrint());
    EXPECT_FALSE(s.CanGraph());
}

TEST_F(SummaryTableTest, ServesTheWindowWhileReadingAndRefusesAMissingField)
{
    for (int i = 0; i < 3; ++i)
        Add({{"A", "1"}, {"B", "1"}, {"C", "1"}, {"D", "1"}, {"E", "1"}, {"F", "1"}, {"G", "1"}, {"H", "1"},
             {"I", "1"}, {"J", "1"}});
    // 30 records: no turn is due; a large table gets one every few hundred.
    int turns = 0;
    TSummary s;
    ComputeSummary(path, kProducer, qb::store::FilterAllRecords, s, [&] { ++turns; });
    EXPECT_EQ(s.TotalCount(), 30);
    EXPECT_EQ(turns, 0);
    // A field number outside the layout throws EngineError and leaves s with no groups, even
    // though it held ten from the previous call; a missing table file throws as well.
    EXPECT_THROW(ComputeSummary(path, 99, qb::store::FilterAllRecords, s), qb::engine::EngineError);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_THROW(ComputeSummary(path + ".missing", kProducer, qb::store::FilterAllRecords, s),
                 qb::engine::EngineError);
}

TEST(SummaryOrder, ValueOrderPutsTheLaterOfEqualAmountsFirst)
{
    // Name order gives Ay, Bee, Cee, Dee. Value order sorts by amount descending and reverses the
    // current order of ties, giving Bee, Ay, Dee, Cee; sorting by value again reverses the ties
    // back.
    TSummary s;
    s.Add("Cee", D("3"));
    s.Add("Bee", D("5"));
    s.Add("Ay", D("5"));
    s.Add("Dee", D("3"));
    s.Sort(TSummaryOrder::Name);
    EXPECT_EQ(s.Keys(), QStringList({"Ay", "Bee", "Cee", "Dee"}));
    s.Sort(TSummaryOrder::Value);
    EXPECT_EQ(s.Keys(), QStringList({"Bee", "Ay", "Dee", "Cee"}));
    // Value order again starts from the order shown: the ties flip back.
    s.Sort(TSummaryOrder::Value);
    EXPECT_EQ(s.Keys(), QStringList({"Ay", "Bee", "Cee", "Dee"}));
    // Lookups follow the new order.
    s.Add("bee", D("1"));
    EXPECT_EQ(s.Items()[size_t(s.IndexOf("BEE"))].Rec.Count, 2);
}

TEST(SummaryOrder, LetterCaseBeyondAsciiGroupsAndSortsLikeAscii)
{
    // Accented capitals fold with their lower-case forms, so Émile and éMILE form one group, as do
    // Zeta and ZETA. In name order both accented keys come after all ASCII letters, which puts
    // Ärger and Émile after Zeta.
    TSummary s;
    for (const char *key : {"Zeta", "\u00c9mile", "alpha", "\u00e9MILE", "ZETA", "\u00c4rger"})
        s.Add(QString::fromUtf8(key), D("1"));
    s.Sort(TSummaryOrder::Name);
    EXPECT_EQ(s.Keys(), QStringList({"alpha", "Zeta", QString::fromUtf8("\u00c4rger"), QString::fromUtf8("\u00c9mile")}));
    EXPECT_EQ(s.CountTexts(), QStringList({"1", "2", "1", "2"}));
    EXPECT_EQ(s.IndexOf(QString::fromUtf8("\u00c9MILE")), 3);
}

TEST(SummaryTexts, AmountsAndPercentagesUseTheLocaleSeparatorWithoutGrouping)
{
    TSummary s;
    // 1234567.5 prints with two decimals and the comma but no grouping dots. Against the net total
    // of 1234567.0, the share of -0.5 rounds to 0,0 with no minus sign.
    s.Add("a", D("1234567.5"));
    s.Add("b", D("-0.5"));
    EXPECT_EQ(s.AmountTexts(CommaDecimals()), QStringList({"1234567,50", "-0,50"}));
    EXPECT_EQ(s.PercentTexts(CommaDecimals()), QStringList({"100,0", "0,0"}));
    // DateKey writes the two-digit year, a slash and the two-digit month.
    EXPECT_EQ(DateKey(qb::engine::julianFromYmd(2007, 1, 31)), "07/01");
}

TEST(SummaryGraph, PieGathersSharesOfAtMostTwoPercentUnderOther)
{
    struct Case {
        QStringList amounts;
        QStringList slices; // labels of the pie
        double other;
    };
    // Points keeps every item, while slices of at most 2 percent of the total are pooled into one
    // OTHER slice, placed last, whose Value is their sum. In the fourth row, k1 and k2 at 1
    // percent each pool to 2.0, while k3 at 8 percent stays. A zero amount is left out of the pie
    // and creates no OTHER slice.
    const Case cases[] = {
        {{"98.00", "2.00"}, {"k0", "OTHER"}, 2.0},                    // exactly 2 %
        {{"97.99", "2.01"}, {"k0", "k1"}, 0},                         // just above
        {{"0.98", "0.02"}, {"k0", "OTHER"}, 0.02},                    // exact in cents, not in binary
        {{"90.00", "1.00", "1.00", "8.00"}, {"k0", "k3", "OTHER"}, 2.0},
        {{"50.00", "x", "50.00"}, {"k0", "k2"}, 0},                   // unreadable text counts 0
    };
    for (const Case &c : cases) {
        QStringList keys;
        for (int i = 0; i < c.amounts.size(); ++i)
            keys.append(QStringLiteral("k%1").arg(i));
        const TGraphData data = BuildGraphData(keys, c.amounts, {});
        EXPECT_EQ(data.Points.size(), size_t(c.amounts.size()));
        QStringList labels;
        for (const TGraphPoint &p : data.Slices)
            labels.append(p.Label);
        EXPECT_EQ(labels, c.slices) << c.amounts.join(' ').toStdString();
        // other is 0 for rows with no OTHER slice, so the value is checked only where one exists;
        // EXPECT_NEAR absorbs binary rounding.
        if (c.other > 0) {
            EXPECT_NEAR(data.Slices.back().Value, c.other, 1e-9);
        }
    }
    // Amounts written with a decimal comma read back.
    EXPECT_DOUBLE_EQ(BuildGraphData({"a"}, {"12,50"}, CommaDecimals()).Points[0].Value, 12.5);
}

TEST(SummaryGraph, ItemsPerPageReading)
{
    // ItemsPerPage starts at 10. ReadItemsPerPage gives 1 for empty text or any zero text and the
    // number otherwise.
    EXPECT_EQ(ItemsPerPage(), 10);
    for (auto [text, value] : {std::pair{"", 1}, {"0", 1}, {"00", 1}, {"5", 5}, {"99", 99}})
        EXPECT_EQ(ReadItemsPerPage(text), value) << text;
}

TEST(SummaryPrint, TableRunsOverPagesWithTotalsAndGoesToPdf)
{
    TSummaryTable table;
    table.Label = "Producer:";
    for (int i = 0; i < 150; ++i) {
        table.Keys.append(QStringLiteral("Producer %1").arg(i));
        table.Counts.append("1");
        table.Amounts.append("1.00");
        table.Percents.append("0.7");
    }
    table.TotalCount = "150";
    table.TotalAmount = "150.00";
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0.5, 0.5, 0.5, 0.5),
                       QPageLayout::Inch);
    qb::print::TPrintDocument doc(layout);
    BuildSummaryReport(doc, table);
    // About 60 rows of Arial 10 fit an A4 page under the title.
    EXPECT_GE(doc.PageCount(), 3);
    EXPECT_LE(doc.PageCount(), 5);

    QTemporaryDir dir;
    const QString pdf = dir.path() + "/summary.pdf";
    // PrintToPdf runs the given builder on its own document, and the check reads only the PDF
    // signature bytes.
    ASSERT_TRUE(qb::print::PrintToPdf(pdf, layout, [&](qb::print::TPrintDocument &d) { BuildSummaryReport(d, table); }));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
}

TEST(SummaryPrint, GraphRectangleKeepsTheWindowsProportionsOnThePaper)
{
    // The 400x200 window shape is scaled to 80 percent of the paper width (640) while keeping its
    // 2:1 ratio (320 high), and placed 10 percent in from the left and top (80, 110).
    const QRectF paper(0, 0, 800, 1100);
    EXPECT_EQ(GraphPrintRect(paper, QSizeF(400, 200)), QRectF(80, 110, 640, 320));
    // A tall window is cut at the paper's edge.
    EXPECT_EQ(GraphPrintRect(paper, QSizeF(100, 400)).bottom(), 1100);
}
