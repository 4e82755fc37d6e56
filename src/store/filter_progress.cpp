/*
 * Shows filter progress in a TPercentDlg while the work runs on the GUI thread. Start sets a wait
 * cursor and shows an application-modal window. Step moves the bar on every call but calls
 * processEvents only after kServeIntervalMs have passed since the last turn. Finish closes the
 * window and restores the cursor. The destructor calls Finish, so the stack object in
 * ApplyFilterWithProgress cleans up on every return path.
 */
#include "filter_progress.h"

#include "filter_state.h"
#include "tables.h"

#include <QApplication>

namespace qb::store {

TPercentProgress::TPercentProgress(QWidget *owner) : owner_(owner) {}

TPercentProgress::~TPercentProgress() { Finish(); }

void TPercentProgress::Start(const QString &caption, qint64 total)
{
    // The bar receives its total with each Step instead.
    Q_UNUSED(total);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
    dialog_ = new TPercentDlg(owner_);
    // With this attribute, close() in Finish frees the window. Because dialog_ is a QPointer, it
    // reads null if the window is destroyed any other way.
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    // The rest of the program waits for the work; only this window is live.
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->SetMessage(caption);
    dialog_->show();
    sinceTurn_.start();
    // Serving events once right away lets the window paint before the first step arrives.
    Serve();
}

void TPercentProgress::Step(qint64 done, qint64 total)
{
    if (dialog_)
        dialog_->Percent1->SetProgress(done, total);
    if (sinceTurn_.elapsed() >= kServeIntervalMs)
        Serve();
}

void TPercentProgress::Serve()
{
    QCoreApplication::processEvents();
    ++turns_;
    sinceTurn_.restart();
}

void TPercentProgress::Finish()
{
    if (dialog_) {
        dialog_->close();
        dialog_ = nullptr;
    }
    // cursorSet_ makes Finish safe to call twice. An explicit Finish followed by the destructor's
    // call pops the override cursor only once.
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

bool ApplyFilterWithProgress(QWidget *owner, TFilterList &list, TTable &table, TMessages &messages)
{
    TPercentProgress progress(owner);
    return list.ApplyFilter(table, &progress, messages);
}

bool ApplyFilterAndShow(QWidget *owner, TFilterList &list, TIndex &order, TTable &table, TMessages &messages)
{
    if (!ApplyFilterWithProgress(owner, list, table, messages)) {
        // Applying stopped: the state in force keeps its view (the loop left
        // the table in physical order).
        ChangeFilterState(list, order, table, list.FilterState, messages);
        return false;
    }
    return ChangeFilterState(list, order, table, FilterNormal, messages);
}

} // namespace qb::store
