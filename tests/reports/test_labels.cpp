/*
 * Covers label definitions apart from the dialog. It checks the binary template file and its exact
 * bytes, the body encoding between list items and stored entries, moving and removing body rows,
 * stock INI files applied to a definition, unit and orientation changes, and sheet geometry
 * checks. Full label jobs are written to PDF and read back with pdftotext word boxes, so text
 * positions can be compared with the sheet's inches.
 */
#include "byte_io.h"
#include "label_def.h"
#include "label_gen.h"
#include "label_layout.h"
#include "label_stock.h"
#include "print_document.h"
#include "program_state.h"
#include "report_fixture.h"
#include "report_pages.h"

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qb::reports;
using qb::print::TLabelSheet;

namespace {

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The settings directory is the temporary one, so label.dat is written and read there.
        UseLabelTestSettings(dir);
    }

    // Writes the bytes to a file in the temporary directory and returns its path.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QTemporaryDir dir;
};

// A definition with every field away from its default.
TLabelRec Unusual()
{
    TLabelRec r;
    r.Name = "Shipping";
    r.Body = {101, 103, 207, 322};
    r.LabelType = kLabelCustom;
    r.Shape = kShapeRound;
    r.StockName = "AV 30_160";
    r.LabelWidth = "2.625";
    r.LabelHeight = "1";
    r.PitchX = "2.75";
    r.PitchY = "1";
    r.PageLeft = "0.1875";
    r.PageTop = "0.5";
    r.Across = "3";
    r.Down = "10";
    r.FirstLabel = "5";
    r.BodyLeft = "0.2";
    r.BodyTop = "0.1";
    r.BodyFontName = "Courier";
    r.BodyFontStyle = 6;
    r.BodyFontSize = 9;
    // An empty header line and a 300-character line, longer than the 255 bytes a stored text
    // keeps.
    r.HeaderText = {"From: Quill Works", "", QString(300, QLatin1Char('x'))};
    r.HeaderLeft = "0.1";
    r.HeaderTop = "0.05";
    r.HeaderFontName = "Times";
    r.HeaderFontStyle = 8;
    r.HeaderFontSize = 7;
    r.LogoFile = "/tmp/logo.bmp";
    r.LogoLeft = "2";
    r.LogoTop = "0.3";
    r.Orientation = 1;
    r.Units = 1;
    r.HeaderFontColor = 0x0000FF;
    r.BodyFontColor = 0x804020;
    r.PageWidth = "21.59";
    r.PageHeight = "27.94";
    r.PaperSize = kLabelPaperCustom;
    return r;
}

// Items written as "a +b c": a line per plain letter, "+" continues it.
TBodyItems Items(const QString &text)
{
    // Each word becomes one item. Its last letter gives the field (a is 0), and a leading '+'
    // marks it as continuing the line before.
    TBodyItems items;
    for (const QString &w : text.split(' ', Qt::SkipEmptyParts))
        items.push_back({w.back().toLatin1() - 'a', w.startsWith('+')});
    return items;
}

QString Text(const TBodyItems &items)
{
    // Inverse of Items, so a result can be compared as a string like "a +c d".
    QStringList out;
    for (const TBodyItem &i : items)
        out << QString(i.Continues ? "+" : "") + QChar('a' + i.Field);
    return out.join(' ');
}

} // namespace

TEST_F(LabelTest, TemplateFileRoundTripsByteForByte)
{
    TLabelList list;
    list.push_back(std::make_unique<TLabelRec>(Unusual()));
    auto plain = std::make_unique<TLabelRec>();
    plain->Name = "Plain";
    list.push_back(std::move(plain));
    ASSERT_TRUE(SaveLabelTemplates(list));
    QFile file(LabelTemplateFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(QFileInfo(file).fileName(), "label.dat");

    // The framing and the start of the first definition.
    QByteArray start;
    start += char(0x01);                          // list begin
    // The name is stored as a one-byte length followed by its bytes.
    start += char(8) + QByteArray("Shipping");    // name
    start += char(0x01);                          // body list begin
    for (const qint32 e : {121, 123, 227, 342})   // entries + 20
        qb::store::AppendI32(start, e);
    start += char(0x00);
    // After the body list's end byte come LabelType and Shape as 32-bit integers.
    qb::store::AppendI32(start, kLabelCustom);
    qb::store::AppendI32(start, kShapeRound);
    EXPECT_EQ(bytes.left(start.size()), start);
    // The whole file ends with a 0x00 byte after the last definition.
    EXPECT_EQ(bytes.back(), char(0x00));

    TLabelList read;
    LoadLabelTemplates(read);
    ASSERT_EQ(read.size(), 2u);
    // The read-back differs from what was saved only in the header text.
    TLabelRec expected = Unusual();
    expected.HeaderText[1] = " ";                            // an empty line is kept as a blank
    expected.HeaderText[2] = QString(255, QLatin1Char('x')); // texts are cut to 255 bytes
    EXPECT_EQ(*read[0], expected);
    EXPECT_EQ(*read[1], *list[1]);
    // Encoding what was read gives back the same bytes.
    EXPECT_EQ(EncodeLabelTemplates(read), bytes);
    // Lookup by name is case sensitive and gives -1 when no name matches.
    EXPECT_EQ(FindLabelTemplate(read, "Plain"), 1);
    EXPECT_EQ(FindLabelTemplate(read, "plain"), -1);

    // A damaged file keeps the definitions read before the damage; a missing
    // one gives an empty list.
    Write("label.dat", bytes.left(bytes.size() - 10));
    LoadLabelTemplates(read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->Name, "Shipping");
    QFile::remove(LabelTemplateFilePath());
    LoadLabelTemplates(read);
    EXPECT_TRUE(read.empty());
}

TEST(LabelBody, EntriesAndListItemsAgree)
{
    // Three fields, the second in the same line as the first.
    const TBodyItems items = {{0, false}, {4, true}, {7, false}};
    EXPECT_EQ(BodyEntries(items), (std::vector<qint32>{100, 104, 207}));
    EXPECT_EQ(BodyItems({100, 104, 207}), items);
    const QStringList labels = {"Name", "b", "c", "d", "Serial"};
    // A continuation's text is its label after "+ ".
    EXPECT_EQ(BodyItemText(items[1], labels), "+ Serial");
    EXPECT_EQ(BodyItemText(items[0], labels), "Name");

    // Line 10 of field 4 would be stored as 1024 (first byte 0, the list's
    // end byte): that line takes the next number instead, and the file reads
    // back whole.
    TBodyItems ten;
    for (int i = 0; i < 9; ++i)
        ten.push_back({i, false});
    ten.push_back({4 + 10, false});
    ten.push_back({4, true});
    ten.push_back({5, false});
    const std::vector<qint32> entries = BodyEntries(ten);
    EXPECT_EQ(entries[9], 1114);
    EXPECT_EQ(entries[10], 1104);
    EXPECT_EQ(entries[11], 1205);
    EXPECT_EQ(BodyItems(entries), ten);
    TLabelList list;
    list.push_back(std::make_unique<TLabelRec>());
    list[0]->Name = "Ten";
    list[0]->Body = entries;
    TLabelList read;
    // Encoding and then decoding keeps these entries unchanged.
    ASSERT_TRUE(DecodeLabelTemplates(EncodeLabelTemplates(list), read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->Body, entries);
}

TEST(LabelBody, MoveRules)
{
    // Each case gives the body before, the selected row, the step (+1 down, -1 up), the body after
    // and the row selected afterwards. In "a +b c +d +e f", row 2 moved by -1 takes its whole line
    // c +d +e above a +b, and c ends up at row 0.
    struct Case {
        const char *before;
        int row, by;
        const char *after;
        int selected;
    } cases[] = {
        // A continuation moves only within its line.
        {"a +b +c d", 1, 1, "a +c +b d", 2},
        {"a +b +c d", 2, -1, "a +c +b d", 1},
        {"a +b +c d", 1, -1, "a +b +c d", 1},
        {"a +b +c d", 2, 1, "a +b +c d", 2},
        // A line moves whole, over the whole neighbouring line.
        {"a +b c +d +e f", 2, -1, "c +d +e a +b f", 0},
        {"a +b c +d +e f", 0, 1, "c +d +e a +b f", 3},
        {"a +b c +d +e f", 5, -1, "a +b f c +d +e", 2},
        {"a +b c", 0, -1, "a +b c", 0},
        {"a +b c", 2, 1, "a +b c", 2},
    };
    for (const Case &c : cases) {
        TBodyItems items = Items(c.before);
        const int selected = MoveBodyItem(items, c.row, c.by);
        EXPECT_EQ(Text(items), c.after) << c.before << " row " << c.row << " by " << c.by;
        EXPECT_EQ(selected, c.selected) << c.before << " row " << c.row << " by " << c.by;
    }
    // Removing a line takes its continuations; a continuation goes alone.
    TBodyItems items = Items("a +b +c d");
    // The return value is the row to select. Removing a with its two continuations leaves "d" at
    // row 0, and removing the last item leaves nothing and -1.
    EXPECT_EQ(RemoveBodyItem(items, 0), 0);
    EXPECT_EQ(Text(items), "d");
    items = Items("a +b +c d");
    EXPECT_EQ(RemoveBodyItem(items, 1), 1);
    EXPECT_EQ(Text(items), "a +c d");
    EXPECT_EQ(RemoveBodyItem(items, 2), 1);
    EXPECT_EQ(RemoveBodyItem(items, 0), -1);
    EXPECT_TRUE(items.empty());
}

TEST_F(LabelTest, StockFilesLoadAndMissingSectionsFail)
{
    // The index lists AV 1 and AV Lost, but only AV 1 has a section. The [Other] section after it
    // must not change what AV 1 reads.
    const QString path = Write("stock.ini", "[Index]\r\nAV 1\r\nAV Lost\r\n\r\n[AV 1]\r\nShape=Rectangle\r\n"
                                            "PageOrientation=Landscape\r\nWidth=2.54\r\nHeight=5.08\r\n"
                                            "SpacingWidth=3\r\nSpacingHeight=6\r\nSpacingLeft=1\r\nSpacingTop=0.5\r\n"
                                            "Across=2\r\nDown=3\r\n[Other]\r\nWidth=9\r\n");
    QStringList names;
    ASSERT_TRUE(ReadStockIndex(path, names));
    EXPECT_EQ(names, QStringList({"AV 1", "AV Lost"}));
    TLabelStock stock;
    // A name listed in the index without a section of its own cannot be read.
    EXPECT_FALSE(ReadStock(path, "AV Lost", stock));
    ASSERT_TRUE(ReadStock(path, "AV 1", stock));
    EXPECT_EQ(stock.Width, "2.54");
    EXPECT_EQ(stock.Down, "3");

    // A centimetre stock in an inch definition: lengths converted, counts not.
    TLabelRec rec;
    // True marks the stock's lengths as centimetres: 2.54 and 5.08 become 1 and 2 in, and
    // SpacingTop 0.5 becomes 0.5 / 2.54. The Shape and PageOrientation words become
    // kShapeRectangle and orientation 1.
    ApplyStock(rec, stock, true);
    EXPECT_EQ(rec.Shape, kShapeRectangle);
    EXPECT_EQ(rec.Orientation, 1);
    EXPECT_EQ(rec.LabelWidth, "1");
    EXPECT_EQ(rec.LabelHeight, "2");
    EXPECT_EQ(rec.PageTop, "0.196850393700787");
    EXPECT_EQ(rec.Across, "2");

    // Not an index file, or no file at all.
    EXPECT_FALSE(ReadStockIndex(Write("bad.ini", "Index\r\nAV 1\r\n"), names));
    EXPECT_FALSE(ReadStockIndex(dir.filePath("none.ini"), names));
}

TEST_F(LabelTest, ShippedStocksAllFitTheirPaper)
{
    // Every stock listed in each shipped file, applied to Letter or A4 paper, must pass
    // CheckLabelDefinition with an empty message.
    for (const int type : {kLabelNorthAmerica, kLabelEurope}) {
        QStringList names;
        ASSERT_TRUE(ReadStockIndex(StockFilePath(type), names)) << StockFilePath(type).toStdString();
        EXPECT_GE(names.size(), 10);
        for (const QString &name : names) {
            TLabelStock stock;
            ASSERT_TRUE(ReadStock(StockFilePath(type), name, stock)) << name.toStdString();
            TLabelRec rec;
            rec.PaperSize = type == kLabelEurope ? kLabelPaperA4 : kLabelPaperLetter;
            ApplyStock(rec, stock, type == kLabelEurope);
            EXPECT_EQ(CheckLabelDefinition(rec), "") << name.toStdString();
        }
    }
    // The default stock of a new definition is in the North-American file.
    TLabelStock stock;
    EXPECT_TRUE(ReadStock(StockFilePath(kLabelNorthAmerica), TLabelRec().StockName, stock));
}

TEST(LabelUnits, ConversionAndOrientation)
{
    TLabelRec rec;
    rec.LabelWidth = "2.625";
    rec.LabelHeight = "1";
    rec.PitchX = "2.75";
    rec.PitchY = "1";
    rec.PageLeft = "0.1875";
    rec.PageTop = "";
    rec.Across = "3";
    rec.Down = "10";
    rec.PaperSize = kLabelPaperA4;
    // To centimetres: 2.625 times 2.54 is 6.6675, and the default body left of 0.5 in becomes
    // 1.27. A4 paper takes its fixed size in cm.
    ConvertLabelUnits(rec, 1);
    EXPECT_EQ(rec.LabelWidth, "6.6675");
    EXPECT_EQ(rec.PageTop, ""); // an empty length stays empty
    EXPECT_EQ(rec.BodyLeft, "1.27");
    EXPECT_EQ(rec.PageWidth, "21");
    EXPECT_EQ(rec.PageHeight, "29.7");
    EXPECT_EQ(rec.Across, "3");
    // Converting back restores the original strings, and the A4 width becomes 21 / 2.54.
    ConvertLabelUnits(rec, 0);
    EXPECT_EQ(rec.LabelWidth, "2.625");
    EXPECT_EQ(rec.PitchX, "2.75");
    EXPECT_EQ(rec.BodyLeft, "0.5");
    EXPECT_EQ(rec.PageWidth, "8.26771653543307");
    EXPECT_EQ(rec.Units, 0);
    // Custom paper is scaled like the other lengths; Letter is exact.
    rec.PaperSize = kLabelPaperCustom;
    rec.PageWidth = "10";
    ConvertLabelUnits(rec, 1);
    EXPECT_EQ(rec.PageWidth, "25.4");
    rec.PaperSize = kLabelPaperLetter;
    ConvertLabelUnits(rec, 0);
    EXPECT_EQ(rec.PageWidth, "8.5");
    EXPECT_EQ(rec.PageHeight, "11");

    // Swapping exchanges widths, pitches, margins and counts, and doing it twice gives the same
    // definition.
    TLabelRec swapped = rec;
    SwapLabelOrientation(swapped);
    EXPECT_EQ(swapped.LabelWidth, rec.LabelHeight);
    EXPECT_EQ(swapped.LabelHeight, rec.LabelWidth);
    EXPECT_EQ(swapped.PitchX, rec.PitchY);
    EXPECT_EQ(swapped.PitchY, rec.PitchX);
    EXPECT_EQ(swapped.PageLeft, rec.PageTop);
    EXPECT_EQ(swapped.PageTop, rec.PageLeft);
    EXPECT_EQ(swapped.Across, "10");
    EXPECT_EQ(swapped.Down, "3");
    SwapLabelOrientation(swapped);
    EXPECT_EQ(swapped, rec);
}

TEST(LabelSheets, ImpossibleSizesAreRefused)
{
    // Values follow the order of SetThirtyUpSheet: label width and height, pitch across and down,
    // left and top margin, then labels across and down. The page is 8.5 by 11 in.
    const TLabelSheet good{2.625, 1, 2.75, 1, 0.1875, 0.5, 3, 10};
    EXPECT_EQ(qb::print::CheckLabelSheet(good, 8.5, 11), "");
    struct Case {
        const char *what;
        TLabelSheet sheet;
        const char *message;
    } cases[] = {
        {"zero width", {0, 1, 2.75, 1, 0.2, 0.5, 3, 10}, "greater than 0"},
        {"zero pitch", {2.625, 1, 0, 1, 0.2, 0.5, 3, 10}, "pitch"},
        {"overlapping rows", {2.625, 1, 2.75, 0.5, 0.2, 0.5, 3, 10}, "pitch"},
        {"negative margin", {2.625, 1, 2.75, 1, -0.1, 0.5, 3, 10}, "negative"},
        {"no labels", {2.625, 1, 2.75, 1, 0.2, 0.5, 0, 10}, "at least one"},
        {"label larger than the page", {9, 1, 9, 1, 0, 0.5, 1, 10}, "larger than the page"},
        {"grid past the page", {2.625, 1, 2.75, 1, 0.2, 0.5, 3, 11}, "do not fit"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(qb::print::CheckLabelSheet(c.sheet, 8.5, 11).contains(c.message)) << c.what;
    // Label n of a sheet: row by row, left to right.
    EXPECT_EQ(qb::print::LabelRect(good, 4), QRectF(0.1875 + 2.75, 1.5, 2.625, 1));
}

namespace {

// The 30-up Letter stock, starting at label 5, with three body lines.
TLabelRec AddressLabels()
{
    TLabelRec def;
    def.LabelType = kLabelNorthAmerica;
    def.StockName = "AV 30_160";
    SetThirtyUpSheet(def);
    def.FirstLabel = "5";
    def.BodyLeft = "0.15";
    def.BodyTop = "0.2";
    // Name; producer and version on one line; price.
    def.Body = {100, 201, 203, 305};
    return def;
}

struct TWord {
    QString Text;
    int Page;
    double X, Y; // inches from the top left
    double Right;
};

// Runs pdftotext -bbox, waiting up to 60 s, and turns each word element into a TWord. Pages are
// counted by their page elements, and coordinates are changed from points to inches by dividing by
// 72.
std::vector<TWord> PdfWords(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<TWord> words;
    int page = 0;
    static const QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)"[^>]*>([^<]*)</word>)re");
    for (const QString &line : html.split('\n')) {
        if (line.contains("<page "))
            ++page;
        const auto m = word.match(line);
        if (m.hasMatch())
            words.push_back({m.captured(4), page, m.captured(1).toDouble() / 72, m.captured(2).toDouble() / 72,
                             m.captured(3).toDouble() / 72});
    }
    return words;
}

} // namespace

TEST_F(LabelTest, NinetyFiveRecordsOnThirtyUpSheetsFromLabelFive)
{
    const std::string table = dir.filePath("data.dbf").toStdString();
    MakeReportTable(table, 95);
    TReportContext context;
    context.TablePath = table;
    context.Fields = qb::engine::Cursor::open(table, qb::engine::OpenMode::ReadOnly)->fields();
    TLabelRec def = AddressLabels();
    // Only labels 1 to 30 exist on this sheet, and the check names that range.
    def.FirstLabel = "31"; // past the 30 labels of a sheet
    EXPECT_EQ(CheckLabelDefinition(def), "Print From Label # must be between 1 and 30.");
    def.FirstLabel = "5";
    ASSERT_EQ(CheckLabelDefinition(def), "");

    const QString pdf = dir.filePath("labels.pdf");
    // A 300 dpi writer laid out from the definition. TPagePlayer plays each sheet picture onto it,
    // and Finish completes the file.
    QPdfWriter writer(pdf);
    writer.setResolution(300);
    writer.setPageLayout(LabelPageLayout(def));
    qb::print::TPagePlayer player(writer);
    std::vector<int> sheets;
    // Sheets are reported in order, and returning true lets the job go on.
    const TLabelJobResult r = RunLabelJob(
        def, context, [&](const QPicture &page) { player.Add(page); },
        [&](int sheet) {
            sheets.push_back(sheet);
            return true;
        });
    ASSERT_TRUE(player.Finish());
    EXPECT_EQ(r.Records, 95);
    // 95 records from label 5: 26 on sheet 1, 30 each on sheets 2 and 3, and the last 9 on sheet
    // 4.
    EXPECT_EQ(r.Sheets, 4);
    EXPECT_EQ(sheets, (std::vector<int>{1, 2, 3, 4}));

    const std::vector<TWord> words = PdfWords(pdf);
    // Every record's lines: its name, producer with version on one line, price.
    QStringList all;
    for (const TWord &w : words)
        all << w.Text;
    const QString text = all.join(' ');
    // The trailing space, or the end of the text, keeps "Application 1" from matching "Application
    // 10" to "Application 19".
    for (int i = 1; i <= 95; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("Application %1 ").arg(i)) || text.endsWith(QStringLiteral("Application %1").arg(i))) << i;
    // The producer alternates. The 48 odd record numbers in 1 to 95 give Tellar Soft and the 47
    // even ones give Quill Works.
    EXPECT_EQ(text.count("Tellar Soft"), 48);
    EXPECT_EQ(text.count("Quill Works"), 47);
    EXPECT_EQ(text.count("12.50"), 95);
    int maxPage = 0;
    for (const TWord &w : words) {
        maxPage = std::max(maxPage, w.Page);
        // Labels 1 to 4 of sheet 1 (the first row and the first of the
        // second) stay empty.
        if (w.Page == 1) {
            // The first row ends at y 1.5 (0.5 + 1). Label 4 opens the second row, and its right
            // edge is at 0.1875 + 2.625.
            EXPECT_FALSE(w.Y < 1.5 || (w.Y < 2.5 && w.X < 0.1875 + 2.625)) << w.Text.toStdString();
        }
    }
    EXPECT_EQ(maxPage, 4);
    // Record 1 is label 5: the second label of the second row; record 27
    // the first label of sheet 2.
    const auto find = [&](const QString &first, const QString &second) {
        for (size_t i = 0; i + 1 < words.size(); ++i)
            if (words[i].Text == first && words[i + 1].Text == second)
                return words[i];
        return TWord{};
    };
    const TWord one = find("Application", "1");
    EXPECT_EQ(one.Page, 1);
    // Label 5 sits at 0.1875 + 2.75 across and 1.5 down; BodyLeft 0.15 and BodyTop 0.2 are added.
    EXPECT_NEAR(one.X, 0.1875 + 2.75 + 0.15, 0.03);
    EXPECT_NEAR(one.Y, 1.5 + 0.2, 0.08);
    const TWord twentySeven = find("Application", "27");
    EXPECT_EQ(twentySeven.Page, 2);
    // Sheet 1 takes 26 records, so record 27 opens sheet 2 in the first column.
    EXPECT_NEAR(twentySeven.X, 0.1875 + 0.15, 0.03);

    // A page image for the documentation, when asked for.
    const QString shots = qEnvironmentVariable("QB_REPORT_SHOTS");
    if (!shots.isEmpty())
        QProcess::execute("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf, shots + "/labels_sheet1"});
}

TEST_F(LabelTest, OneRecordModeLinesCutAndHeaderLines)
{
    const std::string table = dir.filePath("data.dbf").toStdString();
    MakeReportTable(table, 20);
    TReportContext context;
    context.TablePath = table;
    context.Fields = qb::engine::Cursor::open(table, qb::engine::OpenMode::ReadOnly)->fields();
    // Only the current record, number 7, is printed.
    context.OneRecord = true;
    context.CurrentRecord = 7;
    TLabelRec def = AddressLabels();
    def.FirstLabel = "";
    // A narrow, short label: the long line is cut at the right, the third
    // line does not fit under the header.
    def.LabelWidth = "1.5";
    def.LabelHeight = "0.62";
    def.BodyTop = "0.25";
    def.BodyLeft = "0.1";
    def.HeaderText = {"Inventory of the software titles in the office"};
    def.HeaderTop = "0.05";
    def.Body = {100, 201, 203, 305};
    QList<QPicture> pages;
    const QString pdf = dir.filePath("one.pdf");
    // The pages are collected in a list, and no sheet callback is given.
    const TLabelJobResult r = RunLabelJob(def, context, [&](const QPicture &p) { pages << p; }, {});
    ASSERT_TRUE(qb::print::WritePdf(pages, LabelPageLayout(def), pdf));
    EXPECT_EQ(r.Records, 1);
    EXPECT_EQ(r.Sheets, 1);
    const std::vector<TWord> words = PdfWords(pdf);
    QStringList all;
    for (const TWord &w : words)
        all << w.Text;
    const QString text = all.join(' ');
    EXPECT_TRUE(text.contains("Inventory"));
    EXPECT_FALSE(text.contains("office")); // cut at the label's right edge
    EXPECT_TRUE(text.contains("Application 7")) << text.toStdString();
    EXPECT_FALSE(text.contains("Application 1 "));
    EXPECT_FALSE(text.contains("12.50")); // below the label's height
    for (const TWord &w : words)
        EXPECT_LT(w.Right, 0.1875 + 1.5 + 0.01) << w.Text.toStdString(); // nothing right of the label
}
