/*
 * Round-trips report definitions through their byte encoding, the templates file and the settings
 * directory, and checks the unit conversions for column widths. EncodeReport writes the fixed
 * fields first and the column list last. ReadReport reads them back into an existing record. The
 * templates file frames several such definitions between a leading 01 and a trailing 00.
 * CurrentReport is shared program state, so the settings test resets it before use and clears it
 * again at the end.
 */
#include "byte_io.h"
#include "program_state.h"
#include "report_def.h"
#include "settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qb::reports;

namespace {

TReportRec ThreeColumns()
{
    TReportRec rec;
    // Three columns with different positions and widths, so a swapped or shifted value in the
    // encoding shows up as a mismatch.
    rec.Columns = {MakeColumn(0, 200), MakeColumn(4, 150), MakeColumn(7, 100)};
    return rec;
}

} // namespace

TEST(ReportDef, DefinitionIsStoredFieldByFieldWithTheColumnsListAtTheEnd)
{
    const QByteArray bytes = EncodeReport(ThreeColumns());
    // The list part: 01, the six 16-bit values (position + 20, width + 20), 00.
    const QByteArray list = QByteArray::fromHex("01" "1400" "dc00" "1800" "aa00" "1b00" "7800" "00");
    // Worked example: the first column, position 0 and width 200, is written as 20 and 220, low
    // byte first, giving 1400 and dc00.
    EXPECT_TRUE(bytes.endsWith(list)) << bytes.toHex().toStdString();
    // The defaults ahead of it, in order.
    const QByteArray head = QByteArray::fromHex("00" "00000000" "00000000" "00000000" "00000000"
                                                "023230" "05417269616c" "00" "0a000000"
                                                "0131" "0131" "0131" "0131" "03382e35" "023131"
                                                "00000000" "00000000" "00" "00000000" "02000000" "00"
                                                "00000000");
    EXPECT_EQ(bytes.left(head.size()).toHex(), head.toHex());
    // The total size equals head plus list, so no byte sits between the defaults and the column
    // list.
    EXPECT_EQ(bytes.size(), head.size() + list.size());

    TReportRec back;
    // A non-default title shows that the reader overwrites each field instead of keeping what the
    // record held.
    back.Title = "old";
    qb::store::ByteReader in(bytes);
    ASSERT_TRUE(ReadReport(in, back));
    // The reader used exactly the encoded bytes, with nothing left over.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back, ThreeColumns());
}

TEST(ReportDef, LongTextsAreCutTo255BytesAndDamagedFilesKeepWhatWasRead)
{
    TReportRec rec;
    rec.Title = QString(300, QLatin1Char('T'));
    rec.FontName = "Courier";
    QByteArray bytes = EncodeReport(rec);
    TReportRec back;
    qb::store::ByteReader in(bytes);
    ASSERT_TRUE(ReadReport(in, back));
    // The 300-character title is stored as 255 bytes, and the reader gets back the cut text.
    EXPECT_EQ(back.Title, QString(255, QLatin1Char('T')));

    // Cut inside the title: the fields before it are read, the rest keep theirs.
    TReportRec partial;
    partial.PageNumOption = 1;
    // The cut falls ten bytes past the first run of T, inside the title, so the read stops part
    // way.
    qb::store::ByteReader shortIn(bytes.left(bytes.indexOf("TTT") + 10));
    EXPECT_FALSE(ReadReport(shortIn, partial));
    // FontName comes before the title, so it takes the stored value even though the read fails.
    EXPECT_EQ(partial.FontName, "Courier");
    // PageNumOption was set to 1 beforehand and the read never reaches it, so it keeps that value.
    EXPECT_EQ(partial.PageNumOption, 1);
}

TEST(ReportDef, TemplatesFileFramesDefinitionsAndIsReadUpToDamage)
{
    TReportList list;
    for (const char *name : {"Alpha", "alpha", "Beta"}) {
        auto rec = std::make_unique<TReportRec>(ThreeColumns());
        rec->Name = name;
        list.push_back(std::move(rec));
    }
    const QByteArray bytes = EncodeTemplates(list);
    EXPECT_EQ(bytes.front(), '\x01');
    EXPECT_EQ(bytes.back(), '\x00');
    // The size is two frame bytes plus each definition, each encoded exactly as EncodeReport alone
    // would encode it.
    EXPECT_EQ(bytes.size(), 2 + EncodeReport(*list[0]).size() + EncodeReport(*list[1]).size()
                                + EncodeReport(*list[2]).size());

    TReportList back;
    ASSERT_TRUE(DecodeTemplates(bytes, back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(FindTemplate(back, "alpha"), 1); // names compare case-sensitively
    EXPECT_EQ(FindTemplate(back, "ALPHA"), -1);
    // Index 7 is past the end and leaves the list as it was, so only the delete at 0 removes an
    // entry.
    DeleteTemplate(back, 7);
    DeleteTemplate(back, 0);
    EXPECT_EQ(back.size(), 2u);

    TReportList damaged;
    // Dropping the last 20 bytes damages the third definition: the decode fails but keeps the two
    // whole definitions read before it.
    EXPECT_FALSE(DecodeTemplates(bytes.left(bytes.size() - 20), damaged));
    EXPECT_EQ(damaged.size(), 2u);
}

TEST(ReportDef, CurrentAndTemplatesLiveInTheSettingsDirectory)
{
    QTemporaryDir dir;
    ResetProgramState();
    qb::store::Settings().SettingsDir = dir.path();
    CurrentReport() = TReportRec();
    // Columns set before loading show that a missing file clears them instead of leaving them in
    // place.
    CurrentReport().Columns = {MakeColumn(1, 100)};
    LoadCurrent(); // no rep.dat: the defaults, the columns emptied
    EXPECT_EQ(CurrentReport(), TReportRec());

    CurrentReport() = ThreeColumns();
    CurrentReport().Title = "Inventory";
    // Saving writes rep.dat into whatever SettingsDir names.
    ASSERT_TRUE(SaveCurrent());
    EXPECT_TRUE(QFile::exists(dir.filePath("rep.dat")));
    CurrentReport() = TReportRec();
    LoadCurrent();
    EXPECT_EQ(CurrentReport().Title, "Inventory");
    EXPECT_EQ(CurrentReport().Columns.size(), 3u);

    TReportList list;
    list.push_back(std::make_unique<TReportRec>(CurrentReport()));
    list[0]->Name = "Saved";
    ASSERT_TRUE(SaveTemplates(list));
    TReportList back;
    LoadTemplates(back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->Name, "Saved");
    // CurrentReport is shared state, so resetting it keeps this test's report out of later tests.
    CurrentReport() = TReportRec();
}

TEST(ReportDef, UnitsSwitchingReturnsTheWidthsItStartedFrom)
{
    struct Case {
        int inches, centimetres;
    } cases[] = {{200, 508}, {150, 381}, {100, 254}, {400, 1016}, {1, 3}, {255, 648}};
    for (const Case &c : cases) {
        // Widths are in hundredths. 200 times 2.54 is 508. 1 gives 2.54, which rounds to 3, and 3
        // divided by 2.54 is about 1.18, which goes back to 1. 255 gives 647.7, so 648, and 648
        // gives about 255.1, back to 255.
        EXPECT_EQ(WidthToCentimetres(c.inches), c.centimetres) << c.inches;
        EXPECT_EQ(WidthToInches(c.centimetres), c.inches) << c.inches;
    }
    // Halves round to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    EXPECT_EQ(RoundEven(2.5), 2);
    EXPECT_EQ(RoundEven(3.5), 4);
    EXPECT_EQ(FormatUnits(8.5 * 2.54), "21.59");
    // Up to 15 significant digits are kept.
    EXPECT_EQ(FormatUnits(21 / 2.54), "8.26771653543307");
}
