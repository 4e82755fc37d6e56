/*
 * Drives list reports from in-memory records and from a table, then checks the pages they produce.
 * Some tests check the column and page arithmetic directly. Others render each recorded page into
 * an image and count dark pixels to see lines and font styles. Pages reach a file through
 * TPageFileWriter, or a PDF through TPagePlayer, by way of the document's PageSink.
 * TPageFileReader reads that file back, even while it is still being written. The PDF test checks
 * the report's text with pdftotext.
 */
#include "report_fixture.h"
#include "filter_list.h"
#include "print_document.h"
#include "program_state.h"
#include "report_gen.h"
#include "report_pages.h"
#include "report_source.h"
#include "table.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QDataStream>
#include <gtest/gtest.h>

using namespace qb::reports;
using qb::print::TPrintDocument;

namespace {

// Records held in memory: per record one text per column (numbers as text).
class TListSource : public TRecordSource {
public:
    // The rows are copied into the source, and the cursor starts before the first row.
    explicit TListSource(std::vector<std::vector<QString>> rows) : rows_(std::move(rows)) {}
    bool Next() override
    {
        // Stops after the last row, so an empty list returns false at once and Text is never
        // reached.
        if (at_ + 1 >= int(rows_.size()))
            return false;
        ++at_;
        return true;
    }
    QString Text(int c) override { return rows_[size_t(at_)][size_t(c)]; }
    long double Number(int c) override { return rows_[size_t(at_)][size_t(c)].toDouble(); }
    QImage Picture(int) override { return QImage(); }
    // The number of records fetched so far, one more than the current index. It lets the tests see
    // how many records a report asked for.
    int Read() const { return at_ + 1; }

private:
    std::vector<std::vector<QString>> rows_;
    int at_ = -1;
};

TColumnField Field(const char *label, TFieldKind kind, int size = 40)
{
    TColumnField f;
    f.Label = label;
    f.Kind = kind;
    f.Size = size;
    // Only number fields get decimals.
    f.Decimals = kind == TFieldKind::Number;
    return f;
}

QImage Render(const TPrintDocument &doc, const QPicture &page)
{
    // The image has the paper's size in the document's units and starts white. The recorded page
    // is then played at its origin.
    QImage image(doc.PaperRect().size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawPicture(0, 0, page);
    return image;
}

int DarkPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    // Both bounds are inclusive, matching QRect's right and bottom. A pixel counts as dark when
    // its gray level is below 128.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

} // namespace

TEST(ReportLayout, ColumnsPastThePrintableWidthAreNarrowedAndDropped)
{
    struct Case {
        int orientation;
        std::vector<int> widths;
        std::vector<double> fitted;
    } cases[] = {
        {0, {300, 300, 300, 300}, {3, 3, 0.5}}, // Letter portrait: 6.5 inches
        {1, {300, 300, 300, 300}, {3, 3, 3}},   // landscape: 9 inches
        {0, {200, 200}, {2, 2}},
    };
    for (const Case &c : cases) {
        TReportRec def;
        def.Orientation = c.orientation;
        for (size_t i = 0; i < c.widths.size(); ++i)
            def.Columns.push_back(MakeColumn(int(i), c.widths[i]));
        const QPageLayout layout = ReportPageLayout(def);
        // The printable width is the paper width less both margins, in inches.
        const double printable = layout.fullRect(QPageLayout::Inch).width() - layout.margins(QPageLayout::Inch).left()
            - layout.margins(QPageLayout::Inch).right();
        // Widths are hundredths of an inch. On 6.5 inches, four 3-inch columns keep 3 and 3, the
        // third shrinks to the 0.5 left over, and the fourth is dropped. On 9 inches, three fit
        // whole and the fourth goes.
        const std::vector<double> widths = FitColumns(def, printable);
        ASSERT_EQ(widths.size(), c.fitted.size());
        for (size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.fitted[i], 1e-9);
        EXPECT_EQ(def.Columns.size(), c.fitted.size()); // dropped from the definition too
    }
}

TEST(ReportLayout, PageChecksUseTheOrientedWidthAndHeight)
{
    struct Case {
        const char *left, *right, *top, *bottom;
        int orientation;
        QString message;
    } cases[] = {
        {"1", "1", "1", "1", 0, QString()},
        {"4", "4", "1", "1", 0, kWidthMessage},
        {"4", "4", "1", "1", 1, QString()}, // 11 inches across in landscape
        {"1", "1", "4", "4", 1, kHeightMessage},
        {"x", "1", "1", "1", 0, QString()}, // unreadable counts as 0
    };
    for (const Case &c : cases) {
        TReportRec def;
        def.PageWidth = "8.5";
        def.PageHeight = "11";
        def.LeftMargin = c.left, def.RightMargin = c.right, def.TopMargin = c.top, def.BottomMargin = c.bottom;
        def.Orientation = c.orientation;
        // On 8.5 by 11 paper, 4-inch side margins leave half an inch across in portrait and give
        // the width message. Landscape makes the width 11 but the height 8.5, so 4-inch top and
        // bottom margins give the height message.
        EXPECT_EQ(CheckPage(def), c.message) << c.left << c.top << c.orientation;
    }
}

TEST(ReportLayout, TotalsOnlyWithNumericColumnsAndOneRecordModeReadsOne)
{
    struct Case {
        int layout;
        bool numeric;
        bool oneRecord;
        bool totals;
        int read;
    } cases[] = {
        {0, false, false, false, 3}, {1, false, false, false, 3}, {0, true, false, true, 3},
        {1, true, false, true, 3},   {0, true, true, true, 1},    {1, false, true, false, 1},
    };
    for (const Case &c : cases) {
        TReportRec def;
        def.Layout = c.layout;
        def.Columns = {MakeColumn(0, 200), MakeColumn(1, 150)};
        std::vector<TColumnField> fields = {Field("Name", TFieldKind::Text),
                                            Field("Price", c.numeric ? TFieldKind::Number : TFieldKind::Text)};
        TListSource source({{"a", "1.5"}, {"b", "2"}, {"c", "3"}});
        TPrintDocument doc(ReportPageLayout(def));
        TReportOptions options;
        options.OneRecord = c.oneRecord;
        // Totals appear only when a column is numeric, in both layouts. One-record mode reads one
        // of the three records. Every case fits on one page.
        const TReportRunResult r = RunListReport(doc, def, fields, source, options);
        EXPECT_EQ(r.Totals, c.totals) << c.layout << c.numeric;
        EXPECT_EQ(source.Read(), c.read) << c.layout << c.oneRecord;
        EXPECT_EQ(r.Pages, 1);
    }
}

TEST(ReportLayout, GridWithoutFieldNamesDrawsAnEmptyBoxedHeaderRow)
{
    struct Case {
        int fieldNames, grid;
        bool lines;
    } cases[] = {{1, 0, true}, {1, 1, false}};
    for (const Case &c : cases) {
        TReportRec def;
        def.FieldNames = c.fieldNames;
        def.Grid = c.grid;
        def.PageNumOption = kPageNumNone;
        def.Columns = {MakeColumn(0, 200), MakeColumn(1, 200)};
        std::vector<TColumnField> fields = {Field("Name", TFieldKind::Text), Field("Other", TFieldKind::Text)};
        // With no records, only the header row is drawn on the single page.
        TListSource source({});
        TPrintDocument doc(ReportPageLayout(def));
        RunListReport(doc, def, fields, source, {});
        ASSERT_EQ(doc.PageCount(), 1);
        const QImage image = Render(doc, doc.Pages()[0]);
        // Widened by two units on the left, top and right, so lines lying on the edges of the text
        // rectangle are counted.
        const QRect header = doc.TextRect().toRect().adjusted(-2, -2, 2, 0);
        // In a band 40 units tall, field names with grid 0 give lines across both 2-inch columns,
        // while grid 1 leaves the band blank.
        const int dark = DarkPixels(image, QRect(header.left(), header.top(), header.width(), 40));
        if (c.lines)
            EXPECT_GT(dark, 2 * int(4 * doc.UnitsPerInch())); // top and bottom lines of 4 inches
        else
            EXPECT_EQ(dark, 0);
    }
}

TEST(ReportLayout, TextIsShortenedFromTheEndAndMemosContinueOnTheNextPage)
{
    TReportRec def;
    // The serial column is half an inch wide for 50 W characters, so its text must be shortened.
    // The memo gets 3 inches.
    def.Columns = {MakeColumn(0, 50), MakeColumn(1, 300)};
    QString memo;
    for (int i = 0; i < 400; ++i)
        memo += QStringLiteral("line%1 ").arg(i);
    std::vector<TColumnField> fields = {Field("Serial", TFieldKind::Text, 50), Field("Notes", TFieldKind::Memo)};
    TListSource source({{QString(50, QLatin1Char('W')), memo}});
    TPrintDocument doc(ReportPageLayout(def));
    const TReportRunResult r = RunListReport(doc, def, fields, source, {});
    // A 400-word memo in a single record runs past the first page and continues on another.
    EXPECT_GE(r.Pages, 2);

    QStringList lines = WrapText(doc, memo, 1.0 * doc.UnitsPerInch());
    EXPECT_GT(lines.size(), 50);
    // Joined with single spaces, the lines equal the trimmed memo, so wrapping splits only at
    // spaces and loses no word.
    EXPECT_EQ(lines.join(QLatin1Char(' ')).toStdString(), memo.trimmed().toStdString());
    for (const QString &line : lines)
        EXPECT_LE(doc.TextWidth(line), doc.UnitsPerInch());
}

// The report font's strike-out style reaches the page: a struck-out value
// darkens more of its cell than the same value without it.
TEST(ReportLayout, StrikeOutStyleIsPrinted)
{
    // Prints one 4-inch column holding a row of o at size 14 in the given style, and counts the
    // dark pixels inside the text rectangle.
    const auto ink = [](quint8 style) {
        TReportRec def;
        def.FieldNames = 1;
        def.Grid = 1;
        def.PageNumOption = kPageNumNone;
        def.FontStyle = style;
        def.FontSize = 14;
        def.Columns = {MakeColumn(0, 400)};
        std::vector<TColumnField> fields = {Field("Name", TFieldKind::Text)};
        TListSource source({{QStringLiteral("oooooooooooooooooooo")}});
        TPrintDocument doc(ReportPageLayout(def));
        RunListReport(doc, def, fields, source, {});
        const QImage image = Render(doc, doc.Pages().first());
        return DarkPixels(image, doc.TextRect().toRect());
    };
    const int plain = ink(0);
    // The plain run must show some ink, so the comparison below is never 0 against 0.
    EXPECT_GT(plain, 0);
    EXPECT_GT(ink(kStyleStrikeOut), plain);
}

TEST(ReportLayout, NumbersHaveThousandsSeparatorsAndTheFieldsDecimals)
{
    // With decimals on, the value keeps two rounded places, so .891 becomes .89. With decimals
    // off, it rounds to a whole number.
    EXPECT_EQ(FormatReportNumber(1234567.891L, true), "1,234,567.89");
    EXPECT_EQ(FormatReportNumber(1234567.891L, false), "1,234,568");
    // A value that rounds to zero is printed without a minus sign.
    EXPECT_EQ(FormatReportNumber(-0.001L, true), "0.00");
    EXPECT_EQ(FormatReportNumber(-1000, false), "-1,000");
}

TEST(ReportPages, WorkFileGivesBackEveryPageAndItsPaper)
{
    QTemporaryDir dir;
    TReportRec def;
    def.Orientation = 1;
    def.Columns = {MakeColumn(0, 200)};
    std::vector<TColumnField> fields = {Field("Name", TFieldKind::Text)};
    std::vector<std::vector<QString>> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back({QStringLiteral("Name %1").arg(i)});
    TListSource source(rows);
    const QString path = dir.filePath("temp$$$.rpt");
    TPageFileWriter writer(path, ReportPageLayout(def));
    TPrintDocument doc(ReportPageLayout(def));
    // Each finished page goes to the work file as soon as it ends.
    doc.PageSink = [&](const QPicture &page) { writer.Add(page); };
    const TReportRunResult r = RunListReport(doc, def, fields, source, {});
    // Close must succeed before the reader opens the file.
    ASSERT_TRUE(writer.Close());
    EXPECT_GT(r.Pages, 1);
    TPageFileReader reader(path);
    ASSERT_TRUE(reader.Ok());
    EXPECT_EQ(reader.PageCount(), r.Pages);
    // The paper layout is stored in the file, so the reader gets landscape back.
    EXPECT_EQ(reader.Layout().orientation(), QPageLayout::Landscape);
    EXPECT_FALSE(reader.Page(r.Pages - 1).isNull());
}

// A filtered view is a key range of its mark on a filtered order: the
// report reads the records of that mark only, in the tag's order, and the
// same records as without the range.
TEST(ReportSource, FilteredViewsReadTheirMarksKeyRange)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("data.dbf").toStdString();
    qb::engine::createTable(path, qb::store::RecordDescriptors());
    {
        auto c = qb::engine::Cursor::open(path);
        for (int i = 1; i <= 12; ++i) {
            c->append();
            c->setText(0, std::to_string(i));
            // Field 1 holds 0 for records 3, 6, 9 and 12 and 2 for the rest.
            c->setText(1, i % 3 == 0 ? "0" : "2");
            // The title letters run backwards: record 1 gets l and record 12 gets a.
            c->setText(2, "Title " + std::string(1, char('a' + (12 - i))));
            c->post();
        }
    }
    // The block above ends the cursor c before the table is opened exclusively. This adds FTITLE,
    // whose key is the mark followed by the upper-cased title.
    qb::engine::Cursor::open(path, qb::engine::OpenMode::Exclusive)
        ->addTag({"FTITLE", "FILTERMARK+UPPER(TITLE)", false});
    TReportRec def;
    def.Columns = {MakeColumn(0, 200)};
    const auto titles = [&](int state, const std::string &range) {
        // Reads column 0 of each record the source yields through FTITLE, in the given filter
        // state and key range.
        TTableSource source(path, "FTITLE", state, def, 0, range);
        QStringList out;
        while (source.Next())
            out << source.Text(0).trimmed();
        return out;
    };
    // Records 3, 6, 9 and 12 fail the filter; titles run backwards.
    const QStringList normal = {"Title b", "Title c", "Title e", "Title f", "Title h", "Title i",
                                "Title k", "Title l"};
    const QStringList reversed = {"Title a", "Title d", "Title g", "Title j"};
    // An empty range gives the same records as the mark's range, sorted by title. The reversed
    // state reads the four records marked 0, and the all-records state reads all 12.
    EXPECT_EQ(titles(qb::store::FilterNormal, "2"), normal);
    EXPECT_EQ(titles(qb::store::FilterNormal, ""), normal);
    EXPECT_EQ(titles(qb::store::FilterReversed, "0"), reversed);
    EXPECT_EQ(titles(qb::store::FilterReversed, ""), reversed);
    EXPECT_EQ(titles(qb::store::FilterAllRecords, "").size(), 12);
}

// The preview reads the work file while the report still writes it: a
// reader opened after the first page follows each page written whole, and a
// page only partly on disk waits for its end.
TEST(ReportPages, ReaderFollowsAFileStillBeingWritten)
{
    QTemporaryDir dir;
    TReportRec def;
    const QString path = dir.filePath("temp$$$.rpt");
    TPageFileWriter writer(path, ReportPageLayout(def));
    TPageFileReader early(path);
    ASSERT_TRUE(early.Ok()) << "the paper is on disk before any page";
    // The writer puts the paper layout on disk when it is built, so a reader opened at once is
    // valid but sees no pages.
    EXPECT_EQ(early.PageCount(), 0);
    TPrintDocument doc(ReportPageLayout(def));
    QList<QPicture> made;
    // Pages are collected here, so the test decides when each one reaches the file.
    doc.PageSink = [&](const QPicture &page) { made.append(page); };
    for (int i = 0; i < 3; ++i) {
        doc.PrintCentered(QStringLiteral("Page %1").arg(i + 1));
        // Each centred line followed by a page end makes one whole page.
        doc.EndCurrentPage();
    }
    ASSERT_EQ(made.size(), 3);
    ASSERT_TRUE(writer.Add(made[0]));
    TPageFileReader reader(path);
    // A reader opened now sees the one page already written.
    EXPECT_EQ(reader.PageCount(), 1);
    ASSERT_TRUE(writer.Add(made[1]));
    // Refresh returns the new count, and the reader opened before any page catches up as well.
    EXPECT_EQ(reader.Refresh(), 2);
    EXPECT_EQ(early.Refresh(), 2);
    EXPECT_EQ(reader.Page(1).size(), made[1].size());
    // Half a page block on disk: not a page yet.
    QByteArray block;
    {
        QDataStream out(&block, QIODevice::WriteOnly);
        // The page bytes go out as a length-prefixed QByteArray, the way a page block is stored.
        // The block is then appended to the file directly, bypassing the writer.
        out << QByteArray(made[2].data(), qsizetype(made[2].size()));
    }
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::Append));
    raw.write(block.left(block.size() / 2));
    raw.flush();
    // With only half the block on disk, the count stays at 2.
    EXPECT_EQ(reader.Refresh(), 2);
    raw.write(block.mid(block.size() / 2));
    raw.close();
    // Once the rest arrives, page 3 appears with the size it was made with.
    EXPECT_EQ(reader.Refresh(), 3);
    EXPECT_EQ(reader.Page(2).size(), made[2].size());
    writer.Close();
}

// A report of 1,000 records of the program's table written to a PDF file.
TEST(ReportPdf, ThousandRecordsWithTitlePageLinesAndTotals)
{
    QTemporaryDir dir;
    ResetProgramState();
    const std::string table = dir.filePath("data.dbf").toStdString();
    MakeReportTable(table, 1000);
    TReportRec def;
    def.Title = "Software Inventory";
    def.Columns = {MakeColumn(0, 200), MakeColumn(1, 120), MakeColumn(5, 100), MakeColumn(6, 100),
                   MakeColumn(22, 150)};
    auto cursor = qb::engine::Cursor::open(table, qb::engine::OpenMode::ReadOnly);
    // The report fields are built from the definition's columns, the table's fields and the
    // program's labels.
    std::vector<TColumnField> fields = ReportFields(def, cursor->fields(), qb::store::FieldLabels());
    TTableSource source(table, "", 0, def);
    const QString pdf = dir.filePath("report.pdf");
    QPdfWriter writer(pdf);
    writer.setResolution(300);
    writer.setPageLayout(ReportPageLayout(def));
    // TPagePlayer draws each page it is given onto the PDF writer, and Finish must succeed to end
    // the file.
    qb::print::TPagePlayer player(writer);
    TPrintDocument doc(ReportPageLayout(def));
    doc.PageSink = [&](const QPicture &page) { player.Add(page); };
    TReportOptions options;
    options.DateText = "12/13/2026";
    const TReportRunResult r = RunListReport(doc, def, fields, source, options);
    ASSERT_TRUE(player.Finish());
    ASSERT_GT(r.Pages, 10);
    EXPECT_TRUE(r.Totals);

    QProcess text;
    // pdftotext must be on the path. With -layout and "-", the page text goes to standard output.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_EQ(out.count("Software Inventory"), 1); // the title on the first page only
    for (int p = 1; p <= r.Pages; ++p)
        EXPECT_TRUE(out.contains(QStringLiteral("Page %1\n").arg(p)) || out.contains(QStringLiteral("Page %1 ").arg(p)))
            << p;
    EXPECT_TRUE(out.contains("Totals:"));
    EXPECT_TRUE(out.contains("12,500.00"));
    // The last record, 1000, reached the output.
    EXPECT_TRUE(out.contains("Application 1000"));

    // Two page images for the documentation, when asked for.
    const QString shots = qEnvironmentVariable("QB_REPORT_SHOTS");
    // Only when QB_REPORT_SHOTS names a directory does pdftoppm write the first and last pages
    // there as PNG at 50 dpi.
    if (!shots.isEmpty()) {
        QProcess::execute("pdftoppm", {"-png", "-r", "50", "-f", "1", "-l", "1", pdf, shots + "/report_columns_page1"});
        QProcess::execute("pdftoppm", {"-png", "-r", "50", "-f", QString::number(r.Pages), "-l",
                                       QString::number(r.Pages), pdf, shots + "/report_columns_last"});
    }
}
