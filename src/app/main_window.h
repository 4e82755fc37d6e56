// The main window TForm3: the frame around the list page (left) and the
// record page (right), split by a splitter: the main menu MainMenu1, the two
// speed-bar pages with their tab set, the keyboard, the window popup with the
// display settings, and what the window does before and after each command
// that opens a dialog. It owns the three table objects, opens the database
// when it is created, restores its placement from wnd.dat, reports an
// unclean end of the previous run once it is shown, and on close settles the
// record and writes every setting back before the tables are closed and the
// clean-shutdown marker is written.
//
// Every command first settles the record being edited (PrepareForDialog) and
// stops when the user keeps it. The dialogs of other subsystems plug in
// through SetDialogs; a command whose dialog is not installed is disabled.
// After a dialog the window brings its pages up to date (the reactions in
// main_window_commands.cpp).
//
// The window sees every key before the focused control does (window_keys.h);
// F1 opens the help topic of the focused control: the property "helpTopic"
// (int) of it or of the nearest control around it that has one; the
// window's own topic is 1.
#pragma once

#include "display_settings.h"
#include "filter_list.h"
#include "session.h"
#include "sort_order.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QMenu;
class QMenuBar;
class QSplitter;
class QTimer;

namespace qb::store {
class TMessages;
class TRecordViewHooks;
class TTable;
class TTableSet;
class TViewHooks;
} // namespace qb::store

namespace qb::app {

class TListPage;
class TListPageLogic;
class TPositionIndicator;
class TRecordPage;
class TSpeedBar;

// What a print dialog decided.
enum class TPrintChoice { Cancel, Report, Labels };

// What the maintenance dialog reports when it closes.
struct TMaintenanceResult {
    bool ListsEdited = false;    // lookup lists were edited: reload them
    bool DataChanged = false;    // records or files changed: open the database again
    bool IndexesChanged = false; // the indexes were rebuilt: entry order is written
};

// The dialogs of other subsystems, run by the window's commands. Each runs
// its dialog to the end (Find may stay open) and returns what it decided.
struct TWindowDialogs {
    std::function<void()> Find;                            // non-modal "Search"
    std::function<bool()> Options;                         // true on OK
    std::function<std::optional<QString>()> LoadDatabase;  // the chosen table's file name on OK
    std::function<TPrintChoice()> Print;                   // "Print"
    std::function<void()> PrintReport;                     // "Print Report"
    std::function<void()> PrintLabels;                     // "Print Labels"
    std::function<void()> PrintRecord;                     // "Print Record": the current record only
    std::function<void()> Export;                          // the whole export, target to file
    std::function<void()> Import;                          // the whole import (Table1 is closed)
    std::function<TMaintenanceResult(store::TTable &recordTable)> Maintenance;
    std::function<void()> Summary;
    std::function<void()> Tips;
    // Colours and fonts of the options dialog, applied after its OK.
    std::function<void()> ApplyColours;
};

class TForm3 : public QMainWindow {
    Q_OBJECT
public:
    // The window's own help topic (F1 where no control has one of its own).
    static constexpr int kWindowHelpTopic = 1;
    // How often the idle window looks for other programs' changes (ms).
    static constexpr int kOtherUsersInterval = 1000;

    // Runs the window's creation: table objects, opening the database and the
    // caption, the placement (top = 1, at the screen's right edge, or as
    // wnd.dat says). When the database cannot be opened the window closes
    // itself as soon as it has been shown. `hooks` serve the sort order and
    // filters of the record table; when null the window makes the standard
    // ones (store::TRecordViewHooks on SortOrder() and FilterList()).
    explicit TForm3(store::TMessages &messages, store::TViewHooks *hooks = nullptr, QWidget *parent = nullptr);
    ~TForm3() override;

    bool DatabaseOpen() const { return databaseOpen_; }
    store::TTableSet &Tables() { return *tables_; }

    // Sets the caption from the catalog's current entry (the open database).
    void UpdateCaption();

    // Writers of state that is saved when the window closes. The Definitions
    // writers also run when Load Database leaves a database, before it closes.
    TStateSavers &StateSavers() { return savers_; }
    // Readers of per-database definitions, run in the order added after Load
    // Database opened another database (or the old one came back).
    void AddDatabaseLoader(std::function<void()> loader) { databaseLoaders_.push_back(std::move(loader)); }

    // Settling the current record before the window closes or the session
    // ends: true when the record was stored or its changes may be dropped.
    // The record page's settling by default; tests may replace it.
    void SetSettleRecord(std::function<bool()> settle) { settleRecord_ = std::move(settle); }
    bool SettleRecord() const { return settleRecord_ ? settleRecord_() : true; }

    // The maintenance reminder, run first when the window is asked to close
    // while reminders are on (it may open the maintenance dialog). None until
    // the maintenance piece supplies it.
    void SetReminderCheck(std::function<void()> check) { reminderCheck_ = std::move(check); }

    // The dialogs of the commands; commands without one are disabled.
    void SetDialogs(TWindowDialogs dialogs);
    const TWindowDialogs &Dialogs() const { return dialogs_; }

    // The record page's width; setting it keeps it at least kMinRightPageWidth.
    int RightPageWidth() const;
    void SetRightPageWidth(int width);

    // The writes of a closing window, once: the settings (wnd.dat first), then
    // the tables are closed and the clean marker written. Runs from a close
    // that was not refused; the program also calls it when its loop ended
    // some other way (the session ended) so that nothing is lost.
    void Shutdown();
    bool ShutdownDone() const { return shutdownDone_; }

    // What every command that opens a dialog or changes the view does first:
    // the record page settles its record (a freshly stored new record becomes
    // current). False when the user kept the record: the command stops.
    bool PrepareForDialog();

    // The view after a change of order, filter or database: letter tabs
    // reset and recounted, letter 'A', Table1 opened again on the record
    // table and the first record of the view shown.
    void Reopen();

    // The sort change of the sort dialog and the sort button's menus (the
    // record is settled first). True when the new order is in force.
    bool ApplySortOrder(const store::TSortSelection &wanted);
    // Shows the view of a filter state (the sort button's filter menu).
    bool ApplyFilterState(store::TFilterState state);
    // Rewrites every record's filter mark from the filter list and shows
    // "Normal Filter" (the filter dialog's "A&pply", a loaded filter template).
    bool ApplyFilter();

    // Opens the database of another record table of the data directory:
    // filters and sort order of the old one written, every table closed and
    // the new one opened with its caption, the filter off, the view shown
    // from its start. False (the old database kept when possible) when it
    // will not open. `dir` is the directory of the new one (the catalog
    // dialog may have chosen another); empty: the open database's.
    bool LoadDatabase(const QString &tableName, const QString &dir = QString());

    // A display setting chosen in PopupMenu2, with its effect on the window.
    void SetDisplaySetting(TDisplaySetting setting, int value);
    // Lays the window out as the display settings say (menus, speed bars,
    // their place, the letter bar's place, hints).
    void ApplyDisplaySettings();

    // Other programs working on the same record table: while the window is
    // idle (no dialog, menu, mouse drag or table-wide work under way) it
    // looks about once a second whether the table changed and brings both
    // pages up to date (TListPageLogic::FollowOtherUsers). A timer, so that
    // it works on network file systems, which send no change notices.
    // True when the check ran (the window was idle).
    bool FollowOtherUsers();
    QTimer *OtherUsersTimer;

    // Runs the dialogs the window opens (sort, filter); exec() by default.
    // Tests set it to drive a dialog and return its result.
    std::function<int(QDialog &)> RunDialog;
    // Runs a dialog of the window's commands through RunDialog.
    int ExecDialog(QDialog &dialog);
    // Shows a popup menu at a screen position; QMenu::popup by default.
    // Tests set it to see which menu a key opened where.
    std::function<void(QMenu *, const QPoint &)> ShowPopupMenu;
    // Opens the maker's home page; a TBrowser request by default.
    std::function<void()> OpenHomePage;

    // The window's commands: the items of MainMenu1 and the speed-bar
    // buttons trigger these.
    struct TCommands {
        QAction *NewRecord = nullptr, *LoadDatabase = nullptr, *Print = nullptr, *Exit = nullptr;
        QAction *Find = nullptr, *Options = nullptr;
        QAction *FirstPage = nullptr, *PageUp = nullptr, *PageDown = nullptr, *LastPage = nullptr;
        QAction *PreviousRecord = nullptr, *NextRecord = nullptr;
        QAction *Export = nullptr, *Import = nullptr, *Password = nullptr, *Maintenance = nullptr;
        QAction *Filter = nullptr, *Sort = nullptr, *Summary = nullptr;
        QAction *HelpContents = nullptr, *Tips = nullptr, *About = nullptr, *HomePage = nullptr;
    } Commands;

    QMenuBar *MainMenu1;
    QMenu *FileMenu, *SearchMenu, *MoveMenu, *AdvancedMenu, *HelpMenu;
    QAction *OptionsMenuItem; // "&Options", a command of its own in the menu bar
    QMenu *PopupMenu2;        // the window popup: display settings and help
    TSpeedBar *SpeedBar;      // Panel3, Panel4 and TabSet1
    QWidget *ClientArea;      // speed bar and pages
    QSplitter *Splitter;
    QWidget *LeftPage;        // holds the list page
    QWidget *RightPage;       // holds the record page
    QWidget *LetterColumn;    // holds the letter bar on the right side
    TListPage *ListPage;
    TRecordPage *RecordPage;
    TPositionIndicator *PositionIndicator; // PgR_Lbl and Perc_Lbl under the record page
    TListPageLogic &ListLogic() { return *listLogic_; }

    // The handlers of the commands.
    void B_NewClick();
    void B_LoadClick();
    void B_PrintClick();
    void B_ExitClick();
    void B_SearchClick();
    void B_OptionsClick();
    void B_ExportClick();
    void B_ImportClick();
    void B_PasswordClick();
    void B_MaintenanceClick();
    void B_SortClick();
    void B_FilterClick();
    void B_SummaryClick();
    void B_HelpClick();
    void B_TipsClick();
    void B_AboutClick();
    void SponsorBtnClick();

    // Runs the window's command for a key (see window_keys.h). True when
    // the key was the window's.
    bool HandleWindowKey(int key, Qt::KeyboardModifiers modifiers);

signals:
    // The window has closed for good (its settings written, tables closed).
    void Closed();
    // The view was set back to all records (an open find window's Find Next
    // and Find Previous end there).
    void FilterReset();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateCommands();
    void CreateMenus();
    void CreateSpeedBar();
    void CreatePopupMenu2();
    void PlaceWindow();
    void FirstShown();
    void ApplyRightPageWidth();
    void CreatePages();
    void ConnectSortButton();
    void RegisterStateSavers();
    void ShowViewState();
    // After the field captions changed: the column header, the sort button
    // and the list show the new ones, and header.dat is written with them.
    void CaptionsChanged();
    void ReshowRecord(qint64 position, bool wasNew);
    void UpdateCommandStates();
    void PlaceLetterBar();
    void PlaceSpeedBar();
    void ShowMenusAndSpeedBars();
    void LetterTabsChanged();
    void ShowPopup(QMenu *menu, const QPoint &globalPos);
    // After a command: the focus goes to the selected row (or row 0).
    void FocusSelectedRow();
    // Closes every table and opens the database again with its caption.
    bool OpenDatabaseAgain();
    // Opens the database's tables, unless it is a public one and this user's
    // access level to the public databases is none (the error says so).
    bool OpenTables(bool fallBackToDefault = false);
    bool IsMyKeyEvent(QObject *watched) const;

    store::TMessages &messages_;
    std::unique_ptr<store::TRecordViewHooks> ownHooks_;
    std::unique_ptr<store::TTableSet> tables_;
    std::unique_ptr<TListPageLogic> listLogic_;
    TStateSavers savers_;
    std::vector<std::function<void()>> databaseLoaders_;
    TWindowDialogs dialogs_;
    std::function<bool()> settleRecord_;
    std::function<void()> reminderCheck_;
    int rightPageWidth_;
    int shownMenus_ = -1; // MenusAndSpeedBars as laid out; -1 before the first layout
    bool databaseOpen_ = false;
    bool shownOnce_ = false;
    bool shutdownDone_ = false;
    QList<QPointer<QWidget>> minimisedWithMe_;
};

} // namespace qb::app
