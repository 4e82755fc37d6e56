/*
 * Drives the filter's Qt widgets: the character-limited edit, the condition dialog for one field,
 * the dialog that builds the condition list and picks the view scope, the template picker, and the
 * progress window shown while a filter is applied. Tests act on the widgets directly by clicks,
 * key clicks and slot calls. The RunDialog, PickDate and AskTemplateName hooks stand in for nested
 * dialogs and prompts, so no user is needed. FieldDialog adds a condition for a field and opens
 * TFieldFilterDlg on it, so the dialog writes straight into that condition.
 */
#include "currency_edit.h"
#include "date_edit.h"
#include "filter_dlg.h"
#include "filter_edit.h"
#include "filter_field_dlg.h"
#include "filter_load_dlg.h"
#include "filter_progress.h"
#include "scripted_messages.h"
#include "settings.h"
#include "store_fixture.h"
#include "tables.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

using namespace qb::store;
using qb::engine::FieldDescriptor;

namespace {

// The record table's fields as the dialogs see them: the system fields, then
// text, number, date, memo, picture and a text field without a caption.
std::vector<FieldDescriptor> Fields()
{
    // EXTRA has no entry in kCaptions, which is how the dialog test gets a text field without a
    // caption.
    return {{"ENTRYNO", 'N', 10, 0}, {"FILTERMARK", 'C', 1, 0}, {"NAME", 'C', 40, 0}, {"PRICE", 'N', 12, 2},
            {"DAY", 'D', 8, 0},      {"NOTES", 'M', 10, 0},     {"PICTURE", 'B', 10, 0}, {"EXTRA", 'C', 10, 0}};
}
// Captions line up with the fields from NAME on.
const QStringList kCaptions = {"Name:", "Price:", "Day:", "Notes:", "Picture:"};

// Collects the row texts in order, so a list box compares with a QStringList.
QStringList Items(const QListWidget *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->item(i)->text());
    return items;
}

class FilterWidgetTest : public StoreTest {
protected:
    // Templates and filter.dat go into the settings directory, so only that one is set; the
    // progress test creates its own table.
    void SetUp() override
    {
        StoreTest::SetUp();
        dbDir = MakeDir("db");
        Settings().SettingsDir = dbDir;
        Settings().FilterDateFormat = 0;
    }

    // A condition dialog on a fresh condition of the field.
    std::unique_ptr<TFieldFilterDlg> FieldDialog(int fieldNo, char type, std::optional<QStringList> lookup = {})
    {
        // The dialog is given the list's last condition, so the list must outlive the dialog;
        // "Field:" becomes part of the title.
        list.AddCondition(fieldNo);
        return std::make_unique<TFieldFilterDlg>(list, *list.Condition(list.Count() - 1), "Field:", type, lookup,
                                                 messages);
    }

    QString dbDir;
    TFilterList list;
    ScriptedMessages messages;
};

} // namespace

// ---------------------------------------------------------------- the filter edit

TEST(FilterEditWidget, TypingKeepsToTheSet)
{
    TFilterEdit edit;
    // A fresh edit allows everything and asks for a width of 120.
    EXPECT_EQ(edit.ValidChars(), "[]");
    EXPECT_EQ(edit.sizeHint().width(), 120);
    QTest::keyClicks(&edit, "a1,b");
    EXPECT_EQ(edit.text(), "a1,b"); // "[]" allows everything

    ASSERT_TRUE(edit.SetValidChars("['0'..'9',',']"));
    EXPECT_EQ(edit.text(), "1,"); // characters outside the new set go
    // Each refused keystroke emits CharRefused once, so x and y give two.
    QSignalSpy refused(&edit, &TFilterEdit::CharRefused);
    QTest::keyClicks(&edit, "x2y");
    EXPECT_EQ(edit.text(), "1,2");
    EXPECT_EQ(refused.count(), 2);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "1,");

    // Pasted text outside the set is refused as a whole.
    edit.insert("9z");
    EXPECT_EQ(edit.text(), "1,");

    // Enter is swallowed.
    QSignalSpy returned(&edit, &QLineEdit::returnPressed);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(returned.count(), 0);

    // A text that is not a set changes nothing.
    EXPECT_FALSE(edit.SetValidChars("0..9"));
    EXPECT_EQ(edit.ValidChars(), "['0'..'9',',']");

    // Alignment reads back what SetAlignment set.
    edit.SetAlignment(Qt::AlignRight);
    EXPECT_EQ(edit.Alignment(), Qt::AlignRight);
}

// ---------------------------------------------------------------- the condition dialog

TEST_F(FilterWidgetTest, ConditionDialogShowsTheControlsOfEachOperator)
{
    // A text field gets the plain Edit1 and no currency or date edit, and a fresh condition opens
    // on Less.
    auto dlg = FieldDialog(2, 'C');
    EXPECT_EQ(dlg->windowTitle(), "Filter For Field:");
    ASSERT_NE(dlg->Edit1, nullptr);
    EXPECT_EQ(dlg->CurrencyEdit1, nullptr);
    EXPECT_EQ(dlg->DateEdit1, nullptr);
    EXPECT_EQ(dlg->Operator(), OpLess);
    struct Case {
        int op;
        const char *label2;
        bool edit1, edit2, memo;
    } cases[] = {
        {OpLess, "THAN", true, false, false},    {OpLessOrEqual, "TO", true, false, false},
        {OpEqual, "TO", true, false, false},     {OpGreaterOrEqual, "TO", true, false, false},
        {OpGreater, "THAN", true, false, false}, {OpBetween, nullptr, true, true, false},
        {OpOneOf, nullptr, false, false, true},
    };
    // isVisibleTo is used because the dialog is never shown, so isVisible would be false
    // throughout. The comparisons show one edit labelled THAN or TO, Between adds the second edit
    // and its label, and One-Of swaps the edits for the memo and its Remove button.
    for (const Case &c : cases) {
        dlg->RadioButtons->button(c.op)->click();
        EXPECT_EQ(dlg->Label2->isVisibleTo(dlg.get()), c.label2 != nullptr) << c.op;
        if (c.label2) {
            EXPECT_EQ(dlg->Label2->text(), c.label2);
        }
        EXPECT_EQ(dlg->Edit1->isVisibleTo(dlg.get()), c.edit1) << c.op;
        EXPECT_EQ(dlg->Edit2->isVisibleTo(dlg.get()), c.edit2) << c.op;
        EXPECT_EQ(dlg->Label3->isVisibleTo(dlg.get()), c.edit2) << c.op;
        EXPECT_EQ(dlg->Memo1->isVisibleTo(dlg.get()), c.memo) << c.op;
        EXPECT_EQ(dlg->BitBtn2->isVisibleTo(dlg.get()), c.memo) << c.op;
        EXPECT_FALSE(dlg->BitBtn1->isVisibleTo(dlg.get())); // a text field without lookup: no fill button
    }
}

TEST_F(FilterWidgetTest, ConditionDialogStoresTextConditions)
{
    auto dlg = FieldDialog(2, 'C');
    TFilter &condition = *list.Condition(0);

    // An empty first value closes without changing the condition.
    dlg->OKBtnClick();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    // A fresh condition stays inactive until OK succeeds.
    EXPECT_EQ(condition.Inactive, 1);

    // "Between" needs its second value.
    dlg->RadioButtons->button(OpBetween)->click();
    QTest::keyClicks(dlg->Edit1, "b");
    dlg->OKBtnClick();
    EXPECT_EQ(messages.Texts(), QStringList{"The Field expression cannot be Empty!"});
    EXPECT_EQ(condition.Inactive, 1);
    QTest::keyClicks(dlg->Edit2, "d");
    // With both values given, the condition is in force, and its values are stored upper-cased.
    dlg->OKBtnClick();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(condition.Inactive, 0);
    EXPECT_EQ(condition.FieldType, FilterTypeText);
    EXPECT_EQ(condition.Operator, OpBetween);
    EXPECT_EQ(condition.Value1, "B");
    EXPECT_EQ(condition.Value2, "D");

    // Opening again shows the stored condition.
    TFieldFilterDlg again(list, condition, "Field:", 'C', {}, messages);
    EXPECT_EQ(again.Operator(), OpBetween);
    EXPECT_EQ(again.Edit1->text(), "B");
    EXPECT_EQ(again.Edit2->text(), "D");
}

TEST_F(FilterWidgetTest, ConditionDialogOneOfLines)
{
    auto dlg = FieldDialog(2, 'C', QStringList{"Alpha", "Beta", "Gamma"});
    TFilter &condition = *list.Condition(0);
    dlg->RadioButtons->button(OpOneOf)->click();
    // With a lookup list, the fill button shows under One-Of as "&Populate".
    EXPECT_TRUE(dlg->BitBtn1->isVisibleTo(dlg.get()));
    EXPECT_EQ(dlg->BitBtn1->text(), "&Populate");

    dlg->OKBtnClick();
    EXPECT_EQ(messages.Texts(), QStringList{"The Field expression cannot be Empty!"});
    // Lines holding only spaces count as empty, so a second message appears.
    dlg->Memo1->setPlainText("\n  \n");
    dlg->OKBtnClick();
    EXPECT_EQ(messages.shown.size(), 2u);

    dlg->BitBtn1Click(); // the lookup's values replace the lines
    EXPECT_EQ(dlg->Memo1->toPlainText(), "Alpha\nBeta\nGamma");
    // "&Remove" takes the line under the cursor.
    QTextCursor cursor = dlg->Memo1->textCursor();
    cursor.setPosition(dlg->Memo1->document()->findBlockByNumber(1).position());
    dlg->Memo1->setTextCursor(cursor);
    dlg->BitBtn2Click();
    EXPECT_EQ(dlg->Memo1->toPlainText(), "Alpha\nGamma");
    // The leading newline adds a blank line, which the stored Values leave out.
    dlg->Memo1->appendPlainText("\nDelta");
    dlg->OKBtnClick();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(condition.Operator, OpOneOf);
    EXPECT_EQ(condition.Values, (QStringList{"Alpha", "Gamma", "Delta"}));
    EXPECT_EQ(condition.Inactive, 0);
}

TEST_F(FilterWidgetTest, ConditionDialogReadsCurrencyValues)
{
    // A number field gets CurrencyEdit1 instead of Edit1.
    auto dlg = FieldDialog(3, 'N');
    ASSERT_NE(dlg->CurrencyEdit1, nullptr);
    EXPECT_EQ(dlg->Edit1, nullptr);
    QTest::keyClicks(dlg->CurrencyEdit1, "1234.5");
    dlg->RadioButtons->button(OpGreaterOrEqual)->click();
    dlg->OKBtnClick();
    const TFilter &condition = *list.Condition(0);
    EXPECT_EQ(condition.FieldType, FilterTypeFloat);
    // The typed 1234.5 is stored formatted as "1,234.50" and read into Number1 as 1234.5.
    EXPECT_EQ(condition.Value1, "1,234.50");
    EXPECT_TRUE(condition.IsNumber);
    EXPECT_EQ(condition.Number1, 1234.5);
}

TEST_F(FilterWidgetTest, ConditionDialogDatesFollowTheFilterDateFormat)
{
    // Format 1 gives both date edits the day-first pattern.
    Settings().FilterDateFormat = 1;
    auto dlg = FieldDialog(4, 'D');
    ASSERT_NE(dlg->DateEdit1, nullptr);
    EXPECT_EQ(dlg->DateEdit1->dateFormat(), "dd/mm/yyyy");
    EXPECT_EQ(dlg->DateEdit2->dateFormat(), "dd/mm/yyyy");
    dlg->DateEdit1->setDate(QDate(2001, 12, 31));
    EXPECT_EQ(dlg->DateEdit1->text(), "31/12/2001");

    // Choosing another format in the first edit moves both, and the code.
    QAction *mmdd = nullptr;
    // The format choices sit in a submenu of the first edit's popup menu, found by the MMDDYYYY
    // text.
    for (QAction *a : dlg->DateEdit1->popupMenu()->actions()) {
        if (!a->menu())
            continue;
        for (QAction *item : a->menu()->actions()) {
            if (item->text() == "MMDDYYYY")
                mmdd = item;
        }
    }
    ASSERT_NE(mmdd, nullptr);
    // Triggering it writes code 0 to the settings, switches the second edit too, and shows the
    // first edit's date month first.
    mmdd->trigger();
    EXPECT_EQ(Settings().FilterDateFormat, 0);
    EXPECT_EQ(dlg->DateEdit2->dateFormat(), "mm/dd/yyyy");
    EXPECT_EQ(dlg->DateEdit1->text(), "12/31/2001");

    dlg->RadioButtons->button(OpEqual)->click();
    dlg->OKBtnClick();
    const TFilter &condition = *list.Condition(0);
    EXPECT_EQ(condition.FieldType, FilterTypeDate);
    EXPECT_EQ(condition.Value1, "12/31/2001");
    EXPECT_TRUE(condition.IsDate);
    EXPECT_EQ(condition.Date1, qb::engine::julianFromYmd(2001, 12, 31));

    // "&Add" takes dates from the calendar until it is cancelled.
    auto more = FieldDialog(4, 'D');
    std::vector<std::optional<QDate>> picks = {QDate(2024, 2, 29), QDate(2024, 3, 1), std::nullopt};
    size_t next = 0;
    more->PickDate = [&] { return picks.at(next++); };
    more->RadioButtons->button(OpOneOf)->click();
    EXPECT_EQ(more->BitBtn1->text(), "&Add");
    more->BitBtn1Click();
    EXPECT_EQ(next, 3u);
    EXPECT_EQ(more->Memo1->toPlainText(), "02/29/2024\n03/01/2024");
}

// ---------------------------------------------------------------- the filter dialog

TEST_F(FilterWidgetTest, FilterDialogBuildsTheConditionList)
{
    TFilterDlg dlg(list, Fields(), kCaptions, messages);
    EXPECT_EQ(dlg.windowTitle(), "Set Filter");
    // Memo, picture and caption-less fields are not offered.
    EXPECT_EQ(Items(dlg.ListBox1), (QStringList{"Name:", "Price:", "Day:"}));
    // Edit and OK start disabled while no condition exists.
    EXPECT_FALSE(dlg.Edit_Btn->isEnabled());
    EXPECT_FALSE(dlg.OKBtn->isEnabled());

    dlg.ListBox1->setCurrentRow(1);
    dlg.Add_Btn->click();
    dlg.Add_Btn->click(); // one condition per field
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Condition(0)->FieldNo, 3);
    EXPECT_EQ(Items(dlg.ListBox2), QStringList{"Price:"});
    EXPECT_EQ(dlg.ListBox2->currentRow(), 0);
    EXPECT_TRUE(dlg.Edit_Btn->isEnabled());
    EXPECT_FALSE(dlg.RowTicked(0));
    EXPECT_FALSE(dlg.OKBtn->isEnabled()); // the new condition is not in force yet

    // "&Edit" opens the condition dialog on the selected field.
    dlg.RunDialog = [](QDialog &d) {
        auto *field = qobject_cast<TFieldFilterDlg *>(&d);
        EXPECT_NE(field, nullptr);
        EXPECT_EQ(field->windowTitle(), "Filter For Price:");
        QTest::keyClicks(field->CurrencyEdit1, "10");
        field->OKBtnClick();
        return field->result();
    };
    // Accepting makes the condition active, ticks its row and enables OK.
    dlg.Edit_Btn->click();
    EXPECT_EQ(list.Condition(0)->Inactive, 0);
    EXPECT_TRUE(dlg.RowTicked(0));
    EXPECT_TRUE(dlg.OKBtn->isEnabled());

    dlg.ListBox1->setCurrentRow(0);
    // A double-click adds the field just as Add does: appended and selected.
    emit dlg.ListBox1->itemDoubleClicked(dlg.ListBox1->item(0));
    EXPECT_EQ(Items(dlg.ListBox2), (QStringList{"Price:", "Name:"}));
    EXPECT_EQ(dlg.ListBox2->currentRow(), 1);
    // Remove drops the selected condition, and RemoveAll empties both the list and the box,
    // disabling OK again.
    dlg.Remove_Btn->click();
    EXPECT_EQ(Items(dlg.ListBox2), QStringList{"Price:"});
    EXPECT_EQ(list.IndexOfField(2), -1);
    dlg.RemoveAll_Btn->click();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(dlg.ListBox2->count(), 0);
    EXPECT_FALSE(dlg.OKBtn->isEnabled());
}

TEST_F(FilterWidgetTest, FilterDialogOutcomes)
{
    list.AddCondition(2);
    list.SetCondition(*list.Condition(0), "x", "", FilterTypeText, OpEqual);
    list.FilterState = FilterNormal;
    // OK always yields Apply. Cancel yields Scope when the chosen scope differs from the state in
    // force, Normal, and Unchanged when it is the same.
    struct Case {
        int scope;
        bool apply;
        TFilterDlg::Outcome outcome;
    } cases[] = {
        {FilterReversed, true, TFilterDlg::Outcome::Apply}, // apply whatever the scope
        {FilterReversed, false, TFilterDlg::Outcome::Scope},
        {FilterNormal, false, TFilterDlg::Outcome::Unchanged},
        {FilterAllRecords, false, TFilterDlg::Outcome::Scope},
    };
    for (const Case &c : cases) {
        TFilterDlg dlg(list, Fields(), kCaptions, messages);
        EXPECT_EQ(dlg.ChosenScope(), FilterNormal); // opens on the state in force
        EXPECT_TRUE(dlg.RowTicked(0));
        dlg.ScopeButtons->button(c.scope)->click();
        if (c.apply)
            dlg.OKBtn->click();
        else
            dlg.CancelBtn->click();
        EXPECT_EQ(dlg.Result(), c.outcome) << c.scope << c.apply;
        EXPECT_EQ(dlg.ChosenScope(), c.scope);
    }
    // Closing the window counts as "&OK".
    TFilterDlg dlg(list, Fields(), kCaptions, messages);
    dlg.show();
    dlg.ScopeButtons->button(FilterReversed)->click();
    dlg.close();
    EXPECT_EQ(dlg.Result(), TFilterDlg::Outcome::Scope);
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(FilterWidgetTest, FilterDialogTemplates)
{
    list.AddCondition(2);
    list.SetCondition(*list.Condition(0), "x", "", FilterTypeText, OpEqual);
    TFilterDlg dlg(list, Fields(), kCaptions, messages);

    // AskTemplateName replaces the name prompt, and the saved file holds the list's bytes.
    std::optional<QString> name = QString("Mine");
    dlg.AskTemplateName = [&] { return name; };
    dlg.BitBtn2->click();
    ASSERT_EQ(FilterTemplates().Count(), 1);
    EXPECT_EQ(ReadBytes(dbDir + "/" + FilterTemplates().Entries()[0].FileName), list.ToBytes());
    dlg.BitBtn2->click();
    EXPECT_EQ(messages.Texts(), QStringList{"Duplicate name - Template Not Saved!"});
    name.reset(); // cancelled: nothing
    dlg.BitBtn2->click();
    EXPECT_EQ(FilterTemplates().Count(), 1);

    // "&Load" picks a template and replaces the list with it.
    dlg.RemoveAll_Btn->click();
    dlg.RunDialog = [](QDialog &d) {
        auto *picker = qobject_cast<TLoadFiltersDlg *>(&d);
        EXPECT_NE(picker, nullptr);
        EXPECT_EQ(Items(picker->ListBox1), QStringList{"Mine"});
        picker->OKBtn->click();
        return picker->result();
    };
    // Loading replaces the list with the template's condition, stored upper-cased as "X", and
    // ticks its row as active.
    dlg.BitBtn1->click();
    EXPECT_EQ(Items(dlg.ListBox2), QStringList{"Name:"});
    EXPECT_TRUE(dlg.RowTicked(0));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Condition(0)->Value1, "X");
}

TEST_F(FilterWidgetTest, TemplatePickerDeletesAfterAsking)
{
    // Only tml1.flt is written; the picker lists the registry's entries whether or not a file
    // exists.
    FilterTemplates().Append({"One", "tml1.flt"});
    FilterTemplates().Append({"Two", "tml2.flt"});
    WriteBytes(dbDir + "/tml1.flt", Hex("0100"));
    TLoadFiltersDlg dlg(FilterTemplates(), messages);
    EXPECT_EQ(dlg.windowTitle(), "Load Filter Template");
    EXPECT_EQ(Items(dlg.ListBox1), (QStringList{"One", "Two"}));

    // Answers are used in order: the first delete prompt gets No, the second Yes.
    messages.answers = {false, true};
    dlg.BitBtn1->click(); // No: kept
    EXPECT_EQ(FilterTemplates().Count(), 2);
    dlg.BitBtn1->click(); // Yes: entry and file gone
    EXPECT_EQ(messages.Texts(), (QStringList{"Delete Selected Template?", "Delete Selected Template?"}));
    EXPECT_EQ(FilterTemplates().Names(), QStringList{"Two"});
    EXPECT_EQ(Items(dlg.ListBox1), QStringList{"Two"});
    EXPECT_FALSE(QFile::exists(dbDir + "/tml1.flt"));

    // With One deleted, the selection rests on Two, so OK returns its name and file.
    dlg.OKBtn->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.ChosenName(), "Two");
    EXPECT_EQ(dlg.ChosenFileName(), "tml2.flt");
}

// ---------------------------------------------------------------- progress

TEST_F(FilterWidgetTest, ApplyingShowsProgressAndServesEvents)
{
    qb::engine::createTable((dbDir + "/data.dbf").toStdString(), Fields());
    TTable table;
    table.DatabaseName = dbDir;
    table.TableName = "data.dbf";
    table.Open();
    // The records alternate even and odd, so exactly 100 are "odd".
    for (int i = 0; i < 200; ++i) {
        table.Cursor().append();
        table.Cursor().setText(2, i % 2 ? "odd" : "even");
        table.Cursor().post();
    }
    list.AddCondition(2);
    list.SetCondition(*list.Condition(0), "odd", "", FilterTypeText, OpEqual);

    // Watches the window while the work runs.
    struct Watch : TPercentProgress {
        using TPercentProgress::TPercentProgress;
        QString caption;
        bool visible = false, busyCursor = false;
        int lastPercent = -1;
        void Step(qint64 done, qint64 total) override
        {
            // The base Step runs first, so the checks read the window as that call left it.
            TPercentProgress::Step(done, total);
            caption = Dialog()->windowTitle();
            visible = Dialog()->isVisible();
            busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            lastPercent = Dialog()->Percent1->Percent();
        }
    };
    QWidget owner;
    Watch watch(&owner);
    // During the work the window had the caption, was visible and showed the wait cursor;
    // afterwards the dialog is gone and no override cursor remains.
    ASSERT_TRUE(list.ApplyFilter(table, &watch, messages));
    EXPECT_EQ(watch.caption, "Applying Filter - Please Wait...");
    EXPECT_TRUE(watch.visible);
    EXPECT_TRUE(watch.busyCursor);
    EXPECT_EQ(watch.lastPercent, 100);
    EXPECT_GE(watch.Turns(), 1);
    EXPECT_EQ(watch.Dialog(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    int marked = 0;
    for (bool on = table.Cursor().first(); on; on = table.Cursor().next())
        marked += table.Cursor().getText(kFilterMarkField) == "2";
    EXPECT_EQ(marked, 100);

    // The same through the command's helper.
    list.Condition(0)->Value1 = "EVEN";
    PrepareCondition(*list.Condition(0), 0, list.Formats);
    // The helper makes its own progress window on owner; record 1 comes from i = 0, which is even,
    // so it now carries "2".
    EXPECT_TRUE(ApplyFilterWithProgress(&owner, list, table, messages));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    table.Cursor().first();
    EXPECT_EQ(table.Cursor().getText(kFilterMarkField), "2");
}

TEST(PercentGauge, ShowsTheTruncatedPercentage)
{
    TPercentDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Progress");
    struct Case {
        qint64 position, maximum;
        int percent;
    } cases[] = {{0, 10, 0}, {1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {5, 0, 0}, {12, 10, 100}, {-1, 10, 0}};
    for (const Case &c : cases) {
        dlg.Percent1->SetProgress(c.position, c.maximum);
        EXPECT_EQ(dlg.Percent1->Percent(), c.percent) << c.position << "/" << c.maximum;
    }
    // SetPercent caps at 100.
    dlg.Percent1->SetPercent(150);
    EXPECT_EQ(dlg.Percent1->Percent(), 100);
}
