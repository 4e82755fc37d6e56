// Editing on the record page of the running main window: the focus stays in
// the field being edited while the user gives a command with a speed button,
// a record button or a window key, none of which take the focus.
#include "main_window.h"

#include "currency_edit.h"
#include "date_edit.h"
#include "help_window.h"
#include "color_buttons.h"
#include "list_page.h"
#include "list_page_logic.h"
#include "record_page.h"
#include "speed_bar.h"
#include "tables.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "main_window_fixture.h"

using namespace qb;

namespace {

// A command given while the caret stays in a field.
struct TTrigger {
    const char *Name;
    std::function<void(app::TForm3 *)> Fire;
};

// Commands that leave the record for another one.
const std::vector<TTrigger> &LeavingTriggers()
{
    static const std::vector<TTrigger> triggers = {
        {"speed button New", [](app::TForm3 *w) { QTest::mouseClick(w->SpeedBar->Button("B_New"), Qt::LeftButton); }},
        {"record button Next", [](app::TForm3 *w) { QTest::mouseClick(w->RecordPage->B_Next, Qt::LeftButton); }},
        {"window key Alt+PgDn",
         [](app::TForm3 *) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::AltModifier); }},
    };
    return triggers;
}

// Commands that open a dialog and leave the same record on screen.
const std::vector<TTrigger> &StayingTriggers()
{
    static const std::vector<TTrigger> triggers = {
        {"speed button Sort, cancelled",
         [](app::TForm3 *w) {
             w->SpeedBar->SetCurrentPage(app::TSpeedBar::Advanced);
             QTest::mouseClick(w->SpeedBar->Button("B_Sort"), Qt::LeftButton);
             w->SpeedBar->SetCurrentPage(app::TSpeedBar::Standard);
         }},
        {"record button Print", [](app::TForm3 *w) { QTest::mouseClick(w->RecordPage->B_RPrint, Qt::LeftButton); }},
        {"window key Alt+P",
         [](app::TForm3 *) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier); }},
    };
    return triggers;
}

class RecordEditTest : public MainWindowTest {
protected:
    // The window on a database holding `titles`, showing the first of them.
    app::TForm3 *StartWith(const QStringList &titles)
    {
        app::TForm3 *w = Start();
        if (!w)
            return nullptr;
        AddRecords(w, titles);
        w->Reopen();
        w->RunDialog = [](QDialog &) { return int(QDialog::Rejected); };
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        messages.shown.clear();
        page = w->RecordPage;
        return w;
    }

    // A field's stored text in every record, in entry order (read through a
    // cursor of its own), blanks as empty texts.
    QStringList Column(const char *field)
    {
        auto c = engine::Cursor::open((dataDir + "/data.dbf").toStdString(), engine::OpenMode::ReadOnly);
        QStringList values;
        const int f = c->fieldIndex(field);
        for (bool on = c->first(); on && !c->eof(); c->next(), on = !c->eof())
            values.append(c->isBlank(f) ? QString() : QString::fromStdString(c->getText(f)).trimmed());
        return values;
    }

    // Puts the caret into field `tag` as a click would.
    void Focus(int tag)
    {
        page->SelectPage(app::FieldSpec(tag).Page);
        QWidget *field = page->Field(tag);
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), field) << tag;
    }

    // Types at the caret, or over the whole text of a one-line field.
    void Type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    void TypeOver(const QString &text)
    {
        QWidget *focus = QApplication::focusWidget();
        if (auto *lookup = qobject_cast<QComboBox *>(focus))
            lookup->lineEdit()->selectAll();
        else if (auto *edit = qobject_cast<QLineEdit *>(focus))
            edit->selectAll();
        Type(text);
    }

    // Whether another program could take the record's lock now.
    bool LockedElsewhere(int recordIndex)
    {
        auto c = engine::Cursor::open((dataDir + "/data.dbf").toStdString());
        c->first();
        for (int i = 0; i < recordIndex; ++i)
            c->next();
        try {
            c->edit();
        } catch (const engine::EngineError &) {
            return true;
        }
        c->cancel();
        return false;
    }

    app::TRecordPage *page = nullptr;
};

} // namespace

TEST_F(RecordEditTest, WhatTheEditorsShowIsStoredWhenACommandLeavesTheRecord)
{
    app::TForm3 *window = StartWith({"Alpha", "Beta"});
    ASSERT_NE(window, nullptr);
    int amount = 1000;
    for (const TTrigger &trigger : LeavingTriggers()) {
        SCOPED_TRACE(trigger.Name);
        page->ShowRecord(0);
        // An amount typed and never left.
        Focus(6);
        TypeOver(QString::number(++amount) + ".5");
        trigger.Fire(window);
        EXPECT_EQ(Column("PRICE"), (QStringList{QString::number(amount) + ".50", ""}));
        EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();
        // Undo puts back the stored amount over one typed.
        page->ShowRecord(0);
        Focus(6);
        TypeOver("9");
        QTest::mouseClick(page->B_RUndo, Qt::LeftButton);
        EXPECT_EQ(page->Value(6).Number, amount + 0.5);

        // A date half typed: "Invalid Date!", and the user stays on the record
        // with the caret in the date.
        page->ShowRecord(0);
        Focus(7); // the caret at the start of the mask
        Type("123");
        trigger.Fire(window);
        EXPECT_EQ(messages.Texts(), QStringList{"Invalid Date!"});
        EXPECT_EQ(messages.shown[0].Kind, store::MessageKind::Error);
        EXPECT_EQ(page->Logic().RecordPosition, 1);
        EXPECT_FALSE(page->Logic().IsNewRecord);
        EXPECT_EQ(QApplication::focusWidget(), page->Field(7));
        EXPECT_EQ(Column("VDATE"), (QStringList{"", ""}));
        // Finished, it is stored.
        Type("12024");
        trigger.Fire(window);
        EXPECT_EQ(Column("VDATE"), (QStringList{"20241231", ""}));
        EXPECT_EQ(messages.shown.size(), 1u);
        messages.shown.clear();
        page->ShowRecord(0);
        static_cast<editors::TDateEdit *>(page->Field(7))->setDateValue(0);
        page->ShowRecord(1);
        ASSERT_EQ(Column("VDATE"), (QStringList{"", ""}));
    }
    window->close();
}

TEST_F(RecordEditTest, ViewingRecordsRewritesNothingAndABlankNumberStaysBlank)
{
    app::TForm3 *window = StartWith({"Alpha", "Beta", "Gamma"});
    ASSERT_NE(window, nullptr);
    const QByteArray before = Read(dataDir + "/data.dbf");
    // The caret passes through both amounts of every record shown.
    for (int step = 0; step < 3; ++step) {
        Focus(6);
        Focus(19);
        Focus(1);
        EXPECT_TRUE(static_cast<editors::TCurrencyEdit *>(page->Field(6))->text().isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::AltModifier);
    }
    EXPECT_EQ(page->Logic().RecordPosition, 3);
    page->ShowRecord(0);
    EXPECT_EQ(Read(dataDir + "/data.dbf"), before);

    // An edit writes the field changed; the blank numbers stay blank.
    Focus(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    Type(" One");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(Column("TITLE"), (QStringList{"Alpha One", "Beta", "Gamma"}));
    EXPECT_EQ(Column("PRICE"), (QStringList{"", "", ""}));
    EXPECT_EQ(Column("CUSTOM4"), (QStringList{"", "", ""}));
    // A 0 the user typed is a 0.
    page->ShowRecord(0);
    Focus(19);
    TypeOver("0");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(Column("CUSTOM4"), (QStringList{"0.00", "", ""}));
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();
    window->close();
}

TEST_F(RecordEditTest, ACommandThatKeepsTheRecordShowsItAgainLockedForTheNextEdit)
{
    app::TForm3 *window = StartWith({"Alpha", "Beta"});
    ASSERT_NE(window, nullptr);
    int n = 0;
    for (const TTrigger &trigger : StayingTriggers()) {
        SCOPED_TRACE(trigger.Name);
        page->ShowRecord(0);
        Focus(4);
        TypeOver("v" + QString::number(++n));
        trigger.Fire(window);
        EXPECT_EQ(Column("VERSION").value(0), "v" + QString::number(n));
        // The same record, locked for this page and not settled.
        EXPECT_EQ(page->Logic().RecordPosition, 1);
        EXPECT_FALSE(page->Logic().IsSettled);
        EXPECT_EQ(page->RStatus->text(), "Read/Write Access");
        EXPECT_TRUE(LockedElsewhere(0));
        // What is typed next is stored when the record is left.
        Focus(5);
        TypeOver("s" + QString::number(n));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::AltModifier);
        EXPECT_EQ(Column("SERIAL").value(0), "s" + QString::number(n));
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();
    window->close();
}

TEST_F(RecordEditTest, DateUndoGoesBackToTheValueOfTheRecordShown)
{
    app::TForm3 *window = StartWith({"Alpha", "Beta"});
    ASSERT_NE(window, nullptr);
    page->Logic().CloseTable();
    {
        engine::Cursor &c = window->Tables().RecordTable.Cursor();
        c.first();
        c.edit();
        c.setDate("VDATE", engine::julianFromYmd(2020, 1, 2));
        c.post();
        c.next();
        c.edit();
        c.setDate("VDATE", engine::julianFromYmd(2021, 3, 4));
        c.post();
    }
    window->Reopen();
    auto *date = static_cast<editors::TDateEdit *>(page->Field(7));
    const auto action = [date](const char *text) {
        for (QAction *a : date->popupMenu()->actions())
            if (a->text() == QLatin1String(text))
                return a;
        return static_cast<QAction *>(nullptr);
    };
    // A date typed over Alpha's, then a command that leaves the caret in the
    // field (the speed buttons' commands all move it): Print Record shows
    // Alpha again with the date now stored, Next shows Beta. Undo goes back
    // to the date loaded last.
    const struct {
        const TTrigger &trigger;
        const char *loaded;
    } cases[] = {{StayingTriggers()[1], "05/06/2022"},
                 {StayingTriggers()[2], "05/06/2022"},
                 {LeavingTriggers()[1], "03/04/2021"},
                 {LeavingTriggers()[2], "03/04/2021"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trigger.Name);
        page->ShowRecord(0);
        Focus(7); // the undo text is Alpha's date here
        Type("05062022");
        c.trigger.Fire(window);
        ASSERT_EQ(QApplication::focusWidget(), date);
        EXPECT_EQ(date->text(), c.loaded);
        action("&Today")->trigger();
        EXPECT_NE(date->text(), c.loaded);
        action("&Undo")->trigger();
        EXPECT_EQ(date->text(), c.loaded);
        page->B_RUndoClick();
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();
    window->close();
}

TEST_F(RecordEditTest, ANewRecordThatGetsNoEntryNumberIsNotStored)
{
    app::TForm3 *window = StartWith({"Alpha"});
    ASSERT_NE(window, nullptr);
    page->B_NewClick();
    // The catalog cannot give a number.
    window->Tables().Catalog.Close();
    Focus(1);
    Type("Orphan");
    for (const TTrigger &trigger : LeavingTriggers()) {
        SCOPED_TRACE(trigger.Name);
        messages.answers = {false}; // stay on the record
        trigger.Fire(window);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(messages.shown[0].Question);
        EXPECT_TRUE(messages.shown[0].Text.startsWith("Could not Update the record!\r"));
        messages.shown.clear();
        EXPECT_EQ(Column("TITLE"), QStringList{"Alpha"});
        EXPECT_TRUE(page->Logic().IsNewRecord);
        EXPECT_EQ(page->Value(1).Text, "Orphan");
    }
    // Yes lets the user go on without it.
    messages.answers = {true};
    page->ShowRecord(0);
    EXPECT_EQ(page->Value(1).Text, "Alpha");
    EXPECT_EQ(Column("TITLE"), QStringList{"Alpha"});
    EXPECT_EQ(Column("ENTRYNO").size(), 1);
    window->close();
}

TEST_F(RecordEditTest, PageTabsShowOnePageAndNewShowsTheCaretsPage)
{
    app::TForm3 *window = StartWith({"Alpha"});
    ASSERT_NE(window, nullptr);
    QTabBar *tabs = page->TabSet2;
    const auto clickTab = [tabs](int index) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center()); };
    const auto checkOnePage = [&](int index) {
        EXPECT_EQ(tabs->currentIndex(), index);
        EXPECT_EQ(page->Notebook1->currentIndex(), index);
        int visible = 0;
        for (int p = 0; p < page->Notebook1->count(); ++p)
            visible += page->Notebook1->widget(p)->isVisible() ? 1 : 0;
        EXPECT_EQ(visible, 1);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus->isVisible()) << focus->objectName().toStdString();
    };

    // Typing, a click on "Part 2", typing again: what is typed lands in a
    // field that is shown.
    const struct {
        const char *name;
        std::function<void()> newRecord;
    } news[] = {
        {"speed button New", [&] { QTest::mouseClick(window->SpeedBar->Button("B_New"), Qt::LeftButton); }},
        {"window key Ctrl+N", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier); }},
    };
    for (const auto &n : news) {
        SCOPED_TRACE(n.name);
        page->ShowRecord(0);
        Focus(1);
        TypeOver("Alpha");
        clickTab(1);
        checkOnePage(1);
        TypeOver("555");
        n.newRecord();
        checkOnePage(0);
        EXPECT_EQ(QApplication::focusWidget(), page->Field(1));
        Type("Typed");
        EXPECT_EQ(page->Value(1).Text, "Typed");
        page->B_RUndoClick();
    }
    EXPECT_EQ(Column("PHONE"), QStringList{"555"});
    EXPECT_EQ(Column("TITLE"), QStringList{"Alpha"});

    // From Notes, reached by Tab on "Part 3", to the "Part 2" tab.
    page->ShowRecord(0);
    Focus(22);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), page->Field(23));
    checkOnePage(2);
    clickTab(1);
    checkOnePage(1);
    clickTab(3); // the picture page has no field for the caret
    checkOnePage(3);
    Type("lost?");
    clickTab(0);
    checkOnePage(0);
    for (int tag = 1; tag <= 24; ++tag)
        EXPECT_FALSE(page->Value(tag).Text.contains("lost")) << tag;
    window->close();
}

TEST_F(RecordEditTest, EditsTakeNoMoreThanTheirFieldsStore)
{
    app::TForm3 *window = StartWith({"Alpha"});
    ASSERT_NE(window, nullptr);
    page->ShowRecord(0);
    // Typing stops at the field's width: 120 bytes of TITLE.
    Focus(1);
    TypeOver(QString(130, QLatin1Char('t')));
    EXPECT_EQ(page->Value(1).Text, QString(120, QLatin1Char('t')));
    // Pasted text is cut to fit: 60 bytes of PRODUCER, and 20 bytes of
    // VERSION hold six three-byte characters.
    const QString cjk = QString::fromUtf8("\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97"
                                          "\xE6\xBC\xA2\xE5\xAD\x97");
    const struct {
        int tag;
        QString pasted;
        QString kept;
    } pastes[] = {{2, QString(300, QLatin1Char('p')), QString(60, QLatin1Char('p'))}, {4, cjk, cjk.left(6)}};
    for (const auto &p : pastes) {
        Focus(p.tag);
        QApplication::clipboard()->setText(p.pasted);
        TypeOver(QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(page->Value(p.tag).Text, p.kept) << p.tag;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(Column("TITLE"), QStringList{QString(120, QLatin1Char('t'))});
    EXPECT_EQ(Column("PRODUCER"), QStringList{QString(60, QLatin1Char('p'))});
    EXPECT_EQ(Column("VERSION"), QStringList{cjk.left(6)});
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();
    window->close();
}

TEST_F(RecordEditTest, F1InAnyRecordFieldOpensTheFieldsTopic)
{
    app::TForm3 *window = StartWith({"Alpha"});
    ASSERT_NE(window, nullptr);
    for (const app::TFieldControlSpec &field : app::RecordPageFields) {
        if (field.Kind == app::TControlKind::Picture)
            continue; // pictures take no caret
        Focus(field.Tag);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        ASSERT_NE(app::HelpWindow(), nullptr);
        EXPECT_EQ(app::HelpWindow()->Topic(), 36) << field.Tag;
        app::HelpWindow()->close();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    window->close();
}

TEST_F(RecordEditTest, LetterTabsStayReadableAtTheLeastWindowSize)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    window->resize(1, 1); // the window comes back at its least size
    QTest::qWait(50);
    const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
    ASSERT_EQ(window->size(), least);
    app::TLetterBar *bar = window->ListPage->Panel5;
    ASSERT_TRUE(bar->isVisible());
    for (app::TColorButton *tab : bar->Tabs) {
        // The caption lies inside its tab, clear of the row the next tab
        // overlaps, and between the tab's sides.
        const QFontMetrics metrics = tab->fontMetrics();
        EXPECT_LE(metrics.height(), tab->height() - 2) << tab->text().toStdString();
        EXPECT_LE(metrics.horizontalAdvance(tab->text()), tab->width() - 4) << tab->text().toStdString();
        EXPECT_GE(QFontInfo(tab->font()).pixelSize(), 7);
    }
    window->close();
}
