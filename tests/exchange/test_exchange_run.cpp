// Export and import against real record tables made from the templates:
// the bytes of a text export, the view order, text and dBase round trips,
// foreign dBase tables, and the counting of what could not be taken.
#include "exchange_run.h"
#include "foreign_dbf.h"
#include "field_layout.h"
#include "filter_list.h"
#include "sort_order.h"
#include "sort_order_hooks.h"
#include "test_tables_fixture.h"

#include <QDir>
#include <QProcess>

using namespace qb;
using engine::Cursor;
using exchange::TExchangeFormat;

namespace {

// Field numbers in the record table made from the template, used as cursor field indexes in every
// test below. Fields 4 and 6 are used by number where a foreign field lands on them.
constexpr int kTitle = 2, kProducer = 3, kPrice = 7, kVDate = 8, kLogo = 12, kNotes = 24;

class ExchangeRunTest : public TablesTest {
protected:
    // The locale uses a comma for decimals, dots for thousands and day.month.year dates. Exports
    // therefore write 1234,50 and 09.03.2024, and text imports must read 12,5 and 31.02.2020 in
    // that form.
    void SetUp() override
    {
        TablesTest::SetUp();
        formats.DecimalSeparator = ",";
        formats.ThousandSeparator = ".";
        formats.ShortDateFormat = "dd.mm.yyyy";
        formats.DateSeparator = ".";
        // The database opens with hooks that report into messages. The messages shown while
        // opening are cleared so each test sees only its own.
        tables = OpenDatabase(&hooks);
        messages.shown.clear();
    }

    exchange::TExportView View()
    {
        // The export reads its records through the table, the current sort order and a copy of the
        // filter state, so these three decide both which records go out and in what order.
        return {&tables->RecordTable, &store::SortOrder(), store::TFilterState(store::FilterList().FilterState)};
    }

    // A second database beside the first, with its own tables.
    std::unique_ptr<store::TTableSet> OpenOtherDatabase(const QString &name)
    {
        // The first database's tables are released before the global settings are pointed at the
        // new folder. A caller must point them back and reopen, as the round trip does.
        tables.reset();
        dbDir = MakeDir(name);
        store::Settings().DatabaseDir = dbDir;
        store::Settings().SettingsDir = dbDir;
        auto set = OpenDatabase(&hooks);
        messages.shown.clear();
        return set;
    }

    // Skips the system fields in front and every field of type 'B', leaving the fields whose text
    // can be compared between databases.
    static std::vector<int> AllUserFields(const Cursor &c)
    {
        std::vector<int> f;
        for (int i = store::SystemFieldCount; i < c.fieldCount(); ++i)
            if (c.fields()[size_t(i)].type != 'B')
                f.push_back(i);
        return f;
    }

    // Every user field but the pictures of every record, in entry order.
    static std::vector<std::vector<std::string>> Records(store::TTable &t)
    {
        Cursor &c = t.Cursor();
        c.clearRange();
        std::vector<std::vector<std::string>> out;
        // first() and next() return false at the end, so an empty table gives an empty list.
        for (bool on = c.first(); on; on = c.next()) {
            std::vector<std::string> r;
            for (int f : AllUserFields(c))
                r.push_back(c.getText(f));
            out.push_back(r);
        }
        return out;
    }

    store::TRecordViewHooks hooks{&messages};
    store::TLocaleFormats formats;
    std::unique_ptr<store::TTableSet> tables;
};

// Records each Start caption and counts steps. Step returns false only on the step whose count
// equals stopAfter, so the default of -1 never stops. With stopAfter 10, the tenth Step asks to
// stop.
class NullProgress : public exchange::TExchangeProgress {
public:
    QStringList captions;
    qint64 steps = 0;
    qint64 stopAfter = -1;
    void Start(const QString &caption, qint64) override { captions << caption; }
    bool Step(qint64) override { return ++steps != stopAfter; }
    void Finish() override {}
};

TEST_F(ExchangeRunTest, TextExportWritesTheFormat)
{
    Cursor &c = tables->RecordTable.Cursor();
    c.append();
    c.setText(kTitle, "x");
    c.setText(kProducer, "y");
    c.setText(kPrice, "1234.5");
    c.setDate(kVDate, engine::julianFromYmd(2024, 3, 9));
    c.post();
    c.append();
    c.setText(kTitle, "x");
    c.setText(kProducer, "y");
    c.setText(kNotes, "one\r\ntwo");
    c.post();

    const QString path = root + "/out.txt";
    // A format is the field list, the separator and the delimiter, where 0 means no delimiter.
    // With tabs and no delimiter, the two values are written bare and each record ends in CR LF.
    TExchangeFormat tab{{kTitle, kProducer}, '\t', 0};
    EXPECT_TRUE(exchange::ExportText(View(), path, tab, formats, nullptr, messages).Done);
    EXPECT_EQ(ReadBytes(path), QByteArray("x\ty\r\nx\ty\r\n"));

    // With a comma and a double-quote delimiter, every value is quoted, even an empty one. The
    // price is written in the locale with two decimals (1234.5 gives 1234,50). The notes value is
    // framed by \x03 bytes inside the quotes, and its CR LF is kept raw.
    TExchangeFormat more{{kNotes, kPrice, kVDate}, ',', '"'};
    exchange::ExportText(View(), path, more, formats, nullptr, messages);
    EXPECT_EQ(ReadBytes(path), QByteArray("\"\x03\x03\",\"1234,50\",\"09.03.2024\"\r\n"
                                          "\"\x03one\r\ntwo\x03\",\"\",\"\"\r\n"));

    // A short date format with a two-digit year still writes four digits.
    formats.ShortDateFormat = "m/d/yy";
    // The second record has no date, so it writes an empty line.
    exchange::ExportText(View(), path, {{kVDate}, '\t', 0}, formats, nullptr, messages);
    EXPECT_EQ(ReadBytes(path), QByteArray("3/9/2024\r\n\r\n"));
}

TEST_F(ExchangeRunTest, EmptyOtherSeparatorDoesNothing)
{
    AddRecord(tables->RecordTable, "x");
    const QString path = root + "/none.txt";
    // A separator of 0 is refused both ways: no file is created, nothing is imported, and no
    // message appears.
    TExchangeFormat none{{kTitle}, 0, 0};
    EXPECT_FALSE(exchange::ExportText(View(), path, none, formats, nullptr, messages).Done);
    EXPECT_FALSE(QFile::exists(path));
    WriteBytes(path, "a\r\nb\r\n");
    EXPECT_FALSE(exchange::ImportText(tables->RecordTable, path, none, formats, nullptr, messages).Done);
    EXPECT_EQ(store::RecordCount(tables->RecordTable), 1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ExchangeRunTest, ExportFollowsTheViewLetterByLetter)
{
    // Mixed case checks that the sort ignores case: Charlie falls between bravo and delta.
    for (const char *t : {"delta", "alpha", "Charlie", "bravo", "able"})
        AddRecord(tables->RecordTable, t);
    store::TSortSelection byTitle;
    byTitle.SortField1 = kTitle;
    ASSERT_NE(store::ChangeSortOrder(store::SortOrder(), tables->RecordTable, byTitle, messages),
              store::TSortChange::Failed);
    ASSERT_TRUE(store::LetterTabsApply(store::SortOrder()));

    NullProgress progress;
    const QString path = root + "/view.txt";
    // With letter tabs on, the export walks the view one letter at a time and starts a progress
    // caption per letter, giving four captions for the letters A to D.
    exchange::ExportText(View(), path, {{kTitle}, '\t', 0}, formats, &progress, messages);
    EXPECT_EQ(ReadBytes(path), QByteArray("able\r\nalpha\r\nbravo\r\nCharlie\r\ndelta\r\n"));
    EXPECT_EQ(progress.captions, QStringList({"Exporting. Please Wait... (A)", "Exporting. Please Wait... (B)",
                                              "Exporting. Please Wait... (C)", "Exporting. Please Wait... (D)"}));

    store::Settings().LetterTabs = 1;   // letter tabs off: the whole view at once
    progress.captions.clear();
    exchange::ExportText(View(), path, {{kTitle}, '\t', 0}, formats, &progress, messages);
    EXPECT_EQ(progress.captions, QStringList({"Exporting. Please Wait..."}));
    EXPECT_EQ(ReadBytes(path), QByteArray("able\r\nalpha\r\nbravo\r\nCharlie\r\ndelta\r\n"));

    // A dBase export holds the records in the same order.
    ASSERT_TRUE(exchange::ExportDbf(View(), "view", &progress, messages).Done);
    // The export lands in EXPIMP under the database folder, with the name upper-cased and .DBF
    // added. The loop also tests eof so it cannot read past the last record.
    auto out = Cursor::open((dbDir + "/EXPIMP/VIEW.DBF").toStdString(), engine::OpenMode::ReadOnly);
    std::string titles;
    for (bool on = out->first(); on && !out->eof(); on = out->next())
        titles += out->getText(kTitle) + " ";
    EXPECT_EQ(titles, "able alpha bravo Charlie delta ");
    // check() returning no problems means the written table is consistent.
    EXPECT_TRUE(out->check().empty());
}

// Many records with memos, dates, numbers and text in several scripts go out
// as text and come back into an empty database unchanged, with and without
// delimiters.
TEST_F(ExchangeRunTest, TextRoundTripKeepsEveryRecord)
{
    Cursor &c = tables->RecordTable.Cursor();
    // The pattern leaves out some values: the producer is empty when i is a multiple of 3, the
    // date when it is a multiple of 4, and the notes when it is a multiple of 5. The price pairs i
    // with i % 100, so 7 gives 7.7. Notes hold CR LF, tabs and commas, so separators inside values
    // are tested.
    const int count = 10000;
    // Bulk mode brackets the ten thousand appends; endBulk must follow before the records are read
    // back.
    c.beginBulk();
    for (int i = 0; i < count; ++i) {
        c.append();
        c.setText(kTitle, "Titel " + std::to_string(i) + " \xc3\xa4\xc3\xb6\xc3\xbc \xd0\x96 \xe6\xbc\xa2");
        c.setText(kProducer, i % 3 ? "Ma\xc3\xaetre, \"quoted\"" : "");
        c.setText(kPrice, std::to_string(i) + "." + std::to_string(i % 100));
        if (i % 4)
            c.setDate(kVDate, engine::julianFromYmd(1990 + i % 40, 1 + i % 12, 1 + i % 28));
        if (i % 5)
            c.setText(kNotes, "line one " + std::to_string(i) + "\r\n\tindented \xe2\x82\xac\r\n\r\nlast, with\tseparators");
        c.post();
    }
    c.endBulk();
    const auto before = Records(tables->RecordTable);
    const std::vector<int> fields = AllUserFields(c);

    for (const TExchangeFormat &format : {TExchangeFormat{fields, '\t', 0}, TExchangeFormat{fields, ',', '"'}}) {
        const QString path = root + "/trip.txt";
        ASSERT_TRUE(exchange::ExportText(View(), path, format, formats, nullptr, messages).Done);
        // The folder name comes from the delimiter, giving db0 for the tab format and db34 for the
        // quoted one, so each import goes into a fresh, empty database.
        auto other = OpenOtherDatabase(QStringLiteral("db%1").arg(int(format.Delimiter)));
        NullProgress progress;
        const auto result = exchange::ImportText(other->RecordTable, path, format, formats, &progress, messages);
        // All ten thousand records come back with no unreadable value, and the text import starts
        // a single progress caption.
        EXPECT_EQ(result.Records, count);
        EXPECT_EQ(result.Unreadable, 0);
        EXPECT_EQ(progress.captions, QStringList({"Importing. Please Wait..."}));
        EXPECT_EQ(Records(other->RecordTable), before);
        // The imported database is closed before the settings are pointed back at root/db and the
        // first database is reopened for the next format's export.
        other.reset();
        dbDir = root + "/db";
        store::Settings().DatabaseDir = dbDir;
        store::Settings().SettingsDir = dbDir;
        tables = OpenDatabase(&hooks);
        messages.shown.clear();
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();
}

TEST_F(ExchangeRunTest, TextImportCountsWhatItCannotRead)
{
    const QString path = root + "/bad.txt";
    // A number and a date that do not convert, a title too long for its
    // field, and a last line without CR LF.
    WriteBytes(path, "one\tabc\t01.02.2020\r\ntwo\t12,5\t31.02.2020\r\n" + QByteArray(130, 'w') + "\t1\t\r\nlast\t2\t03.04.2021");
    const auto result = exchange::ImportText(tables->RecordTable, path, {{kTitle, kPrice, kVDate}, '\t', 0}, formats,
                                             nullptr, messages);
    // Four records, because the last line counts even without CR LF. In dd.mm.yyyy its date is 3
    // April 2021.
    EXPECT_EQ(result.Records, 4);
    EXPECT_EQ(result.Unreadable, 3);
    EXPECT_EQ(messages.Texts(), QStringList({"4 records imported, 3 values could not be read"}));
    Cursor &c = tables->RecordTable.Cursor();
    c.clearRange();
    ASSERT_TRUE(c.last());
    EXPECT_EQ(c.getText(kTitle), "last");
    EXPECT_EQ(c.getDate(kVDate), engine::julianFromYmd(2021, 4, 3));
    // Field 0 is the entry number, issued to imported records too.
    EXPECT_GT(c.getDecimal(0).truncated(), 0);   // an entry number issued
}

TEST_F(ExchangeRunTest, TextImportOfMissingFileIsSilent)
{
    const auto result = exchange::ImportText(tables->RecordTable, root + "/absent.txt", {{kTitle}, '\t', 0}, formats,
                                             nullptr, messages);
    // A missing file gives no Done and, unlike a missing dBase table, no message at all.
    EXPECT_FALSE(result.Done);
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();
}

TEST_F(ExchangeRunTest, ImportStopsWhenAsked)
{
    const QString path = root + "/many.txt";
    QByteArray text;
    for (int i = 0; i < 50; ++i)
        text += "r" + QByteArray::number(i) + "\r\n";
    WriteBytes(path, text);
    NullProgress progress;
    progress.stopAfter = 10;
    // Step returns false on its tenth call, and the ten records posted before it are kept.
    const auto result =
        exchange::ImportText(tables->RecordTable, path, {{kTitle}, '\t', 0}, formats, &progress, messages);
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(store::RecordCount(tables->RecordTable), 10);
    // Entry numbers follow each other, and the catalog's counter is left at
    // the last one issued (numbers taken in a block and not used go back).
    Cursor &c = tables->RecordTable.Cursor();
    c.clearRange();
    ASSERT_TRUE(c.first());
    const qint64 first = c.getDecimal(0).truncated();
    ASSERT_TRUE(c.last());
    // With the first entry number N, the last is N+9 and the catalog offers N+10 next.
    EXPECT_EQ(c.getDecimal(0).truncated(), first + 9);
    EXPECT_EQ(store::NextEntryNumber(tables->Catalog, c, "data.dbf"), first + 10);
}

// A Stop while the view's records are gathered still writes every record
// gathered so far, and says nothing of success.
TEST_F(ExchangeRunTest, DbfExportStoppedKeepsWhatWasGathered)
{
    Cursor &c = tables->RecordTable.Cursor();
    for (int i = 0; i < 20; ++i) {
        c.append();
        c.setText(kTitle, "t" + std::to_string(i));
        c.post();
    }
    NullProgress progress;
    // The fifth Step asks to stop while the records are gathered. The table is still written with
    // those five, Done and Stopped are both true, and no success message appears.
    progress.stopAfter = 5;
    const auto result = exchange::ExportDbf(View(), "part", &progress, messages);
    EXPECT_TRUE(result.Done);
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(result.Records, 5);
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();
    auto out = Cursor::open((dbDir + "/EXPIMP/PART.DBF").toStdString(), engine::OpenMode::ReadOnly);
    EXPECT_EQ(out->recordCount(), 5u);
    EXPECT_TRUE(out->check().empty());
}

// A dBase export that cannot write its table says so, with the reason.
TEST_F(ExchangeRunTest, DbfExportFailureGivesTheReason)
{
    Cursor &c = tables->RecordTable.Cursor();
    c.append();
    c.setText(kTitle, "one");
    c.post();
    // A folder at the table's path makes creating the table fail. The message is the fixed text, a
    // CR and then a reason, so it must be longer than the fixed part.
    ASSERT_TRUE(QDir().mkpath(dbDir + "/EXPIMP/BLOCKED.DBF"));   // a folder where the table goes
    const auto result = exchange::ExportDbf(View(), "blocked", nullptr, messages);
    EXPECT_FALSE(result.Done);
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].startsWith("Could Not Create A File For Export!!!\r"));
    EXPECT_GT(messages.Texts()[0].size(), QString("Could Not Create A File For Export!!!\r").size());
}

TEST_F(ExchangeRunTest, DbfExportAndImportRoundTrip)
{
    Cursor &c = tables->RecordTable.Cursor();
    // Notes are filled only for odd i. The logo gets six bytes, including a NUL, unless i is a
    // multiple of 3, in which case it stays empty.
    for (int i = 0; i < 30; ++i) {
        c.append();
        c.setText(kTitle, "T\xc3\xa9tel " + std::to_string(i));
        c.setText(kPrice, std::to_string(i * 3) + ".25");
        c.setDate(kVDate, engine::julianFromYmd(2000 + i, 5, 6));
        c.setText(kNotes, i % 2 ? "memo \xe2\x82\xac " + std::to_string(i) : "");
        c.writeBlob(kLogo, i % 3 ? std::string("\x89PNG\0\x01", 6) : std::string());
        c.post();
    }
    const auto before = Records(tables->RecordTable);

    // The name's .txt is replaced, so "backup.txt" becomes BACKUP.DBF.
    ASSERT_TRUE(exchange::ExportDbf(View(), "backup.txt", nullptr, messages).Done);
    const QString expimp = dbDir + "/EXPIMP";
    EXPECT_EQ(messages.Texts(), QStringList({"Data Exported Successfully to: \r" + expimp + "/BACKUP.DBF"}));
    ASSERT_TRUE(QFile::exists(expimp + "/BACKUP.DBF"));

    // A second export of that name asks first; No keeps the old table.
    messages.shown.clear();
    // answers feeds the replies to questions in order. "Backup" hits the same file regardless of
    // case, and No leaves the export undone with a second message.
    messages.answers = {false};
    EXPECT_FALSE(exchange::ExportDbf(View(), "Backup", nullptr, messages).Done);
    EXPECT_EQ(messages.Texts(), QStringList({"File Already Exists!!! Do you want to Overwrite it?",
                                             "Could Not Create A File For Export!!!"}));
    messages.shown.clear();
    messages.answers = {true};
    EXPECT_TRUE(exchange::ExportDbf(View(), "backup", nullptr, messages).Done);

    // An independent reader opens it: every record, the text whole.
    QProcess py;
    // A Python 3 process reads the table with dbfread, strictly as UTF-8, and prints the count and
    // record 7. Record 7 is odd, so it has notes ("memo € 7", with trailing NULs stripped), and
    // its price is 21.25, from 7 × 3 plus .25. The call waits up to 30 seconds.
    py.start("/usr/bin/python3", {"-c",
                                  "import sys, dbfread\n"
                                  "t = dbfread.DBF(sys.argv[1], encoding='utf-8', char_decode_errors='strict')\n"
                                  "rows = list(t)\n"
                                  "print(len(rows), rows[7]['TITLE'], rows[7]['NOTES'].rstrip(chr(0)), rows[7]['PRICE'])",
                                  expimp + "/BACKUP.DBF"});
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
              QString::fromUtf8("30 T\xc3\xa9tel 7 memo \xe2\x82\xac 7 21.25"))
        << py.readAllStandardError().toStdString();

    auto other = OpenOtherDatabase("db2");
    store::Settings().SettingsDir = root + "/db";   // EXPIMP of the first database
    messages.shown.clear();
    // The lower-case name "backup.dbf" finds BACKUP.DBF in the first database's EXPIMP.
    const auto result = exchange::ImportDbf(other->RecordTable, "backup.dbf", nullptr, messages);
    EXPECT_EQ(result.Records, 30);
    EXPECT_EQ(messages.Texts(), QStringList({"Data Imported Successfully!!!"}));
    EXPECT_EQ(Records(other->RecordTable), before);
    Cursor &o = other->RecordTable.Cursor();
    // The first record (i = 0) had no logo. The second (i = 1) must carry all six bytes, NUL
    // included.
    ASSERT_TRUE(o.first());
    EXPECT_TRUE(o.readBlob(kLogo).empty());
    o.next();
    EXPECT_EQ(o.readBlob(kLogo), std::string("\x89PNG\0\x01", 6));

    messages.shown.clear();
    EXPECT_FALSE(exchange::ImportDbf(other->RecordTable, "nothere", nullptr, messages).Done);
    EXPECT_EQ(messages.Texts(), QStringList({"File Could Not Be Open!!!"}));
}

// A table written by another program: other field names and types, fewer
// fields, no entry number and filter mark in front; its fields go to the user
// fields in order and are converted, a record the engine refuses is skipped
// and counted.
TEST_F(ExchangeRunTest, DbfImportOfForeignTable)
{
    const std::string path = (root + "/foreign.dbf").toStdString();
    // The table has three fields, and they go in order to the title, producer and field 4. The
    // number 12.5 lands as text "12.50" and the date as "20010203".
    engine::createTable(path,
                        {{"NAME", 'C', 200, 0},
                         {"WHO", 'N', 8, 2},
                         {"CAT", 'D', 8, 0}},
                        {engine::CodePage::Cp850, false, false});
    {
        auto f = Cursor::open(path);
        for (int i = 0; i < 4; ++i) {
            f->append();
            // The third record's 150-character name is too long for the title.
            f->setText("NAME", i == 2 ? std::string(150, 'n') : "Se\xc3\xb1or " + std::to_string(i));
            f->setText("WHO", "12.5");
            f->setDate("CAT", engine::julianFromYmd(2001, 2, 3));
            f->post();
        }
    }
    Cursor &c = tables->RecordTable.Cursor();
    int seen = 0;
    // The hook refuses the fourth post: of four records, three are imported. Unreadable is 2, one
    // for the long name and one for the refused record. The hook is removed afterwards so later
    // posts are not refused.
    c.setBeforePost([&](Cursor &) { return ++seen != 4; });
    const auto result = exchange::ImportDbfFile(tables->RecordTable, QString::fromStdString(path), nullptr, messages);
    c.setBeforePost({});
    EXPECT_EQ(result.Records, 3);
    EXPECT_EQ(result.Unreadable, 2);   // the over-long name, the refused record
    EXPECT_EQ(messages.Texts(), QStringList({"3 records imported, 2 values could not be read"}));
    c.clearRange();
    ASSERT_TRUE(c.first());
    EXPECT_EQ(c.getText(kTitle), "Se\xc3\xb1or 0");
    EXPECT_EQ(c.getText(kProducer), "12.50");
    EXPECT_EQ(c.getText(4), "20010203");   // a date into a text field
}

// Tables other programs write, in the code page their language driver or
// .cpg names, and in dBase 7's layout: every character comes in right.
TEST_F(ExchangeRunTest, DbfImportOfForeignCodePagesAndDBase7)
{
    // Each table's bytes are given with the UTF-8 text expected after import, one table per code
    // page source.
    const std::vector<foreign::Field> fields{{"Name", 'C', 30}, {"Maker", 'C', 20}};
    const struct {
        const char *file;
        uint8_t driver;
        const char *cpg;
        std::string name, maker;
        std::string utf8Name, utf8Maker;
    } foreignTables[] = {
        {"cp850.dbf", 0x02, nullptr, "\xa5" "and\xa3", "Gr\x94\xe1" "e", "Ñandú", "Größe"},
        {"cp1251.dbf", 0xC9, nullptr, "\xcf\xf0\xe8\xe2\xe5\xf2", "\xc0\xe1\xe2", "Привет", "Абв"},
        {"cpg1250.dbf", 0x00, "1250", "\xa3\xf3" "d\x9f", "\x8a" "koda", "Łódź", "Škoda"},
    };
    for (const auto &t : foreignTables) {
        const std::string path = (root + "/" + t.file).toStdString();
        foreign::Write(path, foreign::Table(0x03, t.driver, fields, {{t.name, t.maker}}));
        if (t.cpg)
            foreign::Write(path.substr(0, path.size() - 3) + "cpg", t.cpg);
        messages.shown.clear();
        const auto r = exchange::ImportDbfFile(tables->RecordTable, QString::fromStdString(path), nullptr, messages);
        EXPECT_EQ(r.Records, 1) << t.file;
        Cursor &c = tables->RecordTable.Cursor();
        c.clearRange();
        ASSERT_TRUE(c.last());
        EXPECT_EQ(c.getText(kTitle), t.utf8Name) << t.file;
        EXPECT_EQ(c.getText(kProducer), t.utf8Maker) << t.file;
    }

    const engine::JulianDay day = engine::julianFromYmd(1999, 12, 31);
    const std::string seven = (root + "/seven.dbf").toStdString();
    // Its fields land in order on fields 2 to 8, so the serial goes to field 6 and the release
    // date to kVDate. The timestamp is the day in milliseconds plus 3,600,000, one hour, and only
    // the day must remain.
    foreign::Write(seven, foreign::Table(0x04, 0x57,
                                         {{"Application name", 'C', 40},
                                          {"Producer", 'C', 20}, {"Category", 'C', 10}, {"Version", 'C', 5},
                                          {"Serial", 'I', 4}, {"Price", 'O', 8, 2}, {"Released", '@', 8}},
                                         {{"Caf\xe9 Writer", "Mak\xe9r", "Text", "1.0",
                                           foreign::Long7(4711), foreign::Double7(19.95),
                                           foreign::Double7(double(day) * 86400000.0 + 3600000.0)}}));
    messages.shown.clear();
    const auto r = exchange::ImportDbfFile(tables->RecordTable, QString::fromStdString(seven), nullptr, messages);
    EXPECT_EQ(r.Records, 1);
    EXPECT_EQ(r.Unreadable, 0);
    Cursor &c = tables->RecordTable.Cursor();
    c.clearRange();
    ASSERT_TRUE(c.last());
    EXPECT_EQ(c.getText(kTitle), "Café Writer");
    EXPECT_EQ(c.getText(6), "4711");
    EXPECT_EQ(c.getText(kPrice), "19.95");
    EXPECT_EQ(c.getDate(kVDate), day);
}

// A table whose memo file is missing: the other fields come in, the memo
// values that could not be read are counted.
TEST_F(ExchangeRunTest, DbfImportWithoutMemoFileCountsLostMemos)
{
    const std::string path = (root + "/nomemo.dbf").toStdString();
    // The memo type without a .dbt file: the first record points at memo block 1 and cannot be
    // read, and the second's memo is empty. Two records come in with one unreadable value.
    foreign::Write(path, foreign::Table(0x83, 0x03, {{"NAME", 'C', 20}, {"NOTE", 'M', 10}},
                                        {{"first", "         1"}, {"second", ""}}));
    const auto r = exchange::ImportDbfFile(tables->RecordTable, QString::fromStdString(path), nullptr, messages);
    EXPECT_EQ(r.Records, 2);
    EXPECT_EQ(r.Unreadable, 1);
    EXPECT_EQ(messages.Texts(), QStringList({"2 records imported, 1 values could not be read"}));
    Cursor &c = tables->RecordTable.Cursor();
    c.clearRange();
    ASSERT_TRUE(c.first());
    EXPECT_EQ(c.getText(kTitle), "first");
}

// Tables LibreOffice and python3-dbf wrote (the engine's interop fixtures):
// their fields go to the user fields in order, every character right.
TEST_F(ExchangeRunTest, DbfImportOfTablesOtherProgramsWrote)
{
    // The fixtures come from the source tree named by QB_SOURCE_DIR. Each table needs its .dbt
    // beside it for its memos.
    const QString fixtures = qEnvironmentVariable("QB_SOURCE_DIR") + "/tests/engine/fixtures";
    for (const char *name : {"lo_titles", "py_titles"}) {
        for (const char *ext : {".dbf", ".dbt"})
            ASSERT_TRUE(QFile::copy(fixtures + "/" + name + ext, root + "/" + name + ext)) << name;
    }
    WriteBytes(root + "/lo_titles.cpg", "850");   // LibreOffice was told code page 850
    Cursor &c = tables->RecordTable.Cursor();

    auto lo = exchange::ImportDbfFile(tables->RecordTable, root + "/lo_titles.dbf", nullptr, messages);
    EXPECT_EQ(lo.Records, 3);
    EXPECT_EQ(lo.Unreadable, 0);
    c.clearRange();
    ASSERT_TRUE(c.first());
    EXPECT_EQ(c.getText(kTitle), "Déjà Vu Editor");
    // The price lands in the producer field as text, because fields go in order, not by name.
    EXPECT_EQ(c.getText(kProducer), "49.95");
    EXPECT_EQ(c.getText(6), "Über-fast editor; ñandú edition");   // the memo into a text field

    messages.shown.clear();
    auto py = exchange::ImportDbfFile(tables->RecordTable, root + "/py_titles.dbf", nullptr, messages);
    EXPECT_EQ(py.Records, 3);
    EXPECT_EQ(py.Unreadable, 2);   // two memos are no number for the price field
    EXPECT_EQ(messages.Texts(), QStringList({"3 records imported, 2 values could not be read"}));
    ASSERT_TRUE(c.last());
    EXPECT_EQ(c.getText(kTitle), "Ångström Lab");
    EXPECT_EQ(c.getText(kProducer), "Müller & Söhne");
    // From the last record, moveBy(-2) reaches the first of the three records this import added.
    c.moveBy(-2);
    EXPECT_EQ(c.getText(kTitle), "Crème Brûlée Studio");
    EXPECT_EQ(c.getText(kProducer), "Société Générale");
}

} // namespace
