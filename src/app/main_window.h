// The main window TForm3: the frame around the list page (left) and the
// record page (right), split by a splitter, with the menu. It owns the three
// table objects, opens the database when it is created, restores its
// placement from wnd.dat, reports an unclean end of the previous run once it
// is shown, and on close settles the record and writes every setting back
// before the tables are closed and the clean-shutdown marker is written.
//
// The two pages are wired here: the list page reads the view the record page
// edits, header.dat fills the list's column header, the sort button and the
// "&Records" menu open the sort and filter dialogs, and after each the view
// is rebuilt and both pages refreshed. The sort order, the header and the
// filters are written back when the window closes.
//
// Pieces that come later plug in here rather than changing the shutdown:
// they register the writers of their state (StateSavers). F1 opens the help
// topic of the focused control: the property "helpTopic" (int) of it or of
// the nearest control around it that has one; the window's own topic is 1.
#pragma once

#include "filter_list.h"
#include "session.h"
#include "sort_order.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QMenu;
class QSplitter;

namespace qb::store {
class TMessages;
class TRecordViewHooks;
class TTableSet;
class TViewHooks;
} // namespace qb::store

namespace qb::app {

class TListPage;
class TListPageLogic;
class TPositionIndicator;
class TRecordPage;

class TForm3 : public QMainWindow {
    Q_OBJECT
public:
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

    // Writers of state that is saved when the window closes.
    TStateSavers &StateSavers() { return savers_; }

    // Settling the current record before the window closes or the session
    // ends: true when the record was stored or its changes may be dropped.
    // The record page's settling by default; tests may replace it.
    void SetSettleRecord(std::function<bool()> settle) { settleRecord_ = std::move(settle); }
    bool SettleRecord() const { return settleRecord_ ? settleRecord_() : true; }

    // The maintenance reminder, run first when the window is asked to close
    // while reminders are on (it may open the maintenance dialog). None until
    // the maintenance piece supplies it.
    void SetReminderCheck(std::function<void()> check) { reminderCheck_ = std::move(check); }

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

    // Runs the dialogs the window opens (sort, filter); exec() by default.
    // Tests set it to drive a dialog and return its result.
    std::function<int(QDialog &)> RunDialog;

    QMenu *FileMenu;
    QMenu *RecordsMenu;
    QMenu *HelpMenu;
    QAction *B_Exit;
    QAction *B_Sort;   // "&Sort..."
    QAction *B_Filter; // "&Filter..."
    QAction *B_Help;
    QAction *B_About;
    QSplitter *Splitter;
    QWidget *LeftPage;  // holds the list page
    QWidget *RightPage; // holds the record page
    TListPage *ListPage;
    TRecordPage *RecordPage;
    TPositionIndicator *PositionIndicator; // PgR_Lbl and Perc_Lbl under the record page
    TListPageLogic &ListLogic() { return *listLogic_; }

    void B_ExitClick();
    void B_SortClick();
    void B_FilterClick();
    void B_HelpClick();
    void B_AboutClick();

signals:
    // The window has closed for good (its settings written, tables closed).
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateMenus();
    void PlaceWindow();
    void FirstShown();
    void ApplyRightPageWidth();
    void CreatePages();
    void ConnectSortButton();
    void RegisterStateSavers();
    void ShowViewState();
    void ReshowRecord(qint64 position, bool wasNew);
    // After a command: the focus goes to the selected row (or row 0).
    void FocusSelectedRow();
    int ExecDialog(QDialog &dialog);

    store::TMessages &messages_;
    std::unique_ptr<store::TRecordViewHooks> ownHooks_;
    std::unique_ptr<store::TTableSet> tables_;
    std::unique_ptr<TListPageLogic> listLogic_;
    TStateSavers savers_;
    std::function<bool()> settleRecord_;
    std::function<void()> reminderCheck_;
    int rightPageWidth_;
    bool databaseOpen_ = false;
    bool shownOnce_ = false;
    bool shutdownDone_ = false;
    QList<QPointer<QWidget>> minimisedWithMe_;
};

} // namespace qb::app
