// The main window and what must last or follow: template lists across a
// restart, field captions and date formats reaching the list, and a filter
// that could not be applied as it should.
#include "main_window.h"
#include "program.h"

#include "access.h"
#include "filter_list.h"
#include "list_header.h"
#include "list_page.h"
#include "list_page_logic.h"
#include "record_page.h"
#include "record_page_logic.h"
#include "settings.h"
#include "settings_files.h"
#include "sort_button.h"
#include "sort_order.h"
#include "tables.h"
#include "tellar_header.h"
#include "template_list.h"

#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include "main_window_fixture.h"

using namespace qb;
using store::Settings;

namespace {

class MainWindowSettingsTest : public MainWindowTest {};

// A restart of the program: the process-wide state as a new process has it.
void Restart(std::unique_ptr<app::TProgram> &program)
{
    program->Finish();
    program.reset();
    ResetProgramState();
}

QStringList MenuItems(QMenu &menu, const QString &submenu)
{
    QStringList items;
    for (QAction *action : menu.actions())
        if (action->menu() && action->text() == submenu)
            for (QAction *item : action->menu()->actions())
                items.append(item->text());
    return items;
}

} // namespace

TEST_F(MainWindowSettingsTest, TemplatesSavedOrDeletedAreInTheirMenusAfterARestart)
{
    RunOnce();
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    store::TTellarHeader *header = window->ListPage->TellarHeader1;
    for (const QString name : {"Wide", "Old"}) {
        header->SetNameAsker([name](QString &answer) { answer = name; return true; });
        header->SaveAsTemplate();
    }
    header->DeleteTemplate("Old");
    ASSERT_TRUE(store::SaveFilterTemplate("Mine", messages));
    // The list file follows each change at once, before the run ends.
    store::TTemplateList onDisk;
    ASSERT_TRUE(onDisk.LoadList(dataDir + "/headers.tml"));
    EXPECT_EQ(onDisk.Names(), QStringList{"Wide"});

    window->Commands.Exit->trigger();
    Restart(program);
    window = Start();
    ASSERT_NE(window, nullptr);
    QMenu menu;
    window->ListPage->TellarHeader1->BuildMenu(menu);
    EXPECT_EQ(MenuItems(menu, "&Load From Template"), QStringList{"Wide"});
    EXPECT_EQ(MenuItems(menu, "&Delete Template"), QStringList{"Wide"});
    EXPECT_EQ(store::FilterTemplates().Names(), QStringList{"Mine"});
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();
    window->close();
}

TEST_F(MainWindowSettingsTest, ARenamedCaptionReachesTheHeaderTheSortButtonAndTheListAtOnce)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    AddRecords(window, {"Alpha"});
    const int title = window->Tables().RecordTable.Cursor().fieldIndex("TITLE");
    ASSERT_TRUE(window->ApplySortOrder({quint8(title), 0, 0, 0}));
    messages.shown.clear();
    store::TTellarHeader *header = window->ListPage->TellarHeader1;
    ASSERT_EQ(header->SectionCaption(0), "Application Name:");

    // What the labels' "Change Label Text" command does.
    ASSERT_TRUE(app::ChangeLabelText(1, "Program:").isEmpty());
    window->RecordPage->ApplyLabels();
    ASSERT_TRUE(store::SaveFieldLabels(messages));
    emit window->RecordPage->labelsChanged();

    EXPECT_EQ(header->SectionCaption(0), "Program:");
    EXPECT_EQ(window->ListPage->SortButton1->Label1(), "Program:");
    EXPECT_EQ(ListTitles(window), QStringList{"Alpha"});
    QVector<store::THeaderSection> saved;
    ASSERT_TRUE(store::TListHeader::Decode(Read(dataDir + "/header.dat"), saved));
    EXPECT_EQ(saved.value(0).Caption, "Program:");

    // The next run finds the column's field by its new caption.
    window->Commands.Exit->trigger();
    Restart(program);
    window = Start();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ListPage->TellarHeader1->SectionCaption(0), "Program:");
    EXPECT_EQ(window->ListPage->TellarHeader1->ColumnField(0), 0);
    EXPECT_EQ(ListTitles(window), QStringList{"Alpha"});
    window->close();
}

TEST_F(MainWindowSettingsTest, AChangedDateFormatShowsInTheListAtOnce)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    engine::Cursor &c = window->Tables().RecordTable.Cursor();
    c.append();
    c.setText("TITLE", "Zork");
    c.setText("VDATE", "20240315");
    c.post();
    store::TTellarHeader *header = window->ListPage->TellarHeader1;
    header->InsertField(6); // Version Date
    window->Reopen();
    const auto dateColumn = [&] { return window->ListLogic().Rows().value(0).Columns.value(header->SectionCount() - 1).Text.trimmed(); };
    ASSERT_EQ(dateColumn(), "03/15/2024");

    // What the date edit's format menu does.
    store::DateFormats() = QStringList{"1"};
    emit window->RecordPage->dateFormatsChanged();
    EXPECT_EQ(dateColumn(), "15/03/2024");
    window->close();
}

TEST_F(MainWindowSettingsTest, AFilterAppliedAroundALockedRecordSaysHowManyItLeft)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    AddRecords(window, {"Alpha", "Beta", "Gamma", "Delta"});
    window->Reopen();
    messages.shown.clear();
    store::TFilterList &filters = store::FilterList();
    filters.AddCondition(window->Tables().RecordTable.Cursor().fieldIndex("TITLE"));
    filters.SetCondition(*filters.Condition(0), "Gamma", "", store::FilterTypeText, store::OpEqual);

    // Another user edits Beta, whose mark ("2" from its post) must become "0".
    auto other = engine::Cursor::open((dataDir + "/data.dbf").toStdString());
    ASSERT_TRUE(other->first());
    ASSERT_TRUE(other->next());
    other->edit();
    EXPECT_TRUE(window->ApplyFilter());
    EXPECT_EQ(messages.Texts(), QStringList{store::LockedRecordsText(1)});
    EXPECT_EQ(filters.FilterState, store::FilterNormal);
    // Every other record is marked; Beta keeps the mark it had.
    EXPECT_EQ(ListTitles(window), (QStringList{"Beta", "Gamma"}));
    other->cancel();
    window->close();
}

TEST_F(MainWindowSettingsTest, AFilterThatCouldNotBeAppliedLeavesTheStateAndTheView)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    AddRecords(window, {"Alpha", "Beta", "Gamma"});
    window->Reopen();
    messages.shown.clear();
    store::TFilterList &filters = store::FilterList();
    filters.AddCondition(window->Tables().RecordTable.Cursor().fieldIndex("TITLE"));
    filters.SetCondition(*filters.Condition(0), "Gamma", "", store::FilterTypeText, store::OpEqual);

    // Writing a mark is refused, as a full disk would refuse it.
    int posts = 0;
    window->Tables().RecordTable.Cursor().setBeforePost([&posts](engine::Cursor &) {
        ++posts;
        return false;
    });
    EXPECT_FALSE(window->ApplyFilter());
    EXPECT_EQ(posts, 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].Kind, store::MessageKind::Error);
    EXPECT_EQ(filters.FilterState, store::FilterAllRecords);
    EXPECT_EQ(window->ListPage->SortButton1->FilterState(), store::fsFilterOff);
    EXPECT_EQ(ListTitles(window), (QStringList{"Alpha", "Beta", "Gamma"}));
    window->close();
}

TEST_F(MainWindowSettingsTest, ThePublicDatabasesStayClosedToAUserWithoutAccess)
{
    RunOnce();
    // Logged in as an account whose access to the public databases is none,
    // yet the database directory is the public one.
    Settings().IsSupervisor = false;
    Settings().PublicAccess = 3;
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->DatabaseOpen());
    EXPECT_EQ(messages.Texts(), QStringList{users::NoPublicAccessText()});
    EXPECT_FALSE(window->Tables().RecordTable.Active());
}
