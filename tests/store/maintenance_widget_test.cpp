// The maintenance window and the reminder: markers, the buttons a running
// command locks, and what the reminder's buttons set.
#include "maintenance_dlg.h"
#include "reminder_dates.h"
#include "settings.h"
#include "test_tables_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace qb::store;

TEST_F(TablesTest, MaintenanceWindowMarkersAndLocking)
{
    auto tables = OpenDatabase();
    for (bool markers : {false, true}) {
        TMntnDlg dlg(&tables->RecordTable, &tables->Catalog, messages, markers);
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), "Database Maintenance");
        EXPECT_EQ(dlg.BackupMarker->isVisible(), markers);
        EXPECT_EQ(dlg.PackMarker->isVisible(), markers);
        EXPECT_EQ(dlg.ReindexMarker->isVisible(), markers);
        EXPECT_TRUE(dlg.Backup_Btn->isEnabled());
        // Without the list editor "&Edit Lists" is not offered.
        EXPECT_FALSE(dlg.EditLists_Btn->isEnabled());
        dlg.SetEditLists([] {});
        EXPECT_TRUE(dlg.EditLists_Btn->isEnabled());
    }

    // The lookup lists' editor, once installed, is "&Edit Lists".
    int edited = 0;
    LookupListEditor() = [&](QWidget *parent) {
        EXPECT_NE(parent, nullptr);
        ++edited;
    };
    {
        TMntnDlg dlg(nullptr, nullptr, messages, false);
        EXPECT_FALSE(dlg.Backup_Btn->isEnabled());
        ASSERT_TRUE(dlg.EditLists_Btn->isEnabled());
        QTest::mouseClick(dlg.EditLists_Btn, Qt::LeftButton);
        EXPECT_EQ(edited, 1);
        EXPECT_TRUE(dlg.Result().ListsEdited);
    }
    LookupListEditor() = nullptr;

    // While a command runs neither Close nor another command can be used.
    TMntnDlg dlg(&tables->RecordTable, &tables->Catalog, messages, false);
    dlg.show();
    bool closeWhileRunning = true, backupWhileRunning = true;
    dlg.Commands.ConfirmTyped = [&](const QString &) {
        return true;
    };
    dlg.Commands.SecurityCheck = [] { return true; };
    dlg.Commands.MakeProgress = [&]() -> std::unique_ptr<TFilterProgress> {
        closeWhileRunning = dlg.CloseBtn->isEnabled();
        backupWhileRunning = dlg.Backup_Btn->isEnabled();
        return nullptr;
    };
    QTest::mouseClick(dlg.Backup_Btn, Qt::LeftButton);
    EXPECT_FALSE(closeWhileRunning);
    EXPECT_FALSE(backupWhileRunning);
    EXPECT_TRUE(dlg.CloseBtn->isEnabled());
    EXPECT_TRUE(messages.Texts().last().startsWith("Database Backed Up Successfully."));
    EXPECT_FALSE(dlg.Result().DataChanged);
}

// The reminder: nothing at the first close (the two weeks begin with the
// first run); due after two weeks, its buttons set Reminders and
// ReminderGoToMaintenance.
TEST_F(TablesTest, ReminderWindowAndItsRule)
{
    ReminderDates() = TReminderDates();
    EXPECT_FALSE(RunReminder(nullptr));
    EXPECT_FALSE(Settings().ReminderGoToMaintenance);

    struct Case {
        bool goTo, doNotDisplay;
    };
    for (const Case &k : {Case{true, false}, Case{false, true}}) {
        const double old = NowAsDays() - 20;
        ReminderDates() = {old, old, old, old};
        Settings().Reminders = true;
        QString caption;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<TReminderDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            caption = dlg->windowTitle();
            EXPECT_TRUE(dlg->Memo1->isReadOnly());
            dlg->CheckBox1->setChecked(k.doNotDisplay);
            QTest::mouseClick(k.goTo ? dlg->GoToBtn : dlg->CloseBtn, Qt::LeftButton);
        });
        EXPECT_EQ(RunReminder(nullptr), k.goTo);
        EXPECT_EQ(caption, "Reminder");
        EXPECT_EQ(Settings().ReminderGoToMaintenance, k.goTo);
        EXPECT_EQ(Settings().Reminders, !k.doNotDisplay);
        // Shown once: not again within the week.
        EXPECT_FALSE(CheckReminder().Any());
    }
}
