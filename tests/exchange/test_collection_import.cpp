// Importing other programs' collections against real record tables: each
// format's fields arriving where the proposal puts them, non-ASCII text,
// pictures from the zip, from embedded data and from files (scaled down),
// missing pictures counted, unreadable dates and prices kept in the notes,
// the zip reader's refusals, bad input, and the remembered mapping.
#include "collection_fixtures.h"
#include "collection_import.h"
#include "field_mapping.h"
#include "sort_order_hooks.h"
#include "test_tables_fixture.h"
#include "zip_reader.h"

#include <QDir>
#include <QImage>

using namespace qb;
using namespace qb::exchange;
using engine::Cursor;

namespace {

// Progress that records whether the reported count ever went backwards, and returns true on every
// step.
class NullProgress : public TExchangeProgress {
public:
    int last = -1;
    bool monotonic = true;
    void Start(const QString &, qint64) override {}
    bool Step(qint64 done) override
    {
        // Once a step goes below the previous value, monotonic stays false for the rest of the
        // run.
        monotonic = monotonic && done >= last;
        last = int(done);
        return true;
    }
    void Finish() override {}
};

class CollectionImportTest : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        // The record tables are opened fresh for each test, and messages is emptied so each test
        // sees only its own.
        tables = OpenDatabase(&hooks);
        messages.shown.clear();
        src = MakeDir("source");
    }

    // Imports with the proposed mapping; the records in entry order as
    // field name -> text (pictures as "WxH").
    TCollectionResult Import(const QString &path, TSourceKind kind = TSourceKind::None)
    {
        // The proposal needs fields, so it is made only when probing succeeds; otherwise the
        // mapping stays empty. ImportCollection receives the caller's kind, not the probed one.
        QVector<TSourceField> fields;
        QString error;
        TSourceKind probed = kind;
        TFieldMapping mapping;
        if (ProbeCollection(path, probed, fields, &error))
            mapping = ProposeMapping(probed, fields, Targets());
        NullProgress progress;
        auto r = ImportCollection(tables->RecordTable, path, kind, mapping, formats, &progress, messages);
        // Every import run through this helper must report progress that never decreases.
        EXPECT_TRUE(progress.monotonic);
        return r;
    }

    QVector<TTargetField> Targets() { return TargetFields(tables->RecordTable.Cursor().fields(), store::FieldLabels()); }

    // Reads every record after clearing any range. System fields are skipped and blank fields are
    // left out, so tests check absence with count() == 0. Pictures become "WxH", or "not a
    // picture" if they do not decode, and dates become ISO text through their Julian day.
    std::vector<std::map<std::string, std::string>> Records()
    {
        Cursor &c = tables->RecordTable.Cursor();
        c.clearRange();
        std::vector<std::map<std::string, std::string>> out;
        for (bool on = c.first(); on; on = c.next()) {
            std::map<std::string, std::string> r;
            for (int f = store::SystemFieldCount; f < c.fieldCount(); ++f) {
                const auto &d = c.fields()[size_t(f)];
                if (c.isBlank(f))
                    continue;
                if (d.type == 'B') {
                    const std::string blob = c.readBlob(f);
                    const QImage image = QImage::fromData(QByteArray(blob.data(), qsizetype(blob.size())));
                    r[d.name] = image.isNull() ? "not a picture"
                                               : std::to_string(image.width()) + "x" + std::to_string(image.height());
                } else if (d.type == 'D') {
                    const QDate date = QDate::fromJulianDay(c.getDate(f));
                    r[d.name] = date.toString(Qt::ISODate).toStdString();
                } else {
                    r[d.name] = c.getText(f);
                }
            }
            out.push_back(r);
        }
        return out;
    }

    // hooks is declared before tables, so it is built first and destroyed after tables, which
    // holds a pointer to it.
    store::TRecordViewHooks hooks{&messages};
    store::TLocaleFormats formats;
    std::unique_ptr<store::TTableSet> tables;
    QString src;
};

// dayFirst decides only dates that could be read either way: "09/11/2004" flips between the two,
// while "24/09/2009" and "09/24/2009" each have one reading whatever the flag. Dates lacking a
// day, impossible days and times after the date are covered too.
TEST(ForeignValues, DatesAndPricesInTheirUsualForms)
{
    struct Case {
        const char *text;
        bool dayFirst;
        const char *iso;   // "" when not a date
    } dates[] = {
        {"Nov 09, 2004", true, "2004-11-09"},       {"November 9, 2004", false, "2004-11-09"},
        {"9 Nov 2004", true, "2004-11-09"},         {"Tuesday, November 9th, 2004", true, "2004-11-09"},
        {"24/09/2009", false, "2009-09-24"},        {"09/24/2009", true, "2009-09-24"},
        {"09/11/2004", true, "2004-11-09"},         {"09/11/2004", false, "2004-09-11"},
        {"19.11.1998", true, "1998-11-19"},         {"2004-11-09", false, "2004-11-09"},
        {"2004-11-09T13:45:00Z", true, "2004-11-09"}, {"2004/1/2", true, "2004-01-02"},
        {"31/02/2004", true, ""},                   {"someday soon", true, ""},
        {"2004", true, ""},                         {"Nov 2004", true, ""},
        {"13/13/2004", true, ""},                   {"", true, ""},
    };
    for (const Case &c : dates) {
        const auto d = ReadForeignDate(QString::fromUtf8(c.text), c.dayFirst);
        EXPECT_EQ(d ? d->toString(Qt::ISODate).toStdString() : std::string(), c.iso) << c.text;
    }
    // A comma or dot followed by two digits at the end is taken as the decimal point. Groups of
    // three after a separator are thousands, so "1,234" is 1234. Values such as "12.5.3" are
    // refused.
    const std::pair<const char *, const char *> numbers[] = {
        {"$1,234.50", "1234.50"}, {"12,50 EUR", "12.50"}, {"1.234,50 €", "1234.50"}, {"€ 12,50", "12.50"},
        {"1,234", "1234"},        {"19.99", "19.99"},      {"-3", "-3"},             {"1.234.567", "1234567"},
        {"12.5.3", ""},           {"abc", ""},             {"", ""},                 {"1-2", ""},
    };
    for (const auto &[text, value] : numbers) {
        const auto n = ReadForeignNumber(QString::fromUtf8(text));
        EXPECT_EQ(n ? n->toStdString() : std::string(), value) << text;
    }
}

// Picture names are matched by name parts, not by any substring: "discovery", "silicon" and
// "imagecount" contain picture words but are not picture fields.
TEST(ForeignValues, PictureFieldsKnownByName)
{
    for (const char *name : {"image", "cover", "backpic", "screenshot2", "picture-front", "frontCover", "icon", "boxback"})
        EXPECT_EQ(GuessKind(QString::fromLatin1(name)), TValueKind::Image) << name;
    for (const char *name : {"discovery", "background_story", "feedbackUrl", "silicon_vendor", "name", "imagecount"})
        EXPECT_NE(GuessKind(QString::fromLatin1(name)), TValueKind::Image) << name;
}

TEST_F(CollectionImportTest, GCstarSoftwareEveryMappedFieldArrives)
{
    ASSERT_TRUE(fixtures::Write(src + "/cover.jpg", fixtures::Picture(2000, 1000, "JPG")));
    const QString gcs = src + "/software.gcs";
    ASSERT_TRUE(fixtures::Write(gcs, fixtures::GCstarSoftware("cover.jpg", "/no/such/dir/shot.png")));

    // The cover is a 2000×1000 JPEG next to the collection. The screenshot names a path that does
    // not exist, so it is counted missing and reported first.
    const auto r = Import(gcs);
    EXPECT_EQ(r.Records, 2);
    EXPECT_EQ(r.Unreadable, 2);          // the second item's date and price
    EXPECT_EQ(r.MissingPictures, 1);
    EXPECT_EQ(r.FirstMissing, "/no/such/dir/shot.png");
    const auto recs = Records();
    ASSERT_EQ(recs.size(), 2u);
    const auto &a = recs[0];
    EXPECT_EQ(a.at("TITLE"), "Gráficos Ünïcode 日本");
    EXPECT_EQ(a.at("PRODUCER"), "Ölmüller & Söhne");
    EXPECT_EQ(a.at("CATEGORY"), "Graphics; Photo");
    EXPECT_EQ(a.at("VERSION"), "2.10.38");
    EXPECT_EQ(a.at("SERIAL"), "AB-12-ÆØ");
    EXPECT_NE(a.at("PRICE").find("12.50"), std::string::npos) << a.at("PRICE");
    EXPECT_EQ(a.at("VDATE"), "2009-09-24");
    EXPECT_EQ(a.at("IDATE"), "2004-11-09");
    EXPECT_EQ(a.at("MEDIA"), "DVD-ROM");
    EXPECT_EQ(a.at("INTERNET"), "https://example.org/gimp");
    // 2000×1000 scaled to the 128-pixel logo width keeps its 2:1 shape, 128×64.
    EXPECT_EQ(a.at("LOGO"), "128x64");  // the cover, scaled down to the logo's size
    EXPECT_EQ(a.count("PICTURE"), 0u);
    // The description's own line break becomes CR LF, and the comments follow on a new line.
    EXPECT_EQ(a.at("NOTES"), "Paints pictures.\r\nSecond line – ünïcode.\r\nBought at the fair");
    const auto &b = recs[1];
    EXPECT_EQ(b.count("VDATE"), 0u);
    // The unreadable date and price are kept as labelled lines in the notes, with no VDATE set.
    EXPECT_EQ(b.at("NOTES"), "Released: someday soon\r\nPrice: 12.5.3");
    EXPECT_TRUE(messages.Texts().join("|").endsWith("2 records imported, 2 values could not be read"))
        << messages.Texts().join("|").toStdString();
    EXPECT_TRUE(messages.Texts().join("|").contains("1 picture files were not found"));
}

TEST_F(CollectionImportTest, GCstarGamesModel)
{
    const QString gcs = src + "/games.gcs";
    ASSERT_TRUE(fixtures::Write(gcs, fixtures::GCstarGames()));
    const auto r = Import(gcs);
    EXPECT_EQ(r.Records, 1);
    EXPECT_EQ(r.Unreadable, 0);
    const auto recs = Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].at("TITLE"), "Half-Life");
    EXPECT_EQ(recs[0].at("PRODUCER"), "Sierra, Valve");   // publisher and developer share the field
    EXPECT_EQ(recs[0].at("MEDIA"), "PC");
    EXPECT_EQ(recs[0].at("VDATE"), "1998-11-19");
    EXPECT_EQ(recs[0].at("CATEGORY"), "Shooter");
    EXPECT_EQ(recs[0].at("NOTES"), "Rating: 9");           // an unknown field is kept in the notes
}

TEST_F(CollectionImportTest, TellicoZipAndPlainXmlBringTheirImages)
{
    const QByteArray png = fixtures::Picture(40, 30);
    const QString tc = src + "/games.tc";
    ASSERT_TRUE(fixtures::Write(tc, fixtures::TellicoZip(png)));
    const QString xml = src + "/games.xml";
    ASSERT_TRUE(fixtures::Write(xml, fixtures::TellicoPlainWithImages(png)));
    // Records accumulate across both imports, so each round indexes its new records from the count
    // taken before it.
    for (const QString &path : {tc, xml}) {
        SCOPED_TRACE(path.toStdString());
        tables->RecordTable.Cursor().clearRange();
        const qint64 before = qint64(Records().size());
        const auto r = Import(path);
        EXPECT_EQ(r.Records, 2);
        EXPECT_EQ(r.Unreadable, 0);
        EXPECT_EQ(r.MissingPictures, 1);   // entry 2's cover is not in the collection
        EXPECT_EQ(r.FirstMissing, "missing0.png");
        const auto recs = Records();
        ASSERT_EQ(qint64(recs.size()), before + 2);
        const auto &a = recs[size_t(before)];
        EXPECT_EQ(a.at("TITLE"), "Zelda – Ocarina ★");
        EXPECT_EQ(a.at("CATEGORY"), "Adventure; RPG");
        EXPECT_EQ(a.at("PRODUCER"), "任天堂");
        EXPECT_EQ(a.at("MEDIA"), "Nintendo 64");
        EXPECT_EQ(a.at("IDATE"), "2009-09-24");
        EXPECT_EQ(a.at("LOGO"), "40x30");      // the embedded image, small enough as it is
        // The entry's cdate is not carried into the notes; only the comments arrive there.
        EXPECT_EQ(a.at("NOTES"), "Line one\r\nLine two");   // the entry's own date is left out
        EXPECT_EQ(recs[size_t(before) + 1].count("LOGO"), 0u);
    }
}

TEST_F(CollectionImportTest, DataCrowAndCsv)
{
    ASSERT_TRUE(QDir().mkpath(src + "/images"));
    ASSERT_TRUE(fixtures::Write(src + "/images/front.png", fixtures::Picture(3000, 1500)));
    const QString dc = src + "/export.xml";
    ASSERT_TRUE(fixtures::Write(dc, fixtures::DataCrowSoftware("images/front.png")));
    auto r = Import(dc);
    EXPECT_EQ(r.Records, 1);
    auto recs = Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].at("TITLE"), "Àpp Ünïcode");
    EXPECT_EQ(recs[0].at("PRODUCER"), "Dévelo Inc.");
    EXPECT_EQ(recs[0].at("MEDIA"), "Windows");
    EXPECT_EQ(recs[0].at("INTERNET"), "http://dc.example/app");
    // The 3000×1500 front picture also scales to 128×64.
    EXPECT_EQ(recs[0].at("LOGO"), "128x64");
    EXPECT_EQ(recs[0].at("NOTES"), "Ein Programm\r\nYear: 2004");

    // A spreadsheet in Windows-1252 with semicolons, quotes and a line end
    // inside a value; a UTF-8 one with a byte-order mark and TABs.
    const QByteArray cp1252 = "Name;Publisher;E-mail;Price;Release Date;Operating System;Notes\r\n"
                              "\"Caf\xE9 \"\"Pro\"\"\";M\xFCller;help@cafe.example;\"1.234,50\";24/09/2009;Linux;\"two\r\nlines\"\r\n";
    const QString csv1 = src + "/sheet.csv";
    ASSERT_TRUE(fixtures::Write(csv1, cp1252));
    const QString csv2 = src + "/sheet2.txt";
    ASSERT_TRUE(fixtures::Write(csv2, "\xEF\xBB\xBFTitle\tVersion\tSerial Number\n"
                                      "Ärger\t1.0\tX-1\n\n"));
    // Three records are now in the table: the Data Crow one first, then one from each sheet.
    r = Import(csv1);
    EXPECT_EQ(r.Records, 1);
    r = Import(csv2);
    EXPECT_EQ(r.Records, 1);
    recs = Records();
    ASSERT_EQ(recs.size(), 3u);
    // Doubled quotes inside a quoted value become single quotes, and "1.234,50" is read with a
    // comma decimal point.
    EXPECT_EQ(recs[1].at("TITLE"), "Café \"Pro\"");
    EXPECT_EQ(recs[1].at("PRODUCER"), "Müller");
    EXPECT_EQ(recs[1].at("EMAIL"), "help@cafe.example");
    EXPECT_NE(recs[1].at("PRICE").find("1234.50"), std::string::npos) << recs[1].at("PRICE");
    EXPECT_EQ(recs[1].at("VDATE"), "2009-09-24");
    EXPECT_EQ(recs[1].at("OPSYSTEM"), "Linux");
    EXPECT_EQ(recs[1].at("NOTES"), "two\r\nlines");
    EXPECT_EQ(recs[2].at("TITLE"), "Ärger");
    EXPECT_EQ(recs[2].at("VERSION"), "1.0");
    // The BOM is dropped from the first header, and the trailing empty line makes no record.
    EXPECT_EQ(recs[2].at("SERIAL"), "X-1");
}

TEST_F(CollectionImportTest, ManyItemsTakeDistinctEntryNumbersInOrder)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<collection type=\"GCgames\">\n";
    for (int i = 0; i < 3000; ++i)
        xml += "<item id=\"" + QByteArray::number(i) + "\" name=\"Game " + QByteArray::number(i) + "\"><genre><line><col>G"
               + QByteArray::number(i % 7) + "</col></line></genre></item>\n";
    xml += "</collection>\n";
    const QString gcs = src + "/many.gcs";
    ASSERT_TRUE(fixtures::Write(gcs, xml));
    NullProgress progress;
    // Even with an empty mapping passed in, TITLE is filled for each item, as the loop below
    // checks.
    const auto r = ImportCollection(tables->RecordTable, gcs, TSourceKind::None, TFieldMapping(), formats, &progress,
                                    messages);
    EXPECT_EQ(r.Records, 3000);
    // The last value given to Step is 1000, not the 3000 items.
    EXPECT_EQ(progress.last, 1000);
    Cursor &c = tables->RecordTable.Cursor();
    c.clearRange();
    qint64 previous = 0, count = 0;
    for (bool on = c.first(); on; on = c.next(), ++count) {
        // Field 0 holds the entry number, which must rise strictly from record to record in import
        // order.
        const qint64 entry = c.getDecimal(0).truncated();
        EXPECT_GT(entry, previous);
        previous = entry;
        EXPECT_EQ(c.getText("TITLE"), "Game " + std::to_string(count));
    }
    EXPECT_EQ(count, 3000);
}

TEST_F(CollectionImportTest, UserMappingAndTextTooLongForItsField)
{
    const QString csv = src + "/long.csv";
    // é is two bytes in UTF-8, so 130 of them make 260 bytes. The 120-byte field holds 60 of them.
    const QString longTitle = QString(130, QChar(0x00e9));   // 260 bytes of UTF-8, the field holds 120
    ASSERT_TRUE(fixtures::Write(csv, ("Title,Platform,Secret\n" + longTitle + ",Amiga,hidden\n").toUtf8()));
    TSourceKind kind = TSourceKind::None;
    QVector<TSourceField> fields;
    ASSERT_TRUE(ProbeCollection(csv, kind, fields, nullptr));
    EXPECT_EQ(kind, TSourceKind::Csv);
    TFieldMapping mapping = ProposeMapping(kind, fields, Targets());
    // Target indices refer to the record table's fields: 11 is OPSYSTEM, and -1 skips the column.
    mapping.Set("Platform", 11);   // OPSYSTEM instead of MEDIA
    mapping.Set("Secret", -1);
    // A null progress is accepted.
    const auto r = ImportCollection(tables->RecordTable, csv, kind, mapping, formats, nullptr, messages);
    EXPECT_EQ(r.Records, 1);
    const auto recs = Records();
    EXPECT_EQ(recs[0].at("OPSYSTEM"), "Amiga");
    EXPECT_EQ(recs[0].count("MEDIA"), 0u);
    EXPECT_EQ(QString::fromStdString(recs[0].at("TITLE")), longTitle.left(60));   // cut at a character
    // The cut title is kept whole in the notes, while the skipped Secret column appears nowhere.
    EXPECT_EQ(QString::fromStdString(recs[0].at("NOTES")), "Title: " + longTitle);   // whole in the notes
    EXPECT_EQ(QString::fromStdString(recs[0].at("NOTES")).contains("hidden"), false);
}

TEST_F(CollectionImportTest, MappingIsRememberedPerKind)
{
    QVector<TSourceField> fields = {{"platform", "Platform", TValueKind::Text, "PC"},
                                    {"rating", "Rating", TValueKind::Text, "5"}};
    const auto targets = Targets();
    TFieldMapping m = ProposeMapping(TSourceKind::GCstar, fields, targets);
    EXPECT_EQ(m.Target("platform"), 10);   // MEDIA
    EXPECT_EQ(m.Target("rating"), 24);     // NOTES
    m.Set("platform", 11);
    m.Set("rating", -1);
    // Mappings are stored per source kind in mapping.dat in the database directory. Later
    // proposals for that kind start from them, while a kind never remembered, such as Tellico,
    // keeps the default.
    ASSERT_TRUE(RememberMapping(TSourceKind::GCstar, m, targets));
    TFieldMapping csv = ProposeMapping(TSourceKind::Csv, fields, targets);
    csv.Set("rating", 15);
    ASSERT_TRUE(RememberMapping(TSourceKind::Csv, csv, targets));
    EXPECT_TRUE(QFile::exists(dbDir + "/mapping.dat"));

    const TFieldMapping again = ProposeMapping(TSourceKind::GCstar, fields, targets);
    EXPECT_EQ(again.Target("platform"), 11);
    EXPECT_EQ(again.Target("rating"), -1);
    EXPECT_EQ(ProposeMapping(TSourceKind::Csv, fields, targets).Target("rating"), 15);
    EXPECT_EQ(ProposeMapping(TSourceKind::Tellico, fields, targets).Target("platform"), 10);

    // A later file of the same kind without one of those fields keeps the
    // choice made for it.
    TFieldMapping other;
    other.Set("platform", 3);
    // Remembering a mapping that lacks rating updates platform only; rating's earlier -1 and the
    // Csv choice are kept.
    ASSERT_TRUE(RememberMapping(TSourceKind::GCstar, other, targets));
    const TFieldMapping third = ProposeMapping(TSourceKind::GCstar, fields, targets);
    EXPECT_EQ(third.Target("platform"), 3);
    EXPECT_EQ(third.Target("rating"), -1);
    EXPECT_EQ(ProposeMapping(TSourceKind::Csv, fields, targets).Target("rating"), 15);
}

TEST_F(CollectionImportTest, BadInputGetsAClearMessage)
{
    // Each bad file yields exactly one error message containing the given text, and adds only the
    // stated number of records.
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *message;   // part of the error shown
        qint64 records;
    } cases[] = {
        {"picture.gcs", fixtures::Picture(10, 10), "is not a collection that can be imported", 0},
        {"broken.gcs", "<?xml version=\"1.0\"?>\n<collection type=\"GCgames\">\n <item name=\"kept\"/>\n <item name=\"b\">\n</collection>\n",
         "The file is damaged", 1},
        {"other.xml", "<?xml version=\"1.0\"?><html><body/></html>", "is not a collection that can be imported", 0},
        {"evil.tc", fixtures::MakeZip({{"../tellico.xml", "<tellico/>", true}, {"/etc/passwd", "x", false}}),
         "holds no tellico.xml", 0},
        {"damaged.tc", fixtures::MakeZip({{"tellico.xml", fixtures::TellicoXml(""), true, -1, true}}), "checksum", 0},
        {"cut.tc", fixtures::TellicoZip(fixtures::Picture(4, 4)).left(300), "archive could not be read", 0},
        {"bomb.tc", fixtures::MakeZip({{"tellico.xml", QByteArray(20 * 1024 * 1024, ' '), true}}), "expands", 0},
        {"empty.csv", "", "empty", 0},
        {"laughs.gcs",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE collection [<!ENTITY a \"aaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
         "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>\n"
         "<collection type=\"GCgames\"><item name=\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"/></collection>\n",
         "The file is damaged", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        const QString path = src + "/" + c.name;
        ASSERT_TRUE(fixtures::Write(path, c.bytes));
        const qint64 before = qint64(Records().size());
        const auto r = ImportCollection(tables->RecordTable, path, TSourceKind::None, TFieldMapping(), formats,
                                        nullptr, messages);
        EXPECT_EQ(r.Records, c.records);
        EXPECT_EQ(qint64(Records().size()), before + c.records);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].Kind, store::MessageKind::Error);
        EXPECT_TRUE(messages.shown[0].Text.contains(c.message)) << messages.shown[0].Text.toStdString();
    }
    // Nothing was written beside the sources or above them.
    EXPECT_FALSE(QFile::exists(root + "/tellico.xml"));
    EXPECT_FALSE(QFile::exists(src + "/images"));
}

TEST(ZipReader, RefusesUnsafeNamesAndLiesAboutSizes)
{
    for (const char *bad : {"../x", "a/../../x", "/abs", "C:/win", "..\\x", ""})
        EXPECT_FALSE(TZipReader::IsSafeName(QString::fromLatin1(bad))) << bad;
    // ".." is refused only as a whole path part, so "a..b/c" is accepted.
    for (const char *good : {"tellico.xml", "images/a.png", "a..b/c"})
        EXPECT_TRUE(TZipReader::IsSafeName(QString::fromLatin1(good))) << good;

    QTemporaryDir dir;
    const QString path = dir.path() + "/z.zip";
    const QByteArray data(5000, 'x');
    ASSERT_TRUE(fixtures::Write(path, fixtures::MakeZip({{"ok.txt", data, true},
                                                         {"short.txt", data, true, 100},
                                                         {"stored.txt", "plain", false},
                                                         {"../up.txt", "x", false}})));
    TZipReader zip;
    ASSERT_TRUE(zip.Open(path)) << zip.Error().toStdString();
    ASSERT_EQ(zip.Entries().size(), 4);
    QByteArray out;
    // Find ignores case, and Read fails when the data exceeds the caller's bound.
    EXPECT_TRUE(zip.Read(*zip.Find("OK.TXT"), out, 1 << 20));
    EXPECT_EQ(out, data);
    EXPECT_FALSE(zip.Read(*zip.Find("ok.txt"), out, 100));   // beyond the caller's bound
    // The entry's data inflates past its declared size of 100, so Read refuses it.
    EXPECT_FALSE(zip.Read(*zip.Find("short.txt"), out, 1 << 20));   // more data than declared
    EXPECT_TRUE(zip.Read(*zip.Find("stored.txt"), out, 100));
    EXPECT_EQ(out, "plain");
    EXPECT_EQ(zip.Find("../up.txt"), nullptr);
    // The unsafe entry is still listed, making four in all, but Find does not return it and Read
    // refuses it.
    EXPECT_FALSE(zip.Read(zip.Entries()[3], out, 100));
}

} // namespace
