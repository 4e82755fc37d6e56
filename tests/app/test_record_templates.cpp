// Record templates: saved from the record page's controls into copy.dbf, the
// names in records.tml, loaded by name and never another template's values.
#include "record_page_fixture.h"
#include "record_templates.h"

#include <QFile>

using qb::app::TFieldValue;
using qb::app::TRecordTemplates;

namespace {
// kTitle and kVersionDate are control tags. The ticked-date set passed to SaveTemplate uses table
// field numbers, and the version date control, tag 7, is field 8.
constexpr int kTitle = 1;       // L1
constexpr int kVersionDate = 7; // L7, table field 8
constexpr int kVDateField = 8;
} // namespace

// Fixture that builds TRecordTemplates over the page, the tables and the message recorder, and
// reads the saved names before each test.
class RecordTemplatesTest : public RecordPageTest {
protected:
    void SetUp() override
    {
        RecordPageTest::SetUp();
        templates = std::make_unique<TRecordTemplates>(*tables, *page, messages);
        templates->LoadList();
    }
    void TearDown() override
    {
        templates.reset();
        RecordPageTest::TearDown();
    }
    // Saves a template whose title is `title`.
    bool Save(const QString &name, const QString &title, std::set<int> ticked = {})
    {
        // Clears every control first, so templates differ only in their title.
        page->ClearControls();
        controls.SetText(kTitle, title);
        return templates->SaveTemplate(name, ticked);
    }
    // The title a template loads, or "<missing>".
    QString Loaded(int k)
    {
        // Clears the controls before loading, so a failed load cannot leave an earlier template's
        // title behind.
        page->ClearControls();
        if (!templates->LoadTemplate(k, false))
            return "<missing>";
        return controls.Value(kTitle).Text;
    }
    QStringList TmlLines()
    {
        // Reads records.tml directly, splitting on CRLF and dropping empty lines. A file that
        // won't open gives an empty list.
        QFile f(dbDir + "/records.tml");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
    std::unique_ptr<TRecordTemplates> templates;
};

TEST_F(RecordTemplatesTest, SavedTemplatesLoadTheirOwnValuesAndOverwriteInPlace)
{
    ASSERT_TRUE(Save("First", "one"));
    ASSERT_TRUE(Save("Second", "two"));
    ASSERT_TRUE(Save("First", "one again"));
    // Saving "First" again overwrites it in place: no third name is added and the order is kept.
    EXPECT_EQ(TmlLines(), (QStringList{"First", "Second"}));
    EXPECT_EQ(Loaded(0), "one again");
    EXPECT_EQ(Loaded(1), "two");
    // The copy buffer first, then one record per template.
    EXPECT_EQ(tables->CopyBuffer.Cursor().recordCount(), 3u);
    // A new run reads the names back.
    templates = std::make_unique<TRecordTemplates>(*tables, *page, messages);
    templates->LoadList();
    EXPECT_EQ(templates->List.Names(), (QStringList{"First", "Second"}));
    EXPECT_EQ(Loaded(1), "two");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RecordTemplatesTest, ATickedDateLoadsAsTheDayTheTemplateIsUsed)
{
    page->ClearControls();
    controls.SetText(kTitle, "dated");
    TFieldValue date;
    // Dates are held as Julian day numbers.
    date.Date = QDate(2020, 5, 1).toJulianDay();
    controls.SetValue(kVersionDate, date);
    controls.SetValue(8, date); // Installation Date, not ticked
    // The tick is given as field 8, and TickedDateFields reports it back in the same numbering.
    ASSERT_TRUE(templates->SaveTemplate("Dated", {kVDateField}));
    EXPECT_EQ(templates->TickedDateFields(0), std::set<int>{kVDateField});

    page->Today = [] { return QDate(2031, 3, 15); };
    page->ClearControls();
    ASSERT_TRUE(templates->LoadTemplate(0, true));
    EXPECT_EQ(controls.Value(kVersionDate).Date, QDate(2031, 3, 15).toJulianDay());
    EXPECT_EQ(controls.Value(8).Date, QDate(2020, 5, 1).toJulianDay());
    page->Today = [] { return QDate(2031, 3, 16); };
    // Loading again on the next day gives that day, so the date is not fixed by the first load.
    templates->LoadTemplate(0, true);
    EXPECT_EQ(controls.Value(kVersionDate).Date, QDate(2031, 3, 16).toJulianDay());
}

TEST_F(RecordTemplatesTest, DeletingTheFirstOfThreeLeavesTheOthersTheirOwnValues)
{
    for (const char *name : {"A", "B", "C"})
        ASSERT_TRUE(Save(name, QString("values of ") + name));
    // After the first name is deleted the later ones move up, and each still loads its own values.
    ASSERT_TRUE(templates->DeleteTemplate(0));
    EXPECT_EQ(templates->List.Names(), (QStringList{"B", "C"}));
    EXPECT_EQ(TmlLines(), (QStringList{"B", "C"}));
    EXPECT_EQ(Loaded(0), "values of B");
    EXPECT_EQ(Loaded(1), "values of C");
    // Packed: the copy buffer holds the buffer and two templates.
    auto c = qb::engine::Cursor::open(Path("copy.dbf"), qb::engine::OpenMode::ReadOnly);
    // After the pack the file holds the buffer and two template records: three physical records.
    EXPECT_EQ(c->info().physicalRecords, 3u);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RecordTemplatesTest, APackRefusedByAnotherUserKeepsNamesAndRecordsInStep)
{
    for (const char *name : {"A", "B", "C"})
        ASSERT_TRUE(Save(name, QString("values of ") + name));
    // A second open cursor on copy.dbf blocks the exclusive pack. The delete still returns true
    // and only shows the exclusive-use message.
    auto other = qb::engine::Cursor::open(Path("copy.dbf")); // another user has copy.dbf open
    ASSERT_TRUE(templates->DeleteTemplate(0));
    EXPECT_EQ(messages.Texts(), QStringList{QString::fromLatin1(qb::store::ExclusiveUseMessage)});
    // The other cursor is closed before more templates are saved.
    other.reset();
    EXPECT_EQ(templates->List.Names(), (QStringList{"B", "C"}));
    EXPECT_EQ(Loaded(0), "values of B");
    EXPECT_EQ(Loaded(1), "values of C");
    // A new template after the refused pack takes a record of its own.
    ASSERT_TRUE(Save("D", "values of D"));
    EXPECT_EQ(Loaded(2), "values of D");
    EXPECT_EQ(Loaded(0), "values of B");
}

TEST_F(RecordTemplatesTest, ANameWithoutItsRecordNeverLoadsAnotherTemplate)
{
    ASSERT_TRUE(Save("A", "values of A"));
    ASSERT_TRUE(Save("B", "values of B"));
    // records.tml from elsewhere: the order changed and a name with no record.
    templates->List = qb::app::TRecordTemplateList();
    for (const char *name : {"B", "Lost", "A"})
        templates->List.Add(name);
    EXPECT_EQ(Loaded(0), "values of B");
    EXPECT_EQ(Loaded(1), "<missing>");
    EXPECT_EQ(Loaded(2), "values of A");
    messages.shown.clear();
    controls.SetText(kTitle, "kept");
    // Both a name without a record and an unknown name return false and show the message, and the
    // controls keep "kept".
    EXPECT_FALSE(templates->ReplaceWith("Lost"));
    EXPECT_FALSE(templates->ReplaceWith("Not A Name"));
    EXPECT_EQ(messages.Texts(), (QStringList{"Template could not be loaded!\rYou should delete this template",
                                             "Template could not be loaded!\rYou should delete this template"}));
    EXPECT_EQ(controls.Value(kTitle).Text, "kept");
    // Saving the lost name gives it a record of its own; A and B keep theirs.
    ASSERT_TRUE(Save("Lost", "values of Lost"));
    EXPECT_EQ(Loaded(1), "values of Lost");
    EXPECT_EQ(Loaded(0), "values of B");
    EXPECT_EQ(Loaded(2), "values of A");
    // Deleting a name whose record is gone removes just the name.
    templates->List.Add("Gone too");
    // Index 3 is "Gone too", which has no record. The delete succeeds and A's record is untouched.
    ASSERT_TRUE(templates->DeleteTemplate(3));
    EXPECT_EQ(Loaded(2), "values of A");
}

TEST_F(RecordTemplatesTest, NamesAreChecked)
{
    const QString must = "You must enter Template Name (\"Blank\" is not allowed)!";
    // Each case gives a name, whether saving it should succeed, and the one expected message, or
    // empty for none.
    struct Case {
        QString name;
        bool saved;
        QString message;
    };
    const std::vector<Case> cases = {
        {"Blank", false, must},
        {"", false, must},
        {"blank", true, ""},
        {QString(qb::app::kTemplateNameMaxLength + 1, 'x'), false,
         "The Template Name is too long (at most 64 characters)!"},
        {QString(qb::app::kTemplateNameMaxLength, 'x'), true, ""},
        {"a/b", false, "The Template Name may not hold any of these characters:\r\\ / : * ? \" < > |"},
        {"line\nbreak", false, "The Template Name may not hold any of these characters:\r\\ / : * ? \" < > |"},
    };
    for (const Case &c : cases) {
        messages.shown.clear();
        EXPECT_EQ(Save(c.name, "x"), c.saved) << c.name.toStdString();
        EXPECT_EQ(messages.Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.name.toStdString();
    }
    // Only the accepted names are kept, in the order they were saved, both in memory and in the
    // file.
    EXPECT_EQ(templates->List.Names(), (QStringList{"blank", QString(64, 'x')}));
    EXPECT_EQ(TmlLines(), templates->List.Names());
}

TEST_F(RecordTemplatesTest, AnUnreadableListFileGivesAnEmptyList)
{
    // A directory at the file's path makes opening it fail. LoadList then gives an empty list and
    // shows no message.
    ASSERT_TRUE(QDir().mkpath(dbDir + "/records.tml")); // a directory in its place
    templates->LoadList();
    EXPECT_EQ(templates->List.Count(), 0);
    EXPECT_TRUE(messages.shown.empty());
}
