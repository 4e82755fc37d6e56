// The maintenance windows: TMntnDlg "Database Maintenance" (nine command
// buttons over TMaintenance, with ">>" beside Reindex, Pack and Backup when
// the reminder sent the user here) and TReminderDlg "Reminder", shown when
// the program closes and a backup or a reindex/pack is due. Also the
// security check as these windows run it: a check passed with another
// account's password confirms the operation and changes nothing else.
#pragma once

#include "maintenance.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace qb::store {

// The lookup-list editor "&Edit Lists" opens over the maintenance dialog;
// empty until the lookup lists install theirs (the button is then disabled).
std::function<void(QWidget *parent)> &LookupListEditor();

// The security check of the users' part; the login state (who is logged in,
// the access to public databases and DatabaseDir) is the same afterwards,
// whichever account passed it.
bool GuardedSecurityCheck(QWidget *parent);

class TMntnDlg : public QDialog {
    Q_OBJECT
public:
    // `recordTable` may be null (only "&Edit Lists" then works); `catalog`
    // is the open catalog (may be null). The typed confirmation and the
    // security check are the program's own dialogs unless Commands' hooks
    // are replaced; the progress window is TPercentDlg.
    TMntnDlg(TTable *recordTable, TTable *catalog, TMessages &messages, bool showMarkers, QWidget *parent = nullptr);

    TMaintenance Commands;
    TMaintenanceFlags Result() const { return Commands.Result; }
    // Opens the help window at a topic; the help button is hidden without it.
    void SetShowHelp(std::function<void(int)> showHelp);
    // Makes "&Edit Lists" available with the lookup-list editor (by default
    // LookupListEditor(), when installed).
    void SetEditLists(std::function<void()> editLists);

    QPushButton *Reindex_Btn, *DeleteIndexes_Btn, *Pack_Btn, *DeleteAll_Btn, *DeleteSelected_Btn, *Repair_Btn,
        *Backup_Btn, *Restore_Btn, *EditLists_Btn;
    QPushButton *CloseBtn, *HelpBtn;
    QLabel *ReindexMarker, *PackMarker, *BackupMarker;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void UpdateButtons();
    void SetRunning(bool running);

    bool running_ = false;
    std::function<void(int)> showHelp_;
};

class TReminderDlg : public QDialog {
    Q_OBJECT
public:
    explicit TReminderDlg(QWidget *parent = nullptr);

    // After "&GoTo Maintenance" or "&Close": Reminders is set to the opposite
    // of "Do Not Display" and ReminderGoToMaintenance to 1 or 0.
    void SetShowHelp(std::function<void(int)> showHelp);

    QTextEdit *Memo1;
    QCheckBox *CheckBox1;
    QPushButton *GoToBtn, *CloseBtn, *HelpBtn;

private:
    void Finish(bool goToMaintenance);
    std::function<void(int)> showHelp_;
};

// The reminder as the main window runs it when it closes: CheckReminder, and
// when a reminder is due the window; true when the user chose "&GoTo
// Maintenance" (ReminderGoToMaintenance is then 1).
bool RunReminder(QWidget *parent, const std::function<void(int)> &showHelp = {});

} // namespace qb::store
