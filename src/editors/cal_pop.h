#pragma once
// TfrmCalPop: the month calendar that a date edit opens below itself. Keys and
// mouse move the selected day; Enter, a click on a day or the today button
// choose, Esc and the cancel button close without a choice.
#include "calendar_state.h"

#include <QDialog>
#include <QToolButton>
#include <optional>

namespace qb::editors {

class TfrmCalPop : public QDialog {
    Q_OBJECT
public:
    TfrmCalPop(const QDate &start, const QDate &today, QWidget *parent = nullptr);

    // Opens the calendar modally below the anchor widget; the chosen date, or
    // nothing when it was closed without a choice.
    static std::optional<QDate> pick(QWidget *anchor, const QDate &start, const QDate &today);

    // The date chosen when the calendar closed with a choice.
    std::optional<QDate> chosen() const { return chosen_; }
    const CalendarState &state() const { return state_; }

    // The rectangle of a grid cell (row 0..5, column 0..6; row -1 holds the weekday heads).
    QRect dayRect(int row, int column) const;

    QToolButton *TodayBtn = nullptr;
    QToolButton *CancelBtn = nullptr;

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void choose(const QDate &d);
    QRect titleRect() const;
    int dayAtPoint(const QPoint &pos) const;     // 0 when not on a day

    CalendarState state_;
    std::optional<QDate> chosen_;
    bool tracking_ = false;
    int cellWidth_ = 8;
    int rowHeight_ = 12;
};

} // namespace qb::editors
