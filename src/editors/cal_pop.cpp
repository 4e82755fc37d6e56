/*
 * Draws and drives the date pop-up: a grid of seven columns and six week rows under a title row
 * and a weekday row, with the today and cancel buttons beneath. Drawing and hit-testing both go
 * through titleRect and dayRect, which place everything from cellWidth_ and rowHeight_, fixed once
 * in the constructor from the font. The selected day, today and the day in each cell all come from
 * CalendarState; keys and clicks change it, then update() repaints. The dialog closes with a date
 * only through choose, which stores chosen_ before accept.
 */
#include "cal_pop.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <qdrawutil.h>

#include <cmath>

namespace qb::editors {

namespace {
const QColor kSilver(0xc0, 0xc0, 0xc0);
// Weekday heads from Sunday on; column 0 is Sunday, drawn red both here and in the day numbers.
const char *const kHeads[7] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

// A 22 by 20 icon button that takes no focus, so keys keep reaching the pop-up's keyPressEvent.
QToolButton *smallButton(QWidget *parent, QStyle::StandardPixmap icon, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(14, 14));
    b->setFixedSize(22, 20);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

TfrmCalPop::TfrmCalPop(const QDate &start, const QDate &today, QWidget *parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint), state_(start, today)
{
    setObjectName(QStringLiteral("frmCalPop"));
    setToolTip(QStringLiteral("Click on a Day to update Date Field"));
    QFont f = font();
    f.setPointSize(7);
    setFont(f);
    const QFontMetrics fm(f);
    // A day cell is three of these column units wide, and a row is 4/3 of the font height. With a
    // 5-pixel average width and 12-pixel height: cellWidth_ 8, rowHeight_ 16, so the pop-up is
    // 21*8+8 = 176 by 8*16+28 = 156.
    cellWidth_ = int(std::lround(fm.averageCharWidth() * 1.6));
    rowHeight_ = int(std::lround(fm.height() * 4.0 / 3.0));
    setFixedSize(21 * cellWidth_ + 8, 8 * rowHeight_ + 28);
    setMouseTracking(false);

    TodayBtn = smallButton(this, QStyle::SP_DialogApplyButton, QStringLiteral("Set Today Date"));
    TodayBtn->setObjectName(QStringLiteral("TodayBtn"));
    CancelBtn = smallButton(this, QStyle::SP_DialogCancelButton,
                            QStringLiteral("Close Calendar Without Updating Date Field."));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Centres the buttons in the 24-pixel strip that starts 4 pixels below the last week row, one
    // on each side of the middle with 4 pixels between them.
    const int y = 8 * rowHeight_ + 4 + (24 - TodayBtn->height()) / 2;
    const int mid = width() / 2;
    TodayBtn->move(mid - TodayBtn->width() - 2, y);
    CancelBtn->move(mid + 2, y);
    // Today chooses at once, closing with today's date whatever day is selected.
    connect(TodayBtn, &QToolButton::clicked, this, [this] { choose(state_.today()); });
    connect(CancelBtn, &QToolButton::clicked, this, &QDialog::reject);
}

std::optional<QDate> TfrmCalPop::pick(QWidget *anchor, const QDate &start, const QDate &today)
{
    // The pop-up is parented to the anchor and lives only for this call.
    TfrmCalPop pop(start, today, anchor);
    if (anchor) {
        const QRect editor(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        QScreen *screen = anchor->screen();
        // When the anchor has no screen, the free area is taken as a 65536-pixel square at the
        // origin.
        const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
        pop.move(popupPosition(editor, pop.size(), avail));
        // Copies stays-on-top from the anchor's window so the pop-up can show over it.
        if (anchor->window()->windowFlags() & Qt::WindowStaysOnTopHint)
            pop.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    // Only choose calls accept in this file, so an accepted dialog has chosen_ set; Esc, Cancel
    // and a press outside end here with nothing.
    if (pop.exec() != QDialog::Accepted)
        return std::nullopt;
    return pop.chosen();
}

void TfrmCalPop::choose(const QDate &d)
{
    chosen_ = d;
    accept();
}

// Must format the title exactly as paintEvent does, because its width decides where the month
// press areas on either side begin.
QRect TfrmCalPop::titleRect() const
{
    const QFontMetrics fm(font());
    const QString title = QLocale::c().toString(state_.selected(), QStringLiteral("MMMM d, yyyy"));
    const int w = fm.horizontalAdvance(title) + 8;
    return QRect((width() - w) / 2, 2, w, rowHeight_);
}

// Rows are shifted by two to leave room for the title and heads rows. With cellWidth_ 8 and
// rowHeight_ 16, cell (0,0) is at x 4, y 34, 24 by 16, and row -1 lands at y 18.
QRect TfrmCalPop::dayRect(int row, int column) const
{
    return QRect(4 + column * 3 * cellWidth_, 2 + (row + 2) * rowHeight_, 3 * cellWidth_, rowHeight_);
}

int TfrmCalPop::dayAtPoint(const QPoint &pos) const
{
    // Scans all 42 cells and passes on dayAt's value, so a cell it reports as 0 counts as no day.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c)
            if (dayRect(r, c).contains(pos))
                return state_.dayAt(r, c);
    return 0;
}

void TfrmCalPop::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kSilver);
    qDrawShadePanel(&p, rect(), palette(), false, 1);

    // Title, with the month arrows in the press areas on both sides.
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::black);
    const QRect title = titleRect();
    p.drawText(title, Qt::AlignCenter,
               QLocale::c().toString(state_.selected(), QStringLiteral("MMMM d, yyyy")));
    // The arrows sit at fixed places near both edges, inside the strips that mousePressEvent
    // treats as month back and forward.
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.setPen(Qt::NoPen);
    const int cy = title.center().y();
    const int ax = 8;
    p.drawPolygon(QPolygon({QPoint(ax, cy), QPoint(ax + 5, cy - 4), QPoint(ax + 5, cy + 4)}));
    const int bx = width() - 8;
    p.drawPolygon(QPolygon({QPoint(bx, cy), QPoint(bx - 5, cy - 4), QPoint(bx - 5, cy + 4)}));

    // Weekday heads and a rule under them.
    p.setFont(font());
    for (int c = 0; c < 7; ++c) {
        p.setPen(c == 0 ? Qt::red : Qt::black);
        p.drawText(dayRect(-1, c), Qt::AlignCenter, QString::fromLatin1(kHeads[c]));
    }
    // An etched rule: a gray line one pixel above the first week, a white one just below it.
    const int ruleY = dayRect(0, 0).top() - 1;
    p.setPen(Qt::gray);
    p.drawLine(4, ruleY, width() - 5, ruleY);
    p.setPen(Qt::white);
    p.drawLine(4, ruleY + 1, width() - 5, ruleY + 1);

    // Days.
    const QDate sel = state_.selected();
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 7; ++c) {
            const int day = state_.dayAt(r, c);
            if (day == 0)
                continue;
            const QRect cell = dayRect(r, c);
            const bool isSelected = day == sel.day();
            // Today is matched by building the shown month's date for this cell, so it is marked
            // only while today's month is shown.
            const bool isToday = QDate(sel.year(), sel.month(), day) == state_.today();
            if (isSelected) {
                qDrawShadePanel(&p, cell.adjusted(1, 0, -1, 0), palette(), true, 1);
                p.setFont(bold);
            } else {
                p.setFont(font());
            }
            if (isToday) {
                // Yellow on silver needs a dark shadow to be read.
                p.setPen(QColor(0x60, 0x60, 0x60));
                p.drawText(cell.translated(1, 1), Qt::AlignCenter, QString::number(day));
            }
            // Today's yellow takes precedence over Sunday's red.
            p.setPen(isToday ? QColor(Qt::yellow) : c == 0 ? QColor(Qt::red) : QColor(Qt::black));
            p.drawText(cell, Qt::AlignCenter, QString::number(day));
        }
    }
}

void TfrmCalPop::keyPressEvent(QKeyEvent *e)
{
    // Moves change the selection and repaint; only Enter chooses.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: choose(state_.selected()); return;
    case Qt::Key_Escape: reject(); return;
    case Qt::Key_Left: state_.moveDays(-1); break;
    case Qt::Key_Right: state_.moveDays(1); break;
    case Qt::Key_Up: state_.moveDays(-7); break;
    case Qt::Key_Down: state_.moveDays(7); break;
    case Qt::Key_PageUp: state_.previousMonth(); break;
    case Qt::Key_PageDown: state_.nextMonth(); break;
    case Qt::Key_Home: state_.nextYear(); break;
    case Qt::Key_End: state_.previousYear(); break;
    // Unused keys are ignored so they pass on to the parent, with no repaint.
    default: e->ignore(); return;
    }
    update();
}

void TfrmCalPop::mousePressEvent(QMouseEvent *e)
{
    if (!rect().contains(e->position().toPoint())) {
        QDialog::mousePressEvent(e);   // a press outside closes the pop-up
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    const QRect title = titleRect();
    // The whole title row is a press area: left of the text goes back a month, right of it
    // forward, on the text nothing changes.
    if (pos.y() >= title.top() && pos.y() <= title.bottom()) {
        if (pos.x() < title.left())
            state_.previousMonth();
        else if (pos.x() > title.right())
            state_.nextMonth();
        update();
        return;
    }
    // A day press only selects and starts a drag; the date is chosen on release, so the user can
    // slide to another day first.
    const int day = dayAtPoint(pos);
    if (day > 0) {
        const QDate sel = state_.selected();
        state_.select(QDate(sel.year(), sel.month(), day));
        tracking_ = true;
        update();
    }
}

void TfrmCalPop::mouseMoveEvent(QMouseEvent *e)
{
    // With mouse tracking off, moves arrive only while a button is held; tracking_ further limits
    // them to drags that began on a day. Blank cells and the day already selected are passed over.
    if (!tracking_)
        return;
    const int day = dayAtPoint(e->position().toPoint());
    if (day > 0 && day != state_.selected().day()) {
        const QDate sel = state_.selected();
        state_.select(QDate(sel.year(), sel.month(), day));
        update();
    }
}

void TfrmCalPop::mouseReleaseEvent(QMouseEvent *e)
{
    // Release chooses the day last selected, even off the grid; a press that did not start on a
    // day chooses nothing.
    if (tracking_ && e->button() == Qt::LeftButton) {
        tracking_ = false;
        choose(state_.selected());
    }
}

} // namespace qb::editors
