/*
 * Tests TTemplateList, which pairs each template's name with a file in the settings directory and
 * stores the pairs in a list file in the tagged stream format, giving a name and then a file name
 * for each entry. A TTemplateKind supplies the file extension and saves or loads the object a
 * template holds. AddTemplate picks a free tmlN file and saves the object into it, LoadTemplate
 * reads it back, and DeleteTemplate removes both the entry and its file. The program's own lists,
 * such as LabelTemplates, also rewrite their list file after each change.
 */
#include "settings_files.h"
#include "store_fixture.h"
#include "tagged_stream.h"
#include "template_list.h"

#include <QFileInfo>
#include <random>

using namespace qb::store;

namespace {

// A kind whose object is one line of text, with a switch to make saving fail.
class TextKind : public TTemplateKind {
public:
    explicit TextKind(QString extension = ".flt") : extension_(std::move(extension)) {}
    QString Extension() const override { return extension_; }
    bool SaveObjectTo(const QString &path) override
    {
        if (failSave)
            return false;
        QFile file(path);
        // Saving succeeds only when every UTF-8 byte of the object is written, and failSave makes
        // any save fail so AddTemplate can be tested against a failing kind.
        return file.open(QIODevice::WriteOnly) && file.write(object.toUtf8()) == object.toUtf8().size();
    }
    bool LoadObjectFrom(const QString &path) override
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        object = QString::fromUtf8(file.readAll());
        return true;
    }

    QString object;
    bool failSave = false;

private:
    QString extension_;
};

// Builds a list file by hand: 01, then each name and file name as 06 with a one-byte length, then
// 00; only the short string form is written, so each string must stay under 256 UTF-8 bytes.
QByteArray ListBytes(const QVector<TTemplateEntry> &entries)
{
    QByteArray bytes("\x01");
    for (const auto &e : entries) {
        for (const QString &s : {e.Name, e.FileName}) {
            bytes += '\x06';
            bytes += static_cast<char>(s.toUtf8().size());
            bytes += s.toUtf8();
        }
    }
    bytes += '\0';
    return bytes;
}

} // namespace

class TemplateListTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        settingsDir = MakeDir("prog/DATA");
        Settings().SettingsDir = Settings().DatabaseDir = settingsDir;
    }
    QString settingsDir;
};

TEST_F(TemplateListTest, ListFileIsWrittenByteForByteAndReadInBothStringForms)
{
    TTemplateList list;
    list.Append({"Mine", "tml1.lab"});
    list.Append({QString::fromUtf8("\xc3\x9c"), "tml2.lab"});
    ASSERT_TRUE(list.SaveList(settingsDir + "/labels.tml"));
    EXPECT_EQ(ReadBytes(settingsDir + "/labels.tml").toHex(),
              QByteArray("01" "06044d696e65" "0608746d6c312e6c6162" "0602c39c" "0608746d6c322e6c6162" "00"));

    // A long-form name of 300 characters and a short-form file name.
    const QString longName(300, 'n');
    // Long form 0c with length 2c 01 00 00, which is 300 little-endian, then 300 bytes, then a
    // short-form file name and the list end.
    WriteBytes(settingsDir + "/x.tml", Hex("010c2c010000") + longName.toLatin1() + Hex("0608746d6c312e6c616200"));
    TTemplateList read;
    EXPECT_TRUE(read.LoadList(settingsDir + "/x.tml"));
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Entries()[0], (TTemplateEntry{longName, "tml1.lab"}));
}

TEST_F(TemplateListTest, FileNamesThatLeaveTheDirectoryAreDroppedOnLoad)
{
    // The victim lies in root, outside the settings directory, so it shows whether a file name in
    // the list can reach beyond that directory.
    const QString victim = root + "/victim.lab";
    WriteBytes(victim, "keep me");
    WriteBytes(settingsDir + "/tml1.lab", "mine");
    WriteBytes(settingsDir + "/list.tml", ListBytes({
        {"up", "../victim.lab"},
        {"absolute", victim},
        {"backslash", "..\\victim.lab"},
        {"dot", "."},
        {"dotdot", ".."},
        {"empty", ""},
        {"good", "tml1.lab"},
    }));

    TextKind kind(".lab");
    TTemplateList list(&kind);
    EXPECT_TRUE(list.LoadList(settingsDir + "/list.tml"));
    EXPECT_EQ(list.Names(), QStringList{"good"});

    // Deleting the only surviving entry removes its own file and leaves the victim's contents
    // unchanged.
    list.DeleteTemplate(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(settingsDir + "/tml1.lab"));
    EXPECT_EQ(ReadBytes(victim), QByteArray("keep me"));
}

TEST_F(TemplateListTest, NewFileNamesSkipNamesInUseEvenWhenTheFileIsGone)
{
    TextKind kind(".flt");
    const struct {
        QStringList used;
        QString expected;
    } cases[] = {
        {{}, "tml1.flt"},
        {{"tml1.flt", "tml2.flt", "tml3.flt"}, "tml4.flt"},
        {{"tml1.flt", "tml3.flt"}, "tml2.flt"},
        {{"TML1.FLT"}, "tml1.flt"}, // exact comparison
        {{"tml1.lab"}, "tml1.flt"},
    };
    // The new name is the lowest tmlN with the kind's extension that is not already a file name in
    // the list: with tml1 and tml3 used it is tml2, and an uppercase or other-extension name
    // blocks nothing.
    for (const auto &c : cases) {
        TTemplateList list(&kind);
        for (const QString &name : c.used)
            list.Append({name, name});
        EXPECT_EQ(list.NewTemplateFileName(), c.expected) << c.used.join(',').toStdString();
    }

    TTemplateList full(&kind);
    // With every number from 1 to 32000 taken there is no free name, so the name is empty and
    // AddTemplate fails; a list without a kind fails the same way.
    for (int i = 1; i <= 32000; ++i)
        full.Append({QString::number(i), "tml" + QString::number(i) + ".flt"});
    EXPECT_EQ(full.NewTemplateFileName(), QString());
    EXPECT_FALSE(full.AddTemplate("another"));

    TTemplateList withoutKind;
    EXPECT_EQ(withoutKind.NewTemplateFileName(), QString());
    EXPECT_FALSE(withoutKind.AddTemplate("x"));
}

TEST_F(TemplateListTest, AddLoadAndDeleteTemplates)
{
    TextKind kind;
    TTemplateList list(&kind);
    kind.object = "first";
    EXPECT_TRUE(list.AddTemplate("Smith"));
    kind.object = "second";
    EXPECT_FALSE(list.AddTemplate("Smith"));       // duplicate: nothing saved
    EXPECT_TRUE(list.AddTemplate("smith"));        // names differing in case are distinct
    // With saving failing, AddTemplate adds no entry, which the count of two and the absent
    // tml3.flt below confirm.
    kind.failSave = true;
    EXPECT_FALSE(list.AddTemplate("failed"));
    kind.failSave = false;

    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Entries()[0], (TTemplateEntry{"Smith", "tml1.flt"}));
    EXPECT_EQ(list.Entries()[1], (TTemplateEntry{"smith", "tml2.flt"}));
    EXPECT_EQ(ReadBytes(settingsDir + "/tml1.flt"), QByteArray("first"));
    EXPECT_FALSE(QFileInfo::exists(settingsDir + "/tml3.flt"));
    EXPECT_EQ(list.FindTemplate("smith"), 1);
    EXPECT_EQ(list.FindTemplate("SMITH"), -1);

    EXPECT_TRUE(list.LoadTemplate("Smith"));
    EXPECT_EQ(kind.object, "first");
    EXPECT_FALSE(list.LoadTemplate("nobody"));
    QFile::remove(settingsDir + "/tml2.flt");
    EXPECT_FALSE(list.LoadTemplate("smith"));     // file gone
    EXPECT_EQ(kind.object, "first");

    // Indexes outside the list are ignored and delete nothing.
    list.DeleteTemplate(5);
    list.DeleteTemplate(-1);
    EXPECT_EQ(list.Count(), 2);
    list.DeleteTemplate(0);
    EXPECT_EQ(list.Names(), QStringList{"smith"});
    EXPECT_FALSE(QFileInfo::exists(settingsDir + "/tml1.flt"));
}

TEST_F(TemplateListTest, CaptionTemplatesSaveAndLoadTheFieldLabels)
{
    FieldLabels() = QStringList{"Title:", "Maker:"};
    EXPECT_TRUE(LabelTemplates().AddTemplate("Books"));
    // The label kind stores the field labels one per line, each ended by CR LF.
    EXPECT_EQ(ReadBytes(settingsDir + "/tml1.lab"), QByteArray("Title:\r\nMaker:\r\n"));

    FieldLabels() = QStringList{"Other:"};
    EXPECT_TRUE(LabelTemplates().LoadTemplate("Books"));
    EXPECT_EQ(FieldLabels(), (QStringList{"Title:", "Maker:"}));

    // The lists are written at the end of the run and read with the database
    // options, even when there is no options.dat.
    SaveTemplateLists();
    LabelTemplates().Clear();
    // The false result comes from the absent options file; the label list is still read back,
    // while the filter list stays empty.
    EXPECT_FALSE(LoadDatabaseOptions());
    EXPECT_EQ(LabelTemplates().Names(), QStringList{"Books"});
    EXPECT_EQ(FilterTemplates().Count(), 0);
    // SaveTemplateLists writes the filter and header list files even though those lists are empty.
    EXPECT_TRUE(QFileInfo::exists(settingsDir + "/filters.tml"));
    EXPECT_TRUE(QFileInfo::exists(settingsDir + "/headers.tml"));
}

TEST_F(TemplateListTest, EveryChangeOfAProgramListIsWrittenAtOnce)
{
    // The program's lists know their files: a template saved or deleted is in
    // the list file before the run ends, so a restart offers what is on disk.
    FieldLabels() = QStringList{"Title:"};
    ASSERT_TRUE(LabelTemplates().AddTemplate("Books"));
    ASSERT_TRUE(LabelTemplates().AddTemplate("Games"));
    TTemplateList read;
    ASSERT_TRUE(read.LoadList(settingsDir + "/labels.tml"));
    EXPECT_EQ(read.Names(), (QStringList{"Books", "Games"}));
    LabelTemplates().DeleteTemplate(0);
    ASSERT_TRUE(read.LoadList(settingsDir + "/labels.tml"));
    EXPECT_EQ(read.Entries(), (QVector<TTemplateEntry>{{"Games", "tml2.lab"}}));
    EXPECT_FALSE(QFileInfo::exists(settingsDir + "/tml1.lab"));

    // A list of its own has no file and writes none.
    TextKind kind;
    TTemplateList local(&kind);
    ASSERT_TRUE(local.AddTemplate("x"));
    EXPECT_FALSE(QFileInfo::exists(settingsDir + "/filters.tml"));
}

TEST_F(TemplateListTest, DamagedListFilesLeaveTheListEmpty)
{
    const QByteArray good = ListBytes({{"one", "tml1.flt"}, {"two", "tml2.flt"}});
    const QString path = settingsDir + "/filters.tml";
    TTemplateList list;

    // Every truncation of a good file.
    for (qsizetype n = 0; n < good.size(); ++n) {
        // Every prefix, from zero bytes up to one byte short, must fail, and the stale entry
        // appended before each load must be gone afterwards, so a failed load clears old entries
        // instead of keeping them.
        WriteBytes(path, good.left(n));
        list.Append({"stale", "stale.flt"});
        EXPECT_FALSE(list.LoadList(path)) << n;
        EXPECT_EQ(list.Count(), 0) << n;
    }
    WriteBytes(path, good);
    EXPECT_TRUE(list.LoadList(path));
    EXPECT_EQ(list.Count(), 2);

    // Random corruption: loading always ends, without a crash.
    std::mt19937 random(12345);
    // The fixed seed makes the hundred corrupted files the same on every run; each round changes
    // one to four bytes at random positions.
    for (int round = 0; round < 100; ++round) {
        QByteArray bytes = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
        WriteBytes(path, bytes);
        list.LoadList(path);
        EXPECT_LE(list.Count(), 2);
    }

    // A file that does not exist fails the same way and also leaves the list empty.
    EXPECT_FALSE(list.LoadList(settingsDir + "/missing.tml"));
    EXPECT_EQ(list.Count(), 0);
}
