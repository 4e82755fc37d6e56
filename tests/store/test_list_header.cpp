// List column header logic: header.dat bytes, defaults for missing or damaged
// files, field indexes and percentages, the mouse rules, inserting and
// removing columns, and ".hdr" templates through the template list.
#include "list_header.h"
#include "scripted_messages.h"
#include "store_fixture.h"

#include <QFileInfo>

using namespace qb::store;

namespace {

// Collects the section widths in display order, so expectations can compare plain integer vectors.
QVector<int> Widths(const TListHeader &h)
{
    QVector<int> widths;
    for (const THeaderSection &s : h.Sections())
        widths.append(s.Width);
    return widths;
}

QStringList Captions(const TListHeader &h) { return h.ColumnCaptions(); }

// Builds a section list from caption and width pairs, reading each caption literal as UTF-8.
QVector<THeaderSection> Sections(std::initializer_list<std::pair<const char *, int>> list)
{
    QVector<THeaderSection> sections;
    for (const auto &[caption, width] : list)
        sections.append({QString::fromUtf8(caption), width});
    return sections;
}

} // namespace

class ListHeaderTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The position of each label in this list is the field index that ColumnField reports:
        // "Producer:" is 1, "Category:" 2, "Price:" 5, "Logo/Icon:" 10, "Attachment:" 21, "Notes:"
        // 22 and "Picture:" 23.
        FieldLabels() = {"Application Name:", "Producer:", "Category:", "Version #:", "Serial #:", "Price:",
                         "Version Date:", "Installation Date:", "Media:", "Operating System:", "Logo/Icon:",
                         "Phone Support:", "Email Support:", "Internet:", "Status:", "Custom 1:", "Custom 2:",
                         "Custom 3:", "Custom 4:", "Custom 5:", "Custom 6:", "Attachment:", "Notes:", "Picture:"};
        Settings().SettingsDir = MakeDir("settings");
    }

    // Resets the template kind to null, because the header installed in a test is a local of that
    // test and is gone once the test body ends.
    void TearDown() override { InstallHeaderTemplateKind(nullptr); }

    QString SettingsFile(const QString &name) const { return Settings().SettingsDir + "/" + name; }

    // The default layout is the first two labels at 50 and 100. No header width is set, so the
    // last section is not stretched.
    void ExpectDefaults(const TListHeader &h)
    {
        ASSERT_EQ(h.Count(), 2);
        EXPECT_EQ(Captions(h), QStringList({"Application Name:", "Producer:"}));
        EXPECT_EQ(Widths(h), QVector<int>({50, 100}));
        EXPECT_EQ(h.ColumnField(0), 0);
        EXPECT_EQ(h.ColumnField(1), 1);
    }
};

TEST_F(ListHeaderTest, HeaderFileRoundTripsByteForByte)
{
    // "Producer:" 50 wide (one byte), "Price:" 300 wide (03 2C 01), a last
    // section pushed off the header (-20), a caption that is no field.
    QByteArray expected = Hex("01");
    // A width follows its caption as a tag byte and then little-endian bytes. Tag 02 carries one
    // signed byte (32 is 50, EC is -20), and tag 03 carries two bytes, so 2C 01 is 0x012C, which
    // is 300.
    expected += Hex("06") + char(9) + QByteArray("Producer:") + Hex("0232");
    expected += Hex("06") + char(6) + QByteArray("Price:") + Hex("032c01");
    expected += Hex("06") + char(3) + QByteArray("Old") + Hex("02ec");
    expected += Hex("00");

    const QString path = SettingsFile("header.dat");
    WriteBytes(path, expected);
    TListHeader h;
    ASSERT_TRUE(h.LoadHeader(path));
    EXPECT_EQ(Captions(h), QStringList({"Producer:", "Price:", "Old"}));
    EXPECT_EQ(Widths(h), QVector<int>({50, 300, -20}));
    EXPECT_EQ(h.ColumnField(0), 1);
    EXPECT_EQ(h.ColumnField(1), 5);
    // "Old" matches no label, so its column has no field behind it.
    EXPECT_EQ(h.ColumnField(2), NoFieldIndex);

    const QString copy = SettingsFile("copy.dat");
    ASSERT_TRUE(h.SaveHeader(copy));
    // Byte-for-byte equality shows the encoder picks the same width forms as the input: one byte
    // for 50 and -20, and two bytes for 300.
    EXPECT_EQ(ReadBytes(copy), expected);
}

TEST_F(ListHeaderTest, MissingOrDamagedHeaderFileGivesDefaultColumns)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        bool fileRead;
    };
    // The truncated cases are cut from real Encode output, so each one differs from a valid file
    // only by the damage it names.
    const QByteArray good = TListHeader::Encode(Sections({{"Producer:", 80}, {"Price:", 90}}));
    const std::vector<Case> cases = {
        {"empty file", QByteArray(), false},
        {"no list begin", good.mid(1), false},
        {"cut inside a caption", good.left(6), false},
        {"cut before the list end", good.left(good.size() - 1), false},
        {"integer where a caption belongs", Hex("01023200"), false},
        {"caption without a width", Hex("010603416263") + Hex("00"), false},
        {"caption length beyond the file", Hex("0106ff414200"), false},
        {"width beyond 16 bits", Hex("0106034162630470110100") + Hex("00"), false},
        {"empty list", Hex("0100"), true},
        {"more sections than a header can hold", Hex("01") + Hex("0601410204").repeated(MaxHeaderSections + 1) + Hex("00"),
         false},
    };
    // Each case first puts a "Category:" section in place. The expected defaults then prove that a
    // failed or empty load replaces the old layout rather than keeping it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = SettingsFile("header.dat");
        WriteBytes(path, c.bytes);
        TListHeader h;
        h.SetSections(Sections({{"Category:", 70}}));
        // The only case in which the file counts as read is the empty list. Its bytes parse, yet
        // zero sections still fall back to the defaults.
        EXPECT_EQ(h.LoadHeader(path), c.fileRead);
        ExpectDefaults(h);
    }
    TListHeader h;
    EXPECT_FALSE(h.LoadHeader(SettingsFile("missing.dat")));
    ExpectDefaults(h);
}

TEST_F(ListHeaderTest, FieldIndexesFollowCaptionsWithoutRegardToCase)
{
    TListHeader h;
    // Captions match labels without regard to case: "PRODUCER:" gives 1, "price:" gives 5, and an
    // unknown caption gives NoFieldIndex.
    h.SetSections(Sections({{"PRODUCER:", 40}, {"Gone Field:", 40}, {"price:", 40}}));
    EXPECT_EQ(h.ColumnField(0), 1);
    EXPECT_EQ(h.ColumnField(1), NoFieldIndex);
    EXPECT_EQ(h.ColumnField(2), 5);
    EXPECT_EQ(h.ColumnField(3), 0); // past the end

    FieldLabels()[1] = "Maker:";
    // RefreshCaptions rewrites each matched caption from the current label at its field index.
    // This renames "PRODUCER:" to "Maker:" and normalises "price:" to "Price:". The unmatched
    // caption and all widths are left as they were.
    h.RefreshCaptions();
    EXPECT_EQ(Captions(h), QStringList({"Maker:", "Gone Field:", "Price:"}));
    EXPECT_EQ(Widths(h), QVector<int>({40, 40, 40}));
}

TEST_F(ListHeaderTest, PercentagesOfTheHeaderWidth)
{
    TListHeader h;
    h.SetSections(Sections({{"Producer:", 100}, {"Price:", 55}, {"Media:", 10}}));
    EXPECT_EQ(h.ColumnPercent(0), 0); // no width yet
    // Setting the header width stretches the last section to the remainder: 400 - 100 - 55 = 245.
    h.SetHeaderWidth(400);
    EXPECT_EQ(Widths(h), QVector<int>({100, 55, 245}));
    // Percentages are truncated: 100/400 is 25, 55/400 = 13.75 gives 13, and 245/400 = 61.25 gives
    // 61. An index past the end answers 0.
    EXPECT_EQ(h.ColumnPercent(0), 25);
    EXPECT_EQ(h.ColumnPercent(1), 13);
    EXPECT_EQ(h.ColumnPercent(2), 61);
    EXPECT_EQ(h.ColumnPercent(3), 0);

    // Columns wider than the header push the last one off it: its percentage
    // is 0, not a wrapped 16-bit value.
    h.SetHeaderWidth(120);
    // With a header width of 120, the last section becomes 120 - 155 = -35. The second column's
    // 55/120 = 45.8 truncates to 45.
    EXPECT_EQ(Widths(h), QVector<int>({100, 55, -35}));
    EXPECT_EQ(h.ColumnPercent(2), 0);
    EXPECT_EQ(h.ColumnPercent(1), 45);
}

TEST_F(ListHeaderTest, PressNearABorderGrabsItElsewhereStartsADrag)
{
    TListHeader h;
    // After stretching, the right borders sit at 50, 150 and 300. A press within 3 pixels of a
    // border grabs it, so 47 to 53 grabs the first border and 147 to 153 the second. Any other
    // press inside a section drags that section.
    h.SetSections(Sections({{"Producer:", 50}, {"Price:", 100}, {"Media:", 0}}));
    h.SetHeaderWidth(300);
    struct Case {
        int x;
        THeaderPress::Kind what;
        int section;
    };
    const std::vector<Case> cases = {
        {0, THeaderPress::Drag, 0},     {46, THeaderPress::Drag, 0},   {47, THeaderPress::Border, 0},
        {50, THeaderPress::Border, 0},  {53, THeaderPress::Border, 0}, {54, THeaderPress::Drag, 1},
        {147, THeaderPress::Border, 1}, {154, THeaderPress::Drag, 2},  {297, THeaderPress::Nothing, -1},
        {400, THeaderPress::Nothing, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        const THeaderPress press = h.PressAt(c.x);
        EXPECT_EQ(press.What, c.what);
        EXPECT_EQ(press.Section, c.section);
    }
    TListHeader single;
    single.SetSections(Sections({{"Producer:", 300}}));
    // A header with a single section offers neither a drag nor a border.
    EXPECT_EQ(single.PressAt(10).What, THeaderPress::Nothing);
}

TEST_F(ListHeaderTest, DropMovesTheDraggedSectionToTheTarget)
{
    struct Case {
        int dragged;
        int x;
        bool changed;
        QStringList order;
        QVector<int> widths;
    };
    // The stretched widths are 50, 100 and 150. Dropping at x moves the dragged section into the
    // place of the section under x, and each section keeps its own width. The last section is not
    // re-stretched, so C stays 150 when it moves to the front.
    const std::vector<Case> cases = {
        {0, 10, false, {"A", "B", "C"}, {50, 100, 150}},  // onto itself
        {0, 50, false, {"A", "B", "C"}, {50, 100, 150}},  // its own right border still reaches x
        {0, 120, true, {"B", "A", "C"}, {100, 50, 150}},
        {0, 290, true, {"B", "C", "A"}, {100, 150, 50}},
        {2, 10, true, {"C", "A", "B"}, {150, 50, 100}},
        {1, 999, false, {"A", "B", "C"}, {50, 100, 150}}, // beyond every section
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        TListHeader h;
        // The last section is given width 0 on purpose. It becomes 150 only when the header width
        // is set.
        h.SetSections(Sections({{"A", 50}, {"B", 100}, {"C", 0}}));
        h.SetHeaderWidth(300);
        EXPECT_EQ(h.Drop(c.dragged, c.x), c.changed);
        EXPECT_EQ(Captions(h), c.order);
        EXPECT_EQ(Widths(h), c.widths);
    }
}

TEST_F(ListHeaderTest, BorderSizingKeepsTheLeftColumnAtLeastFourPixels)
{
    TListHeader h;
    h.SetSections(Sections({{"A", 50}, {"B", 100}, {"C", 0}}));
    h.SetHeaderWidth(300);

    // Widening B to the left over A: A may shrink while dragging, but not below
    // 4 pixels once the sizing ends; C stays where it was.
    h.MoveBorder(0, 1);
    EXPECT_EQ(Widths(h), QVector<int>({1, 149, 150}));
    // FinishResize applies the 4-pixel minimum only to the section left of the given border. Here
    // A rises to 4 and B gives up the 3 pixels.
    h.FinishResize(1);
    EXPECT_EQ(Widths(h), QVector<int>({4, 146, 150}));

    // Past the left border of A, A is 0 wide until the rule applies.
    h.MoveBorder(0, -30);
    h.FinishResize(1);
    EXPECT_EQ(Widths(h), QVector<int>({4, 146, 150}));

    // Widening A to the right stops 4 pixels before C.
    h.MoveBorder(0, 500);
    h.FinishResize(1);
    EXPECT_EQ(Widths(h), QVector<int>({146, 4, 150}));

    // The border before the last section moves and the last takes the rest.
    h.MoveBorder(1, 200);
    h.FinishResize(2);
    // With the border placed at 200, B becomes 200 - 146 = 54 and C takes the remaining 300 - 200
    // = 100. B's share is 54/300 = 18 percent.
    EXPECT_EQ(Widths(h), QVector<int>({146, 54, 100}));
    EXPECT_EQ(h.ColumnPercent(1), 18);
}

TEST_F(ListHeaderTest, InsertedColumnIsFitted)
{
    struct Case {
        const char *what;
        QVector<THeaderSection> sections;
        int headerWidth;
        QVector<int> widths;
    };
    const std::vector<Case> cases = {
        // The last section filled the header: it is halved for the new column.
        {"last section halved", Sections({{"Producer:", 50}, {"Price:", 0}}), 300, {50, 125, 125}},
        // The first section from the right that is at least 20 pixels wide.
        {"skips narrow sections", Sections({{"Producer:", 60}, {"Price:", 10}, {"Media:", 0}}), 84, {30, 10, 14, 30}},
        // None is 20 wide: the leftmost examined is halved.
        {"leftmost when all narrow", Sections({{"Producer:", 11}, {"Price:", 15}}), 0, {5, 15, 6}},
        // The section before the new one has no width: nothing to give.
        {"previous without width", Sections({{"Producer:", 40}, {"Price:", 0}}), 0, {40, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TListHeader h;
        h.SetSections(c.sections);
        h.SetHeaderWidth(c.headerWidth);
        // Field 2 is "Category:", so the appended column has that caption and that field index.
        ASSERT_TRUE(h.InsertColumn(2));
        EXPECT_EQ(Widths(h), c.widths);
        EXPECT_EQ(h.Section(h.Count() - 1).Caption, "Category:");
        EXPECT_EQ(h.ColumnField(h.Count() - 1), 2);
    }
}

TEST_F(ListHeaderTest, InsertOffersOnlyFieldsWithoutAColumnAndNoMemoOrPicture)
{
    TListHeader h;
    h.SetSections(Sections({{"Producer:", 50}, {"price:", 100}}));
    h.SetHeaderWidth(300);
    const QList<int> offered = h.InsertableFields();
    // There are 24 labels. Producer and price already have columns, which removes 2. Logo/Icon
    // (10), Notes (22) and Picture (23) are never offered, which removes 3 more. Attachment (21)
    // is still offered.
    EXPECT_EQ(offered.size(), 24 - 2 - 3);
    for (int k : {1, 5, 10, 22, 23})
        EXPECT_FALSE(offered.contains(k)) << k;
    EXPECT_TRUE(offered.contains(0));
    EXPECT_TRUE(offered.contains(21));

    ASSERT_TRUE(h.InsertColumn(0));
    EXPECT_FALSE(h.InsertableFields().contains(0));
    // 99 is beyond the label list, so nothing is inserted.
    EXPECT_FALSE(h.InsertColumn(99));

    // With the last section pushed off the header nothing is inserted.
    TListHeader overfull;
    // 250 exceeds the header width of 200, so the last section becomes -50 and has no space to
    // give.
    overfull.SetSections(Sections({{"Producer:", 250}, {"Price:", 0}}));
    overfull.SetHeaderWidth(200);
    EXPECT_FALSE(overfull.InsertColumn(2));
    EXPECT_EQ(overfull.Count(), 2);
}

TEST_F(ListHeaderTest, RemovingColumnsStopsAtOne)
{
    TListHeader h;
    h.SetSections(Sections({{"Producer:", 50}, {"Price:", 100}, {"Media:", 0}}));
    h.SetHeaderWidth(300);
    EXPECT_FALSE(h.RemoveColumn("Category:"));
    // Captions are matched without regard to case. After the removal, Media, as the last section,
    // stretches from 150 to 300 - 50 = 250.
    ASSERT_TRUE(h.RemoveColumn("PRICE:"));
    EXPECT_EQ(Captions(h), QStringList({"Producer:", "Media:"}));
    EXPECT_EQ(Widths(h), QVector<int>({50, 250}));
    ASSERT_TRUE(h.RemoveColumn("producer:"));
    // Once one column remains, CanRemoveColumn is false and RemoveColumn refuses. The survivor
    // fills the whole header width of 300.
    EXPECT_FALSE(h.CanRemoveColumn());
    EXPECT_FALSE(h.RemoveColumn("Media:"));
    EXPECT_EQ(Captions(h), QStringList({"Media:"}));
    EXPECT_EQ(Widths(h), QVector<int>({300}));
}

TEST_F(ListHeaderTest, TemplatesSaveLoadAndDeleteThroughTheTemplateList)
{
    ScriptedMessages messages;
    TListHeader h;
    h.SetSections(Sections({{"Price:", 300}, {"Media:", 60}}));
    InstallHeaderTemplateKind(&h);
    EXPECT_EQ(HeaderTemplates().Kind()->Extension(), ".hdr");

    // An empty name is refused without a message; the only message shown later is the duplicate
    // one.
    EXPECT_FALSE(SaveHeaderTemplate(h, "", messages));
    ASSERT_TRUE(SaveHeaderTemplate(h, "Prices", messages));
    ASSERT_EQ(HeaderTemplates().Entries().size(), 1);
    // The first template is stored as "tml1.hdr" in the settings directory, holding exactly the
    // Encode bytes of the sections.
    EXPECT_EQ(HeaderTemplates().Entries()[0].FileName, "tml1.hdr");
    EXPECT_EQ(ReadBytes(SettingsFile("tml1.hdr")), TListHeader::Encode(h.Sections()));

    // The same name again is refused with the message; a name differing in
    // case is another template.
    EXPECT_FALSE(SaveHeaderTemplate(h, "Prices", messages));
    EXPECT_EQ(messages.Texts(), QStringList({"Duplicate name - Template Not Saved!"}));
    h.SetSections(Sections({{"Producer:", 20}}));
    // Because the names differ in case, this save adds a second entry. Its file, "tml2.hdr", is
    // the one damaged further down.
    ASSERT_TRUE(SaveHeaderTemplate(h, "prices", messages));

    ASSERT_TRUE(LoadHeaderTemplate(h, "Prices", messages));
    EXPECT_EQ(Captions(h), QStringList({"Price:", "Media:"}));
    EXPECT_EQ(Widths(h), QVector<int>({300, 60}));
    // Loading a template restores the captions, the widths and the field indexes, so "Price:" maps
    // back to 5.
    EXPECT_EQ(h.ColumnField(0), 5);

    // A template whose file is damaged or gone leaves the header as it was.
    WriteBytes(SettingsFile("tml2.hdr"), Hex("010603"));
    EXPECT_FALSE(LoadHeaderTemplate(h, "prices", messages));
    EXPECT_FALSE(LoadHeaderTemplate(h, "Nothing", messages));
    // The first message was the duplicate-name warning. The failed loads of a damaged file and of
    // an unknown name each add one error text.
    EXPECT_EQ(messages.Texts().mid(1), QStringList({"Error Loading Template.", "Error Loading Template."}));
    EXPECT_EQ(Captions(h), QStringList({"Price:", "Media:"}));

    // Deleting by exact name removes both the list entry and its file. An unknown name leaves the
    // list as it was.
    DeleteHeaderTemplate("Prices");
    EXPECT_EQ(HeaderTemplates().Names(), QStringList({"prices"}));
    EXPECT_FALSE(QFileInfo::exists(SettingsFile("tml1.hdr")));
    DeleteHeaderTemplate("Nothing");
    EXPECT_EQ(HeaderTemplates().Count(), 1);
}

TEST_F(ListHeaderTest, TemplateThatCannotBeWrittenIsNotListed)
{
    ScriptedMessages messages;
    TListHeader h;
    // The settings directory does not exist, so the template file cannot be written.
    Settings().SettingsDir = root + "/no such dir";
    EXPECT_FALSE(SaveHeaderTemplate(h, "Lost", messages));
    EXPECT_EQ(HeaderTemplates().Count(), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    // The one message shown is some error other than the duplicate-name text, and no list entry is
    // added.
    EXPECT_NE(messages.shown[0].Text, "Duplicate name - Template Not Saved!");
}
