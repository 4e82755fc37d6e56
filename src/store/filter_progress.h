// Applying the filter with the progress window: the busy cursor, the
// window's percentage bar, and the window system served while the marks are
// rewritten (every few milliseconds, so a large table neither freezes the
// program nor spends its time repainting).
#pragma once

#include "filter_list.h"
#include "percent_dlg.h"

#include <QElapsedTimer>
#include <QPointer>

namespace qb::store {

class TIndex;

// Shows ApplyFilter's progress in a TPercentDlg over `owner`.
class TPercentProgress : public TFilterProgress {
public:
    // Pending events are served when this many milliseconds have passed
    // since the last turn.
    static constexpr int kServeIntervalMs = 5;

    explicit TPercentProgress(QWidget *owner);
    ~TPercentProgress() override;

    void Start(const QString &caption, qint64 total) override;
    void Step(qint64 done, qint64 total) override;
    void Finish() override;

    // The window while the work runs; null before Start and after Finish.
    TPercentDlg *Dialog() const { return dialog_; }
    // How often the window system was served.
    int Turns() const { return turns_; }

private:
    void Serve();

    QPointer<QWidget> owner_;
    QPointer<TPercentDlg> dialog_;
    QElapsedTimer sinceTurn_;
    bool cursorSet_ = false;
    int turns_ = 0;
};

// ApplyFilter on `table` with the progress window over `owner`.
bool ApplyFilterWithProgress(QWidget *owner, TFilterList &list, TTable &table, TMessages &messages);

// The "A&pply" command of the filter dialog: applies the filter with the
// progress window, then shows "Normal Filter" (ChangeFilterState). When
// applying stopped on an error, the filter state in force is shown again as
// it was and the result is false; false too when the view could not be shown.
bool ApplyFilterAndShow(QWidget *owner, TFilterList &list, TIndex &order, TTable &table, TMessages &messages);

} // namespace qb::store
