// TemplateBtn, the template menus, the save dialog and New on the record page
// window; the lookups' "&Edit List..." running the list editor.
#include "record_page.h"
#include "record_page_fixture.h"
#include "record_template_form.h"
#include "record_template_menus.h"

#include "date_edit.h"
#include "list_dlg.h"
#include "lookup.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using qb::app::TRecordPage;
using qb::app::TTemplateMenus;

// Fixture with a shown record page and the template menus installed on it. Unlike the widget
// fixture it does not wait for the window to become active; the one test that needs focus waits
// itself.
class TemplateMenusTest : public RecordPageTest {
protected:
    void SetUp() override
    {
        RecordPageTest::SetUp();
        widget = std::make_unique<TRecordPage>(*tables, messages);
        widget->resize(400, 460);
        widget->show();
        ASSERT_TRUE(widget->OpenTable());
        menus = qb::app::InstallRecordTemplates(*widget, *tables, messages);
    }
    void TearDown() override
    {
        widget.reset();
        RecordPageTest::TearDown();
    }
    QLineEdit *Edit(int tag) { return static_cast<QLineEdit *>(widget->Field(tag)); }
    // Collects the action texts in menu order; a separator shows up as an empty string, as the
    // expected lists show.
    static QStringList Texts(QMenu *menu)
    {
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        return texts;
    }
    // Saves the page's values through the dialog.
    void SaveThroughDialog(const QString &name, bool tickFirstDate = false)
    {
        menus->RunDialog = [&](QDialog &d) {
            auto &form = static_cast<qb::app::TRecordTemplateForm &>(d);
            form.NameEdit->setText(name);
            if (tickFirstDate)
                form.DateBoxes.at(0).second->setChecked(true);
            form.OKBtnClick();
            return form.result();
        };
        menus->SaveRecordToTemplate();
    }

    std::unique_ptr<TRecordPage> widget;
    TTemplateMenus *menus = nullptr;
};

TEST_F(TemplateMenusTest, TheButtonPicksTheTemplateNewStartsFrom)
{
    EXPECT_EQ(menus->TemplateBtn->text(), "Blank");
    EXPECT_EQ(menus->TemplateBtn->toolTip(), "Left Click - Select New Record Template; Right Click - Popup Menu");
    widget->B_NewClick();
    QTest::keyClicks(Edit(1), "Office Suite");
    QTest::keyClicks(Edit(4), "7.0");
    SaveThroughDialog("Office");
    // TemplateMenu holds a disabled header at index 0, then Blank, then the saved templates, so
    // index 2 is the first saved template.
    EXPECT_EQ(Texts(menus->TemplateMenu), (QStringList{"Templates For Adding New Records:", "Blank", "Office"}));
    EXPECT_FALSE(menus->TemplateMenu->actions().at(0)->isEnabled());
    EXPECT_EQ(Texts(menus->ReplaceRMenu), (QStringList{"Blank", "Office"}));
    EXPECT_EQ(Texts(menus->TemplateRMenu),
              (QStringList{"&Replace Record With Template", "&Save Record To Template", "", "&Help"}));

    // Picking "Office" makes it the button's template, so the next New starts from its values.
    menus->TemplateMenu->actions().at(2)->trigger();
    EXPECT_EQ(menus->TemplateBtn->text(), "Office");
    widget->B_NewClick(); // stores the typed record, starts a new one from the template
    EXPECT_EQ(widget->RStatus->text(), "New Record");
    EXPECT_EQ(Edit(1)->text(), "Office Suite");
    EXPECT_EQ(Edit(4)->text(), "7.0");
    // Index 1 is Blank, so the following new record starts empty again.
    menus->TemplateMenu->actions().at(1)->trigger();
    widget->B_NewClick();
    EXPECT_TRUE(Edit(1)->text().isEmpty());
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
}

TEST_F(TemplateMenusTest, ReplaceLoadsATemplateAndIsOffWhileTheRecordIsInUse)
{
    widget->B_NewClick();
    QTest::keyClicks(Edit(1), "From Template");
    SaveThroughDialog("T");
    widget->B_RUndoClick(); // the new record is left empty, so it is not stored
    AddRecord("Stored");
    widget->ShowRecord(0);
    EXPECT_EQ(Edit(1)->text(), "Stored");
    // The page popup carries both entries before its help item.
    QStringList popup = Texts(widget->PopupMenu3);
    EXPECT_TRUE(popup.contains("R&eplace Record With Template"));
    EXPECT_EQ(popup.indexOf("&Save Record To Template"), popup.indexOf("R&eplace Record With Template") + 1);
    EXPECT_EQ(popup.last(), "&Help");
    // ReplaceMenu3 lists Blank at index 0 and then the templates, so index 1 is "T".
    menus->ReplaceMenu3->actions().at(1)->trigger();
    EXPECT_EQ(Edit(1)->text(), "From Template");
    menus->ReplaceMenu3->actions().at(0)->trigger(); // Blank
    EXPECT_TRUE(Edit(1)->text().isEmpty());
    // Undo throws away the replaced values; the Replace submenu stays enabled while the row is
    // free.
    widget->B_RUndoClick();
    EXPECT_TRUE(menus->ReplaceRMenu->menuAction()->isEnabled());

    widget->B_NewClick(); // lets go of the record
    auto other = qb::engine::Cursor::open(Path("data.dbf"));
    other->first();
    other->edit();
    widget->ShowRecord(0);
    // While another cursor holds the row's lock, both replace submenus are disabled.
    EXPECT_FALSE(menus->ReplaceRMenu->menuAction()->isEnabled());
    EXPECT_FALSE(menus->ReplaceMenu3->menuAction()->isEnabled());
    other->cancel();
}

TEST_F(TemplateMenusTest, TheSaveDialogRefusesBlankAndDeletesATemplate)
{
    widget->B_NewClick();
    QTest::keyClicks(Edit(1), "x");
    // "Blank" is refused as spelled, but "blank" is accepted, so the check is case-sensitive.
    SaveThroughDialog("Blank");
    EXPECT_EQ(messages.Texts(), QStringList{"You must enter Template Name (\"Blank\" is not allowed)!"});
    EXPECT_EQ(menus->Templates.List.Count(), 0);
    SaveThroughDialog("blank", true);
    SaveThroughDialog("other");
    EXPECT_EQ(menus->Templates.List.Names(), (QStringList{"blank", "other"}));
    // Selects the saved "blank" template for the button, so deleting it further down must reset
    // the button to Blank.
    menus->TemplateMenu->actions().at(2)->trigger();

    // A form built directly, outside the menus, so its layout and list can be inspected.
    qb::app::TRecordTemplateForm form(menus->Templates, messages);
    EXPECT_EQ(form.windowTitle(), "Save Record As Template");
    ASSERT_EQ(form.DateBoxes.size(), 3u);
    EXPECT_EQ(form.DateBoxes[0].second->text(), "Version Date:");
    EXPECT_EQ(form.DateBoxes[0].second->pos(), QPoint(10, 20));
    // bottom() is the last pixel row of the box, so adding 1 gives the next row; the boxes are
    // expected 8 pixels apart.
    EXPECT_EQ(form.DateBoxes[1].second->y(), form.DateBoxes[0].second->geometry().bottom() + 1 + 8);
    // The list shows Blank plus the two saved templates. Row 0 is Blank, so Delete starts
    // disabled.
    EXPECT_EQ(form.TemplateListBox->count(), 3);
    EXPECT_EQ(form.TemplateListBox->currentRow(), 0);
    EXPECT_FALSE(form.DeleteBtn->isEnabled());
    form.TemplateListBox->setCurrentRow(1);
    EXPECT_TRUE(form.DeleteBtn->isEnabled());
    // A double-click copies the selected template's name and its ticked dates into the form.
    form.ListDoubleClick();
    EXPECT_EQ(form.NameEdit->text(), "blank");
    EXPECT_TRUE(form.DateBoxes[0].second->isChecked());
    EXPECT_FALSE(form.DateBoxes[1].second->isChecked());

    messages.shown.clear();
    // A queued answer of true confirms the deletion question.
    messages.answers = {true};
    form.DeleteBtnClick();
    EXPECT_EQ(messages.Texts(), QStringList{"Are you sure you want to Delete selected Template?"});
    EXPECT_EQ(form.TemplateListBox->count(), 2);
    EXPECT_EQ(menus->Templates.List.Names(), QStringList{"other"});
    // The button's template was deleted: New starts blank again.
    EXPECT_EQ(menus->TemplateBtn->text(), "Blank");
}

TEST_F(TemplateMenusTest, EditListOpensTheEditorOnItsListAndReloadsTheLookups)
{
    // Hooks the page's editListRequested signal up to the list editor for this test.
    qb::app::ConnectListEditor(*widget, *tables, messages);
    widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget.get()));
    auto *category = static_cast<qb::search::TLookup *>(widget->Field(3));
    widget->B_NewClick();
    category->setFocus();
    QTest::keyClicks(category, "Audio"); // typed, the field not yet left
    int shownList = -1;
    QStringList shown;
    // The timer fires inside the editor's modal loop. It records what the editor shows, swaps in
    // an InputBox that returns "Games", adds that entry and accepts.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<qb::search::TListDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        shownList = dlg->CurrentList();
        shown = dlg->Shown();
        dlg->InputBox = [](const QString &, const QString &, const QString &, bool *ok) {
            *ok = true;
            return QString("Games");
        };
        dlg->New_BtnClick();
        dlg->accept();
    });
    emit widget->editListRequested(1); // Category, the second lookup
    // shownList is already set here, so the editor ran and closed before the emit returned.
    EXPECT_EQ(shownList, 1);
    // The typed, not yet committed "Audio" is already in the list the editor shows.
    EXPECT_EQ(shown, QStringList{"Audio"});
    EXPECT_EQ(category->Items(), (QStringList{"Audio", "Games"}));
}
