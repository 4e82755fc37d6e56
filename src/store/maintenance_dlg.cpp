/*
 * Builds the two maintenance windows and the security check they run. TMntnDlg lays out the nine
 * command buttons in a grid, with optional red ">>" markers. Each button is wired to the matching
 * TMaintenance command, and the dialog fills in that object's hooks: the typed confirmation, the
 * guarded security check, the percent progress window and the running state. While a command runs,
 * SetRunning disables every button including Close and shows a wait cursor, and the close and
 * Escape events are swallowed. TReminderDlg records the user's choice in Settings, and RunReminder
 * reads that choice back after the window closes.
 */
#include "maintenance_dlg.h"

#include "delete_dlg.h"
#include "filter_progress.h"
#include "login_dlg.h"
#include "reminder_dates.h"
#include "settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qb::store {

namespace {

// The second line of every typed confirmation; the first line comes from the command that asks.
const QString kWarningLine = QStringLiteral("WARNING! This operation cannot be Undone!");

// Command buttons are not auto-default, so Enter keeps going to CloseBtn, the dialog's default
// button. The minimum width keeps the column of buttons even.
QPushButton *CommandButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    b->setMinimumWidth(190);
    return b;
}

// A bold dark red ">>" placed in column 0 beside a button; the constructor decides whether it is
// visible.
QLabel *Marker(QWidget *parent, const char *name)
{
    auto *l = new QLabel(QStringLiteral(">>"), parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #c00000"));
    return l;
}

} // namespace

// A function-local static gives one editor slot for the whole program, created on first use. It
// stays empty until some code assigns to it.
std::function<void(QWidget *)> &LookupListEditor()
{
    static std::function<void(QWidget *)> editor;
    return editor;
}

// The four login fields are saved before the check because the check can change them. They are
// written back whether it passes or fails, so only the pass/fail answer leaves this function.
bool GuardedSecurityCheck(QWidget *parent)
{
    TSettings &s = Settings();
    const bool supervisor = s.IsSupervisor;
    const QString user = s.CurrentUserId;
    const qint16 access = s.PublicAccess;
    const QString dir = s.DatabaseDir;
    const bool passed = users::SecurityCheck(parent);
    s.IsSupervisor = supervisor;
    s.CurrentUserId = user;
    s.PublicAccess = access;
    s.DatabaseDir = dir;
    return passed;
}

// ---------------------------------------------------------------- TMntnDlg

TMntnDlg::TMntnDlg(TTable *recordTable, TTable *catalog, TMessages &messages, bool showMarkers, QWidget *parent)
    : QDialog(parent), Commands(recordTable, catalog, messages)
{
    setWindowTitle(QStringLiteral("Database Maintenance"));
    setObjectName(QStringLiteral("MntnDlg"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setProperty("helpTopic", kMaintenanceHelpTopic);

    Reindex_Btn = CommandButton(this, "Reindex_Btn", QStringLiteral("&Reindex Database"),
                                QStringLiteral("Rebuild All Indexes"));
    DeleteIndexes_Btn = CommandButton(this, "DeleteIndexes_Btn", QStringLiteral("Delete &Indexes"),
                                      QStringLiteral("Delete Indexes - Decreases Size Of Index File"));
    Pack_Btn = CommandButton(this, "Pack_Btn", QStringLiteral("&Pack Database"), QStringLiteral("Remove Deleted Records"));
    DeleteAll_Btn = CommandButton(this, "DeleteAll_Btn", QStringLiteral("Delete &All Records"),
                                  QStringLiteral("Very Dangerous - Use With Caution"));
    DeleteSelected_Btn = CommandButton(this, "DeleteSelected_Btn", QStringLiteral("&Delete Selected Records"),
                                       QStringLiteral("Delete All Displayed Records (Selected By A Filter)"));
    Repair_Btn = CommandButton(this, "Repair_Btn", QStringLiteral("Repair Data &File"),
                               QStringLiteral("Try To Recreate A Corrupt Data File"));
    Backup_Btn = CommandButton(this, "Backup_Btn", QStringLiteral("&Backup"), QStringLiteral("Backup Current Data File"));
    Restore_Btn = CommandButton(this, "Restore_Btn", QStringLiteral("Re&store"),
                                QStringLiteral("Restore Current Data File from The Backup File"));
    EditLists_Btn = CommandButton(this, "EditLists_Btn", QStringLiteral("&Edit Lists"),
                                  QStringLiteral("Modify/Create/Delete List Items"));
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setDefault(true);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setAutoDefault(false);
    // Hidden until SetShowHelp supplies a callback.
    HelpBtn->setVisible(false);

    ReindexMarker = Marker(this, "ReindexMarker");
    PackMarker = Marker(this, "PackMarker");
    BackupMarker = Marker(this, "BackupMarker");
    for (QLabel *m : {ReindexMarker, PackMarker, BackupMarker})
        m->setVisible(showMarkers);

    auto *grid = new QGridLayout;
    // Column 0 keeps 24 pixels even when the markers are hidden, so the buttons sit in the same
    // place with or without them.
    grid->setColumnMinimumWidth(0, 24);
    // One row per command, top to bottom; a null marker leaves column 0 of that row empty.
    const std::pair<QLabel *, QPushButton *> rows[] = {
        {ReindexMarker, Reindex_Btn}, {nullptr, DeleteIndexes_Btn}, {PackMarker, Pack_Btn},
        {nullptr, DeleteAll_Btn},     {nullptr, DeleteSelected_Btn}, {nullptr, Repair_Btn},
        {BackupMarker, Backup_Btn},   {nullptr, Restore_Btn},        {nullptr, EditLists_Btn},
    };
    int row = 0;
    for (const auto &[marker, button] : rows) {
        if (marker)
            grid->addWidget(marker, row, 0, Qt::AlignRight);
        grid->addWidget(button, row, 1);
        ++row;
    }
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(CloseBtn);
    bottom->addWidget(HelpBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(bottom);

    // These hooks replace TMaintenance's defaults, under which the typed confirmation is refused
    // and the security check passes.
    Commands.ConfirmTyped = [this](const QString &firstLine) {
        return app::TDeleteDlg1::Ask(this, QStringLiteral("Confirm Action"), firstLine, kWarningLine);
    };
    Commands.SecurityCheck = [this] { return GuardedSecurityCheck(this); };
    Commands.MakeProgress = [this]() -> std::unique_ptr<TFilterProgress> {
        return std::make_unique<TPercentProgress>(this);
    };
    Commands.Running = [this](bool running) { SetRunning(running); };
    // The global editor is read only once, here. An editor installed after construction reaches
    // the button only through SetEditLists.
    if (LookupListEditor())
        Commands.EditListsDialog = [this] { LookupListEditor()(this); };

    // The commands' return values are ignored: each command shows its own messages and records its
    // effects in Commands.Result, which the caller reads through Result().
    connect(Reindex_Btn, &QPushButton::clicked, this, [this] { Commands.ReindexDatabase(); });
    connect(DeleteIndexes_Btn, &QPushButton::clicked, this, [this] { Commands.DeleteIndexesCommand(); });
    connect(Pack_Btn, &QPushButton::clicked, this, [this] { Commands.PackDatabase(); });
    connect(DeleteAll_Btn, &QPushButton::clicked, this, [this] { Commands.DeleteAllRecords(); });
    connect(DeleteSelected_Btn, &QPushButton::clicked, this, [this] { Commands.DeleteSelectedRecords(); });
    connect(Repair_Btn, &QPushButton::clicked, this, [this] { Commands.RepairDataFile(); });
    connect(Backup_Btn, &QPushButton::clicked, this, [this] { Commands.Backup(); });
    connect(Restore_Btn, &QPushButton::clicked, this, [this] { Commands.Restore(); });
    connect(EditLists_Btn, &QPushButton::clicked, this, [this] { Commands.EditLists(); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (showHelp_)
            showHelp_(kMaintenanceHelpTopic);
    });
    // Sets the starting state; with a null record table only "&Edit Lists" (when it has an editor)
    // and "&Close" are enabled.
    UpdateButtons();
}

void TMntnDlg::SetShowHelp(std::function<void(int)> showHelp)
{
    showHelp_ = std::move(showHelp);
    // Visibility follows whether the callback is non-empty, so passing an empty function hides the
    // button again.
    HelpBtn->setVisible(bool(showHelp_));
}

void TMntnDlg::SetEditLists(std::function<void()> editLists)
{
    Commands.EditListsDialog = std::move(editLists);
    // "&Edit Lists" is enabled according to this hook, so the buttons are re-evaluated.
    UpdateButtons();
}

void TMntnDlg::UpdateButtons()
{
    // The eight table commands need a table and no running command. For example, a null
    // recordTable leaves all eight disabled at all times.
    const bool table = Commands.HasTable();
    for (QPushButton *b : {Reindex_Btn, DeleteIndexes_Btn, Pack_Btn, DeleteAll_Btn, DeleteSelected_Btn, Repair_Btn,
                           Backup_Btn, Restore_Btn})
        b->setEnabled(table && !running_);
    EditLists_Btn->setEnabled(bool(Commands.EditListsDialog) && !running_);
    CloseBtn->setEnabled(!running_);
}

void TMntnDlg::SetRunning(bool running)
{
    running_ = running;
    // Qt keeps override cursors on a stack, so every Running(true) must be followed by a
    // Running(false) or the wait cursor stays.
    if (running)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    UpdateButtons();
}

void TMntnDlg::closeEvent(QCloseEvent *event)
{
    // The window cannot be closed while a command is running, so the command is never cut off
    // halfway through its work.
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TMntnDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape would otherwise reject the dialog in the middle of a command.
    if (running_ && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // F1 opens the help topic only when a callback is set; otherwise the key gets the default
    // handling.
    if (event->key() == Qt::Key_F1 && showHelp_) {
        showHelp_(kMaintenanceHelpTopic);
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- TReminderDlg

TReminderDlg::TReminderDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Reminder"));
    setObjectName(QStringLiteral("ReminderDlg"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Memo1 = new QTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // The text is only for display: it cannot be edited or take focus.
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setTextColor(Qt::red);
    Memo1->setPlainText(QStringLiteral("Protect your Data!\n"
                                       "\n"
                                       "We recommend that you BACKUP, REINDEX \n"
                                       "and PACK your database at least twice a month \n"
                                       "and every time you enter new data.\n"
                                       "\n"
                                       "If you want to do it now, just click on GoTo \n"
                                       "Maintenance button."));
    QFont f = Memo1->font();
    f.setBold(true);
    Memo1->setFont(f);
    Memo1->setStyleSheet(QStringLiteral("QTextEdit { color: red; }"));
    Memo1->setMinimumSize(340, 150);

    CheckBox1 = new QCheckBox(QStringLiteral("Do Not Display"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setToolTip(QStringLiteral("Check this box if you do not want to see this Reminder Window anymore."));
    GoToBtn = new QPushButton(QStringLiteral("&GoTo Maintenance"), this);
    GoToBtn->setObjectName(QStringLiteral("GoToBtn"));
    GoToBtn->setToolTip(QStringLiteral("Backup or Pack your database Now"));
    GoToBtn->setDefault(true);
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setToolTip(QStringLiteral("Close Reminder Window"));
    CloseBtn->setAutoDefault(false);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setToolTip(QStringLiteral("Display Help On Database Maintenance"));
    HelpBtn->setAutoDefault(false);
    // Hidden until SetShowHelp supplies a callback.
    HelpBtn->setVisible(false);

    auto *checkText = new QLabel(
        QStringLiteral("Check this box if you do not want to see this Reminder Window anymore."), this);
    checkText->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(GoToBtn);
    buttons->addWidget(CloseBtn);
    buttons->addWidget(HelpBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addWidget(CheckBox1);
    layout->addWidget(checkText);
    layout->addLayout(buttons);

    // Both buttons end in Finish. Closing the window any other way skips Finish and leaves both
    // settings as they were.
    connect(GoToBtn, &QPushButton::clicked, this, [this] { Finish(true); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { Finish(false); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (showHelp_)
            showHelp_(kMaintenanceHelpTopic);
    });
}

void TReminderDlg::SetShowHelp(std::function<void(int)> showHelp)
{
    showHelp_ = std::move(showHelp);
    HelpBtn->setVisible(bool(showHelp_));
}

void TReminderDlg::Finish(bool goToMaintenance)
{
    // "Do Not Display" is stored inverted: a checked box turns Reminders off.
    Settings().Reminders = !CheckBox1->isChecked();
    Settings().ReminderGoToMaintenance = goToMaintenance;
    // Accept and reject only end exec(); RunReminder reads the outcome from
    // ReminderGoToMaintenance, not from the dialog result.
    if (goToMaintenance)
        accept();
    else
        reject();
}

bool RunReminder(QWidget *parent, const std::function<void(int)> &showHelp)
{
    // The flag is cleared first, so a false return always means "do not open maintenance". This
    // holds when nothing is due and when the window is closed without a button.
    Settings().ReminderGoToMaintenance = false;
    // No window is shown unless CheckReminder reports at least one reminder due.
    if (!CheckReminder().Any())
        return false;
    TReminderDlg dialog(parent);
    // Without a help callback the Help button stays hidden.
    if (showHelp)
        dialog.SetShowHelp(showHelp);
    dialog.exec();
    return Settings().ReminderGoToMaintenance;
}

} // namespace qb::store
