// The column header window driven like a user: border sizing and dragging
// columns with the mouse, the header menu's commands and what they raise.
#include "scripted_messages.h"
#include "store_fixture.h"
#include "tellar_header.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace qb::store;

namespace {

// Reads each section width through the window itself, not through its layout.
QVector<int> Widths(const TTellarHeader &h)
{
    QVector<int> widths;
    for (int i = 0; i < h.SectionCount(); ++i)
        widths.append(h.SectionWidth(i));
    return widths;
}

// Matches the full action text, including the "&" mnemonic, and returns null when no action has
// that text.
QAction *FindAction(QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A null menu yields an empty list.
QStringList ActionTexts(QMenu *menu)
{
    QStringList texts;
    if (menu) {
        for (QAction *action : menu->actions())
            texts.append(action->text());
    }
    return texts;
}

} // namespace

class TellarHeaderTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        FieldLabels() = {"Name:", "Producer:", "Category:", "Version #:", "Serial #:", "Price:", "Version Date:",
                         "Installed:", "Media:", "System:", "Logo:", "Phone:", "Email:", "Internet:", "Status:",
                         "Custom 1:", "Custom 2:", "Custom 3:", "Custom 4:", "Custom 5:", "Custom 6:",
                         "Attachment:", "Notes:", "Picture:"};
        Settings().SettingsDir = MakeDir("settings");
        header = std::make_unique<TTellarHeader>();
        // The window is 300 pixels wide, so the sections 50, 100 and 0 show as 50, 100 and 150.
        header->resize(300, 20);
        header->show();
        header->SetMessages(&messages);
        header->Layout().SetSections({{"Name:", 50}, {"Producer:", 100}, {"Price:", 0}});
        // Counts OnHChange emissions, which the tests use as the number of layout changes the
        // window reports.
        spy = std::make_unique<QSignalSpy>(header.get(), &TTellarHeader::OnHChange);
    }

    void TearDown() override
    {
        // The spy watches the header, so it is destroyed first. The expectation then checks that
        // destroying the window leaves no template target behind.
        spy.reset();
        header.reset();
        EXPECT_EQ(HeaderTemplateTarget(), nullptr);
    }

    // Presses, moves once and releases at the target point with the left button.
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(header.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(header.get(), to);
        QTest::mouseRelease(header.get(), Qt::LeftButton, {}, to);
    }

    ScriptedMessages messages;
    std::unique_ptr<TTellarHeader> header;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(TellarHeaderTest, DraggingABorderResizesAndKeepsFourPixels)
{
    ASSERT_EQ(Widths(*header), QVector<int>({50, 100, 150}));
    // Within 4 pixels of the first border: sizing, not a drag.
    Drag({53, 10}, {80, 10});
    EXPECT_EQ(header->DraggedSection(), -1);
    EXPECT_EQ(Widths(*header), QVector<int>({80, 70, 150}));
    EXPECT_EQ(spy->count(), 1);

    // Dragged far left, the first column is left 4 pixels wide.
    Drag({78, 10}, {0, 10});
    EXPECT_EQ(Widths(*header), QVector<int>({4, 146, 150}));
    EXPECT_EQ(header->ColumnPercent(0), 1);
    // Each finished sizing raises exactly one change.
    EXPECT_EQ(spy->count(), 2);
}

TEST_F(TellarHeaderTest, DraggingASectionMovesItWhereItIsDropped)
{
    QTest::mousePress(header.get(), Qt::LeftButton, {}, {20, 10});
    EXPECT_EQ(header->DraggedSection(), 0);
    QTest::mouseMove(header.get(), {200, 10});
    QTest::mouseRelease(header.get(), Qt::LeftButton, {}, {200, 10});
    EXPECT_EQ(header->DraggedSection(), -1);
    EXPECT_EQ(header->Layout().ColumnCaptions(), QStringList({"Producer:", "Price:", "Name:"}));
    // Name moves into Price's place at x = 200, and each section keeps its width.
    EXPECT_EQ(Widths(*header), QVector<int>({100, 150, 50}));
    EXPECT_EQ(spy->count(), 1);

    // Dropped on itself, or outside the header: nothing changes, no event.
    Drag({120, 10}, {140, 10});
    Drag({120, 10}, {20, 60});
    Drag({120, 10}, {-20, 10});
    EXPECT_EQ(header->Layout().ColumnCaptions(), QStringList({"Producer:", "Price:", "Name:"}));
    EXPECT_EQ(spy->count(), 1);

    // Another button starts nothing.
    QTest::mousePress(header.get(), Qt::MiddleButton, {}, {20, 10});
    EXPECT_EQ(header->DraggedSection(), -1);
    QTest::mouseRelease(header.get(), Qt::MiddleButton, {}, {20, 10});
}

TEST_F(TellarHeaderTest, ResizingTheHeaderStretchesTheLastSection)
{
    header->resize(400, 20);
    // The last section takes 400 - 150 = 250, and 250/400 = 62.5 truncates to 62.
    EXPECT_EQ(Widths(*header), QVector<int>({50, 100, 250}));
    EXPECT_EQ(header->ColumnPercent(2), 62);
    EXPECT_EQ(spy->count(), 1);
}

TEST_F(TellarHeaderTest, MenuInsertsFittedColumnsAndRemovesDownToOne)
{
    QMenu menu;
    header->BuildMenu(menu);
    QMenu *insert = FindAction(menu, "&Insert New Field")->menu();
    const QStringList offered = ActionTexts(insert);
    // There are 24 labels. The three in use (Name, Producer, Price) are removed, and Logo, Notes
    // and Picture are never offered.
    EXPECT_EQ(offered.size(), 24 - 3 - 3);
    for (const char *caption : {"Name:", "Producer:", "Price:", "Logo:", "Notes:", "Picture:"})
        EXPECT_FALSE(offered.contains(caption)) << caption;

    FindAction(*insert, "Category:")->trigger();
    EXPECT_EQ(header->Layout().ColumnCaptions(), QStringList({"Name:", "Producer:", "Price:", "Category:"}));
    // The last section's 150 is halved, and the new column takes 75 of it.
    EXPECT_EQ(Widths(*header), QVector<int>({50, 100, 75, 75}));
    EXPECT_EQ(spy->count(), 1);

    // A fresh menu no longer offers the inserted field.
    header->BuildMenu(menu);
    EXPECT_FALSE(ActionTexts(FindAction(menu, "&Insert New Field")->menu()).contains("Category:"));

    for (const char *caption : {"Name:", "Price:", "Producer:"}) {
        // The menu is rebuilt before each removal so that its field list matches the current
        // columns.
        header->BuildMenu(menu);
        QMenu *remove = FindAction(menu, "&Remove Field")->menu();
        ASSERT_TRUE(remove->isEnabled());
        FindAction(*remove, caption)->trigger();
    }
    EXPECT_EQ(header->Layout().ColumnCaptions(), QStringList({"Category:"}));
    EXPECT_EQ(Widths(*header), QVector<int>({300}));
    header->BuildMenu(menu);
    EXPECT_FALSE(FindAction(menu, "&Remove Field")->menu()->isEnabled());
    // The count is one insert plus three removals.
    EXPECT_EQ(spy->count(), 4);
}

TEST_F(TellarHeaderTest, MenuTemplateCommands)
{
    QMenu menu;
    header->BuildMenu(menu);
    EXPECT_FALSE(FindAction(menu, "&Load From Template")->menu()->isEnabled());
    EXPECT_FALSE(FindAction(menu, "&Delete Template")->menu()->isEnabled());

    QStringList names = {"Wide", "", "Wide"};
    // The asker supplies the next name on each call: a new name, then an empty one, then a
    // duplicate.
    header->SetNameAsker([&names](QString &name) {
        name = names.takeFirst();
        return true;
    });
    FindAction(menu, "&Save As Template")->trigger(); // saved
    FindAction(menu, "&Save As Template")->trigger(); // empty: nothing
    FindAction(menu, "&Save As Template")->trigger(); // duplicate
    EXPECT_EQ(HeaderTemplates().Names(), QStringList({"Wide"}));
    EXPECT_EQ(messages.Texts(), QStringList({"Duplicate name - Template Not Saved!"}));
    // An asker that returns false cancels the save, even though it filled in a name.
    header->SetNameAsker([](QString &name) {
        name = "Cancelled";
        return false;
    });
    FindAction(menu, "&Save As Template")->trigger();
    EXPECT_EQ(HeaderTemplates().Count(), 1);

    // This change goes straight to the layout. The spy count of 1 after the load shows that
    // neither it nor the saves raised OnHChange.
    header->Layout().SetSections({{"Media:", 10}, {"Status:", 10}});
    header->BuildMenu(menu);
    QMenu *load = FindAction(menu, "&Load From Template")->menu();
    ASSERT_TRUE(load->isEnabled());
    FindAction(*load, "Wide")->trigger();
    EXPECT_EQ(header->Layout().ColumnCaptions(), QStringList({"Name:", "Producer:", "Price:"}));
    EXPECT_EQ(Widths(*header), QVector<int>({50, 100, 150}));
    EXPECT_EQ(spy->count(), 1);

    header->BuildMenu(menu);
    FindAction(*FindAction(menu, "&Delete Template")->menu(), "Wide")->trigger();
    EXPECT_EQ(HeaderTemplates().Count(), 0);

    QSignalSpy help(header.get(), &TTellarHeader::helpRequested);
    // Help is emitted with whatever topic number was set, here 104.
    header->SetHelpTopic(104);
    header->BuildMenu(menu);
    FindAction(menu, "&Help")->trigger();
    ASSERT_EQ(help.count(), 1);
    EXPECT_EQ(help.at(0).at(0).toInt(), 104);
}

TEST_F(TellarHeaderTest, HeaderFileLoadedIntoTheWindow)
{
    const QString path = Settings().SettingsDir + "/header.dat";
    WriteBytes(path, TListHeader::Encode({{"Price:", 120}, {"Media:", 90}}));
    ASSERT_TRUE(header->LoadHeader(path));
    // The last section is stretched to 300 - 120 = 180, and 120/300 is 40 percent.
    EXPECT_EQ(Widths(*header), QVector<int>({120, 180}));
    EXPECT_EQ(header->ColumnField(0), 5);
    EXPECT_EQ(header->ColumnPercent(0), 40);

    ASSERT_FALSE(header->LoadHeader(Settings().SettingsDir + "/none.dat"));
    // A missing file gives the default first two labels, with "Producer:" stretched to 300 - 50 =
    // 250.
    EXPECT_EQ(header->Layout().ColumnCaptions(), QStringList({"Name:", "Producer:"}));
    EXPECT_EQ(Widths(*header), QVector<int>({50, 250}));
}
