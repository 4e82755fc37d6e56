// The main window TForm3: the frame around the list page (left) and the
// record page (right), split by a splitter, with the menu. It owns the three
// table objects, opens the database when it is created, restores its
// placement from wnd.dat, reports an unclean end of the previous run once it
// is shown, and on close settles the record and writes every setting back
// before the tables are closed and the clean-shutdown marker is written.
//
// Pieces that come later plug in here rather than changing the shutdown:
// they register the writers of their state (StateSavers) and the record
// page supplies SetSettleRecord. F1 opens the help topic of the focused
// control: the property "helpTopic" (int) of it or of the nearest control
// around it that has one; the window's own topic is 1.
#pragma once

#include "session.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSplitter;

namespace qb::store {
class TMessages;
class TTableSet;
class TViewHooks;
} // namespace qb::store

namespace qb::app {

class TForm3 : public QMainWindow {
    Q_OBJECT
public:
    // Runs the window's creation: table objects, opening the database and the
    // caption, the placement (top = 1, at the screen's right edge, or as
    // wnd.dat says). When the database cannot be opened the window closes
    // itself as soon as it has been shown. `hooks` (may be null) serve the
    // sort order and filters of the record table.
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
    // Until the record page supplies one, there is nothing to settle.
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

    QMenu *FileMenu;
    QMenu *HelpMenu;
    QAction *B_Exit;
    QAction *B_Help;
    QAction *B_About;
    QSplitter *Splitter;
    QWidget *LeftPage;  // the list page
    QWidget *RightPage; // the record page

    void B_ExitClick();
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

    store::TMessages &messages_;
    std::unique_ptr<store::TTableSet> tables_;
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
