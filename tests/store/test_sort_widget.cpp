// The sort dialog and the sort button driven as a user does: combo boxes and
// radio buttons, left clicks, the three right-click menus and their items.
#include "store_fixture.h"

#include "color_buttons.h"
#include "field_layout.h"
#include "filter_list.h"
#include "scripted_messages.h"
#include "sort_button.h"
#include "sort_dlg.h"
#include "tables.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <memory>
#include <optional>

using namespace qb::store;

namespace {

// Linear search of RecordFields by exact name. A miss records a non-fatal gtest failure and
// returns 0, so the test goes on as if field 0 had been named.
int FieldNo(const char *name)
{
    for (size_t i = 0; i < RecordFields.size(); ++i)
        if (std::string(RecordFields[i].Name) == name)
            return int(i);
    ADD_FAILURE() << "no field " << name;
    return 0;
}

// Separators come out as "-", so a whole menu layout, separators included, can be checked against
// one string list.
QStringList ActionTexts(const QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// Matches the full item text, '&' mnemonic included. On a miss it records a failure and returns
// nullptr.
QAction *Find(const QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

// Returns nullptr both when the item is missing and when the item has no submenu.
QMenu *Sub(const QMenu *menu, const QString &text)
{
    QAction *a = Find(menu, text);
    return a ? a->menu() : nullptr;
}

// Builds {field1, direction1, field2, direction2}. A null name becomes field 0, which the widgets
// show as "Entry Order" or "NONE", and direction 1 checks Descending. Example: Sel("TITLE", 1)
// gives {FieldNo("TITLE"), 1, 0, 0}.
TSortSelection Sel(const char *f1, int d1, const char *f2 = nullptr, int d2 = 0)
{
    return {quint8(f1 ? FieldNo(f1) : 0), quint8(d1), quint8(f2 ? FieldNo(f2) : 0), quint8(d2)};
}

} // namespace

// The record table's captions and field classes, as after opening it.
class SortWidgetTest : public StoreTest {
protected:
    // StringFields, MemoFields and BlobFields are reset before being filled because later steps
    // depend on exactly these field classes. Field classes and labels cover only the fields from
    // SystemFieldCount on.
    void SetUp() override
    {
        StoreTest::SetUp();
        Settings().SettingsDir = MakeDir("settings");
        StringFields().reset();
        MemoFields().reset();
        BlobFields().reset();
        QStringList labels;
        for (size_t f = SystemFieldCount; f < RecordFields.size(); ++f) {
            // Each caption is the lower-cased field name plus a colon ("TITLE" gives "title:").
            // Caption i belongs to field SystemFieldCount + i, which is the offset
            // DialogKeepsFieldsWithTheSameCaptionApart subtracts.
            labels << QString::fromLatin1(RecordFields[f].Name).toLower() + ":";
            switch (RecordFields[f].Type) {
            case 'C': StringFields().set(f); break;
            case 'M': MemoFields().set(f); break;
            case 'B': BlobFields().set(f); break;
            default: break;
            }
        }
        FieldLabels() = labels;
        // The menus read the current selection from order, and any message the button shows is
        // recorded in messages.
        button.SetSortOrder(&order);
        button.SetMessages(&messages);
    }

    // The field classes and filter conditions are reset here so the next test starts without them.
    void TearDown() override
    {
        StringFields().reset();
        MemoFields().reset();
        BlobFields().reset();
        FilterList().ClearConditions();
        StoreTest::TearDown();
    }

    // Tests set the selection here before building a menu; the button reads it when it builds that
    // menu.
    TIndex order;
    ScriptedMessages messages;
    TSortButton button;
};

// ---------------------------------------------------------------- the dialog

TEST_F(SortWidgetTest, DialogOpensWithTheSelectionAndReturnsTheChosenOne)
{
    // The dialog gets 22 entries: "Entry Order" plus 24 user fields, minus one memo and two
    // picture fields.
    TSortDlg dlg(Sel("PRICE", 1, "TITLE", 0));
    EXPECT_EQ(dlg.windowTitle(), "Sort Options");
    // memo and picture fields are not offered
    EXPECT_EQ(dlg.Sort_CB->count(), 1 + 24 - 3);
    EXPECT_EQ(dlg.Sort_CB->itemText(0), "Entry Order");
    EXPECT_EQ(dlg.Sort2_CB->itemText(0), "NONE");
    EXPECT_EQ(dlg.Sort_CB->findText("notes:"), -1);
    EXPECT_EQ(dlg.Sort_CB->findText("logo:"), -1);
    EXPECT_EQ(dlg.Sort_CB->currentText(), "price:");
    EXPECT_EQ(dlg.Sort2_CB->currentText(), "title:");
    EXPECT_TRUE(dlg.Descending1->isChecked());
    EXPECT_TRUE(dlg.Ascending2->isChecked());
    EXPECT_TRUE(dlg.Order2_GB->isEnabled());
    EXPECT_EQ(dlg.Selection(), Sel("PRICE", 1, "TITLE", 0));

    // two character fields: the secondary direction follows and is locked
    dlg.Sort_CB->setCurrentIndex(dlg.Sort_CB->findText("producer:"));
    EXPECT_FALSE(dlg.Order2_GB->isEnabled());
    EXPECT_TRUE(dlg.Descending2->isChecked());
    // Primary and secondary are both character fields, so clicking Ascending for the primary also
    // moves the locked secondary to Ascending.
    QTest::mouseClick(dlg.Ascending1, Qt::LeftButton);
    EXPECT_TRUE(dlg.Ascending2->isChecked());
    // vdate is not a character field, so the secondary direction is free again.
    dlg.Sort2_CB->setCurrentIndex(dlg.Sort2_CB->findText("vdate:"));
    EXPECT_TRUE(dlg.Order2_GB->isEnabled());
    QTest::mouseClick(dlg.Descending2, Qt::LeftButton);

    QSignalSpy accepted(&dlg, &QDialog::accepted);
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    // Only OK is shown returning the choice: producer ascending, vdate descending.
    EXPECT_EQ(dlg.Selection(), Sel("PRODUCER", 0, "VDATE", 1));

    // The Cancel path is checked only for its rejected signal, starting from entry order.
    TSortDlg cancelled(Sel(nullptr, 0));
    QSignalSpy rejected(&cancelled, &QDialog::rejected);
    QTest::mouseClick(cancelled.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(rejected.count(), 1);
}

TEST_F(SortWidgetTest, DialogKeepsFieldsWithTheSameCaptionApart)
{
    // Two captions that differ only in case. The expectations show the selection is tied to the
    // item chosen, not to matching its text, so each caption keeps its own field.
    FieldLabels()[FieldNo("CATEGORY") - SystemFieldCount] = "Name";
    FieldLabels()[FieldNo("SERIAL") - SystemFieldCount] = "NAME";
    TSortDlg dlg(Sel("SERIAL", 0));
    EXPECT_EQ(dlg.Sort_CB->currentText(), "NAME");
    EXPECT_EQ(dlg.Selection().SortField1, FieldNo("SERIAL"));
    dlg.Sort_CB->setCurrentIndex(dlg.Sort_CB->findText("Name"));
    EXPECT_EQ(dlg.Selection().SortField1, FieldNo("CATEGORY"));
}

// ---------------------------------------------------------------- the button

TEST_F(SortWidgetTest, ButtonShowsTheSelectionAndFilterStateAndRaisesClicks)
{
    button.resize(400, 24);
    button.ShowSelection(Sel("TITLE", 1));
    EXPECT_EQ(button.Label1(), "title:");
    EXPECT_EQ(button.Label2(), "NONE");
    EXPECT_TRUE(button.IsDown1());
    EXPECT_FALSE(button.IsDown2());
    // QPixmap has no equality operator, so the glyphs are compared as QImages.
    EXPECT_EQ(button.SortPart1()->Glyph().toImage(), button.DownBmp().toImage());
    EXPECT_EQ(button.SortPart2()->Glyph().toImage(), button.UpBmp().toImage());
    button.ShowSelection(Sel(nullptr, 0));
    EXPECT_EQ(button.Label1(), "Entry Order");
    EXPECT_EQ(button.FilterPart()->text(), "All Records");
    button.SetFilterState(fsReversed);
    EXPECT_EQ(button.FilterPart()->text(), "Reversed Filter");
    EXPECT_EQ(button.Hint3(), "Left Click - Set Filter;  Right Click - Menu");

    QSignalSpy sortBy(&button, &TSortButton::SortByClick);
    QSignalSpy filter(&button, &TSortButton::FilterClick);
    QTest::mouseClick(button.SortPart1(), Qt::LeftButton);
    QTest::mouseClick(button.SortPart2(), Qt::LeftButton);
    QTest::mouseClick(button.FilterPart(), Qt::LeftButton);
    EXPECT_EQ(sortBy.count(), 2);
    EXPECT_EQ(filter.count(), 1);
    // A left click raises the signal without moving keyboard focus to the part.
    EXPECT_FALSE(button.SortPart1()->hasFocus());
}

TEST_F(SortWidgetTest, RightClickOpensTheMenuOfThePart)
{
    button.resize(400, 24);
    button.show();
    // The button is shown first because a popup menu must be able to open, and the loop reads it
    // from activePopupWidget().
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    const struct {
        QWidget *part;
        const char *first;
    } parts[] = {
        {button.SortPart1(), "&Primary Sort Field"},
        {button.SortPart2(), "&Secondary Sort Field"},
        {button.FilterPart(), "All Records"},
    };
    for (const auto &p : parts) {
        // a right click: the button, then the context menu request the
        // window system sends with it
        QTest::mouseClick(p.part, Qt::RightButton);
        const QPoint at(5, 5);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, p.part->mapToGlobal(at));
        QApplication::sendEvent(p.part, &request);
        // The menu may open asynchronously. Polling allows up to 100 waits of 10 ms before
        // failing.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        for (int i = 0; !menu && i < 100; ++i) {
            QTest::qWait(10);
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        }
        ASSERT_NE(menu, nullptr) << p.first;
        EXPECT_EQ(menu->actions().first()->text(), p.first);
        // Closing and flushing events keeps this menu from being found as the active popup on the
        // next pass.
        menu->close();
        QApplication::processEvents();
    }
}

TEST_F(SortWidgetTest, PrimaryMenuItemsAndCommands)
{
    order.SetSelection(Sel("TITLE", 0, "PRODUCER", 0));
    // The caller owns the returned menu; the unique_ptr deletes it at the end of the test.
    std::unique_ptr<QMenu> menu(button.BuildSort1Menu());
    EXPECT_EQ(ActionTexts(menu.get()), (QStringList{"&Primary Sort Field", "&Sort Direction", "-", "&Help"}));
    QMenu *fields = Sub(menu.get(), "&Primary Sort Field");
    ASSERT_TRUE(fields);
    // 25 items: "Entry Order" plus all 24 fields. Unlike the dialog, memo and picture fields are
    // listed but disabled.
    ASSERT_EQ(fields->actions().size(), 25);
    EXPECT_EQ(fields->actions()[0]->text(), "Entry Order");
    EXPECT_TRUE(Find(fields, "title:")->isChecked());
    EXPECT_FALSE(Find(fields, "notes:")->isEnabled());
    EXPECT_FALSE(Find(fields, "picture:")->isEnabled());
    EXPECT_TRUE(Find(fields, "price:")->isEnabled());

    QSignalSpy changed(&button, &TSortButton::Sort1MenuClick);
    // takeLast removes the emission it returns. The spy count drops back, so a later count of 0
    // means the trigger emitted nothing.
    auto last = [&] { return changed.takeLast().at(0).value<TSortSelection>(); };
    // a primary equal to the secondary clears it
    Find(fields, "producer:")->trigger();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(last(), Sel("PRODUCER", 0));
    Find(fields, "Entry Order")->trigger();
    // Entry order as primary leaves no secondary either.
    EXPECT_EQ(last(), Sel(nullptr, 0));
    // the checked item changes nothing
    Find(fields, "title:")->trigger();
    EXPECT_EQ(changed.count(), 0);

    QMenu *direction = Sub(menu.get(), "&Sort Direction");
    EXPECT_TRUE(Find(direction, "Ascending")->isChecked());
    Find(direction, "Ascending")->trigger();
    EXPECT_EQ(changed.count(), 0);
    // both character fields: the secondary follows
    Find(direction, "Descending")->trigger();
    // The primary was ascending and the secondary followed it; now both are descending.
    EXPECT_EQ(last(), Sel("TITLE", 1, "PRODUCER", 1));

    QSignalSpy help(&button, &TSortButton::HelpRequested);
    Find(menu.get(), "&Help")->trigger();
    ASSERT_EQ(help.count(), 1);
    // The help request carries context number 103.
    EXPECT_EQ(help.at(0).at(0).toInt(), 103);
}

TEST_F(SortWidgetTest, SecondaryMenuFollowsThePrimary)
{
    // The enabled state expected for the secondary menu's items under a given selection.
    struct Case {
        TSortSelection selection;
        bool fieldsEnabled, directionEnabled, ascendingEnabled, descendingEnabled;
    };
    // With no primary the secondary field list is disabled. With no secondary the direction item
    // is disabled. In the two-character-field case (TITLE and PRODUCER, both descending) Ascending
    // is disabled because the secondary direction is locked to the primary's.
    const Case cases[] = {
        {Sel(nullptr, 0), false, false, true, true},
        {Sel("PRICE", 0), true, false, true, true},
        {Sel("PRICE", 0, "TITLE", 1), true, true, true, true},
        {Sel("TITLE", 1, "PRODUCER", 1), true, true, false, true},   // both character
    };
    for (const Case &c : cases) {
        order.SetSelection(c.selection);
        std::unique_ptr<QMenu> menu(button.BuildSort2Menu());
        EXPECT_EQ(ActionTexts(menu.get()), (QStringList{"&Secondary Sort Field", "Sort &Direction", "-", "&Help"}));
        EXPECT_EQ(Find(menu.get(), "&Secondary Sort Field")->isEnabled(), c.fieldsEnabled);
        EXPECT_EQ(Find(menu.get(), "Sort &Direction")->isEnabled(), c.directionEnabled);
        QMenu *direction = Sub(menu.get(), "Sort &Direction");
        EXPECT_EQ(Find(direction, "Ascending")->isEnabled(), c.ascendingEnabled);
        EXPECT_EQ(Find(direction, "Descending")->isEnabled(), c.descendingEnabled);
    }

    order.SetSelection(Sel("TITLE", 1, "PRICE", 0));
    std::unique_ptr<QMenu> menu(button.BuildSort2Menu());
    QMenu *fields = Sub(menu.get(), "&Secondary Sort Field");
    EXPECT_EQ(fields->actions()[0]->text(), "NONE");
    EXPECT_TRUE(Find(fields, "price:")->isChecked());
    // The primary field cannot also be picked as secondary.
    EXPECT_FALSE(Find(fields, "title:")->isEnabled());
    EXPECT_FALSE(Find(fields, "notes:")->isEnabled());
    QSignalSpy changed(&button, &TSortButton::Sort2MenuClick);
    Find(fields, "producer:")->trigger();   // character pair: takes the primary's direction
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeLast().at(0).value<TSortSelection>(), Sel("TITLE", 1, "PRODUCER", 1));
    Find(fields, "NONE")->trigger();
    EXPECT_EQ(changed.takeLast().at(0).value<TSortSelection>(), Sel("TITLE", 1));
    // PRICE is numeric, so its direction changes without touching the primary.
    Find(Sub(menu.get(), "Sort &Direction"), "Descending")->trigger();
    EXPECT_EQ(changed.takeLast().at(0).value<TSortSelection>(), Sel("TITLE", 1, "PRICE", 1));
}

TEST_F(SortWidgetTest, FilterMenuStatesAndTemplates)
{
    InstallFilterTemplates();
    button.SetFilterState(fsNormal);
    std::unique_ptr<QMenu> menu(button.BuildFilterMenu());
    EXPECT_EQ(ActionTexts(menu.get()),
              (QStringList{"All Records", "Normal Filter", "Reversed Filter", "-", "&Load From Template",
                           "&Save As Template", "&Delete Template", "-", "&Help"}));
    // The current state's own item is disabled.
    EXPECT_FALSE(Find(menu.get(), "Normal Filter")->isEnabled());
    EXPECT_FALSE(Find(menu.get(), "&Load From Template")->isEnabled());   // no templates yet

    QSignalSpy state(&button, &TSortButton::FilterMenuClick);
    Find(menu.get(), "Reversed Filter")->trigger();
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(button.FilterState(), fsReversed);
    EXPECT_EQ(button.FilterPart()->text(), "Reversed Filter");

    // save the current filters under a name; cancelled, empty and taken names
    FilterList().AddCondition(FieldNo("TITLE"));
    // Scripted answers in order: save "Mine", cancel, empty name, taken name. Only the last one
    // shows a message; the cancel and the empty name do nothing.
    std::deque<std::optional<QString>> names = {QString("Mine"), std::nullopt, QString(), QString("Mine")};
    // Each call pops the next scripted answer, replacing the interactive prompt.
    button.AskTemplateName = [&] {
        auto n = names.front();
        names.pop_front();
        return n;
    };
    for (int i = 0; i < 4; ++i)
        Find(menu.get(), "&Save As Template")->trigger();
    EXPECT_EQ(FilterTemplates().Names(), QStringList{"Mine"});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].Text, "Duplicate name - Template Not Saved!");

    // load it back into a cleared list
    FilterList().ClearConditions();
    // The menu is rebuilt so the Load submenu lists the saved template.
    menu.reset(button.BuildFilterMenu());
    QSignalSpy quick(&button, &TSortButton::QuickFilter);
    Find(Sub(menu.get(), "&Load From Template"), "Mine")->trigger();
    EXPECT_EQ(quick.count(), 1);
    // Loading replaces the cleared list with the one saved condition and emits QuickFilter once.
    EXPECT_EQ(FilterList().Count(), 1);

    // a template whose file is gone
    const QString file = Settings().SettingsDir + "/" + FilterTemplates().Entries()[0].FileName;
    // The entry stays in the list while its file is gone. Loading it then emits no QuickFilter and
    // shows the error.
    ASSERT_TRUE(QFile::remove(file));
    Find(Sub(menu.get(), "&Load From Template"), "Mine")->trigger();
    EXPECT_EQ(quick.count(), 1);
    EXPECT_EQ(messages.shown.back().Text, "Error Loading Template.");

    // delete it
    menu.reset(button.BuildFilterMenu());
    // The file is recreated so the check that deletion removes it actually tests something.
    WriteBytes(file, "x");
    Find(Sub(menu.get(), "&Delete Template"), "Mine")->trigger();
    EXPECT_TRUE(FilterTemplates().Names().isEmpty());
    EXPECT_FALSE(QFile::exists(file));
}
