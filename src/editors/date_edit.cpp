/*
 * Wraps a DateMask in a line edit. Every key, click and menu command goes to mask_, and sync then
 * copies the mask's text, cursor and undo state back into the widget. Entering and leaving the
 * field call the mask's enter and leave, but only for focus changes the user makes, and not while
 * the calendar is open. An invalid date on leaving schedules reportInvalid for after the focus
 * change; it shows the message and takes the focus back, and refocusing_ keeps that return from
 * counting as a new entry.
 */
#include "date_edit.h"

#include "cal_pop.h"
#include "editor_button.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

namespace qb::editors {

namespace {
// Focus changes that the user makes inside the window: only these enter and
// leave the field. Switching windows and our own pop-ups do not.
bool isUserFocusChange(Qt::FocusReason r)
{
    return r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason
        || r == Qt::ShortcutFocusReason || r == Qt::OtherFocusReason;
}
} // namespace

TDateEdit::TDateEdit(const TLocaleFormats &locale, QWidget *parent)
    : QLineEdit(parent), mask_(normaliseDateFormat(locale.ShortDateFormat))
{
    setMaxLength(10);
    resize(120, 22);
    setAcceptDrops(false);
    // Input methods are off, so text can arrive only as key events, which keyPressEvent hands to
    // the mask.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    button_ = makeEditorButton(this, EditorGlyph::Calendar, QStringLiteral("Click here to display a Calendar"));
    connect(button_, &QToolButton::clicked, this, &TDateEdit::openCalendar);
    buildMenu();
    sync();
}

void TDateEdit::buildMenu()
{
    menu_ = new QMenu(this);
    undoAction_ = menu_->addAction(QStringLiteral("&Undo"), this, [this] { mask_.undo(); sync(); });
    menu_->addAction(QStringLiteral("&Today"), this, [this] { mask_.setTodayDate(); sync(); });
    menu_->addAction(QStringLiteral("&Clear"), this, [this] { mask_.clear(); sync(); });
    fontSeparator_ = menu_->addSeparator();
    fontAction_ = menu_->addAction(QStringLiteral("&Font..."), this, [this] { emit fontWanted(); });
    colorAction_ = menu_->addAction(QStringLiteral("C&olor..."), this, [this] { emit colorWanted(); });
    QMenu *formats = menu_->addMenu(QStringLiteral("&Date Format"));
    auto *group = new QActionGroup(formats);
    const char *const names[4] = {"MMDDYYYY", "DDMMYYYY", "YYYYMMDD", "YYYY"};
    for (int i = 0; i < 4; ++i) {
        // Each item passes its index, which chooseFormat maps to a format and keeps as the tag.
        QAction *a = formats->addAction(QString::fromLatin1(names[i]), this, [this, i] { chooseFormat(i); });
        a->setCheckable(true);
        group->addAction(a);
        formatActions_.append(a);
    }
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("&Help"), this, [this] {
        if (helpTopic_ != 0)
            emit helpRequested(helpTopic_);
    });
    // The undo state and the checked format are refreshed each time the menu opens, since the
    // format can also change through SetDateFormat.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        undoAction_->setEnabled(mask_.canUndo());
        formatActions_.at(dateFormatItem(mask_.format()))->setChecked(true);
    });
}

void TDateEdit::hideFontColorItems()
{
    fontAction_->setVisible(false);
    colorAction_->setVisible(false);
}

void TDateEdit::sync()
{
    // The base setText is used because this class's own setText would run the text through the
    // mask again.
    QLineEdit::setText(mask_.text());
    setCursorPosition(mask_.cursor());
    undoAction_->setEnabled(mask_.canUndo());
}

void TDateEdit::chooseFormat(int item)
{
    SetDateFormat(dateFormatOfItem(item));
    formatTag_ = item;
    emit formatChosen(item);
}

void TDateEdit::SetDateFormat(const QString &format)
{
    mask_.setDateFormat(format);
    sync();
}

bool TDateEdit::setText(const QString &text)
{
    const bool ok = mask_.setText(text);
    sync();
    return ok;
}

void TDateEdit::setDate(const QDate &date)
{
    mask_.setDate(date);
    sync();
}

void TDateEdit::setDateValue(qint64 julianDay)
{
    mask_.setDateValue(julianDay);
    sync();
}

bool TDateEdit::validate()
{
    const bool ok = mask_.leave();
    sync();
    return ok;
}

void TDateEdit::resetUndo()
{
    mask_.resetUndo();
    undoAction_->setEnabled(mask_.canUndo());
}

void TDateEdit::reportInvalid()
{
    reportPending_ = false;
    showInvalidDate();
    refocusing_ = true;
    setFocus(Qt::OtherFocusReason);
    refocusing_ = false;
}

void TDateEdit::setColors(const QColor &text, const QColor &background)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Base, background);
    setPalette(pal);
}

void TDateEdit::openCalendar()
{
    if (!isEnabled() || isReadOnly())
        return;
    // Zeros are filled before the date is read as the calendar's starting point.
    mask_.fillZeros();
    sync();
    // inCalendar_ stops the focus handlers from entering or leaving the mask while the pop-up has
    // the focus.
    inCalendar_ = true;
    const QDate start = mask_.isEmpty() ? mask_.today() : mask_.date();
    const auto chosen = TfrmCalPop::pick(this, start, mask_.today());
    inCalendar_ = false;
    if (chosen)
        mask_.setDate(*chosen);
    setFocus(Qt::PopupFocusReason);
    mask_.home();
    sync();
}

void TDateEdit::keyPressEvent(QKeyEvent *e)
{
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Backspace: mask_.backspace(); sync(); return;
    case Qt::Key_Home: mask_.home(); sync(); return;
    case Qt::Key_End: mask_.end(); sync(); return;
    case Qt::Key_Left: mask_.left(); sync(); return;
    case Qt::Key_Right: mask_.right(); sync(); return;
    // Ignored so these keys reach the parent, which moves the focus or closes a dialog with them.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: e->ignore(); return;
    default: break;
    }
    if (e->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    const QString t = e->text();
    // A printable key without Ctrl or Alt is offered to the mask; when the mask refuses it, the
    // field beeps and nothing shown changes.
    if (!t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (mask_.typeChar(t.at(0)))
            sync();
        else
            QApplication::beep();
        return;
    }
    // Shortcuts and function keys go on to the window; nothing else edits the mask.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier) || (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F35))
        e->ignore();
}

void TDateEdit::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        // The click position becomes a text position, which the mask turns into its own cursor.
        mask_.click(cursorPositionAt(e->position().toPoint()));
        sync();
    }
}

// Moves and releases do nothing, so a drag selects no text.
void TDateEdit::mouseMoveEvent(QMouseEvent *) {}

void TDateEdit::mouseReleaseEvent(QMouseEvent *) {}

void TDateEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A double click acts as a single press instead of selecting a word.
    mousePressEvent(e);
}

void TDateEdit::contextMenuEvent(QContextMenuEvent *e)
{
    // The focus is taken first, so the mask has been entered before a menu command acts on it.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    menu_->exec(e->globalPos());
}

void TDateEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // The focus that returns after "Invalid Date!" does not call enter again; the flag is cleared
    // here instead.
    if (refocusing_) {
        refocusing_ = false;
    } else if (isUserFocusChange(e->reason()) && !inCalendar_) {
        mask_.enter();
    }
    sync();
}

void TDateEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (inCalendar_ || refocusing_ || !isUserFocusChange(e->reason()))
        return;
    if (mask_.leave()) {
        sync();
        return;
    }
    sync();
    // When leave refuses the date, the report waits until the focus change is over, so the message
    // box and setFocus do not run inside it.
    refocusing_ = true;
    reportPending_ = true;
    // The message and the focus come back once the focus change has finished.
    QTimer::singleShot(0, this, [this] {
        // Calling reportInvalid before the timer fires clears reportPending_, so the message shows
        // only once.
        if (reportPending_)
            reportInvalid();
    });
}

void TDateEdit::showInvalidDate()
{
    if (InvalidDateMessage)
        InvalidDateMessage();
    else
        QMessageBox::critical(window(), QStringLiteral("Error"), QStringLiteral("Invalid Date!"));
}

void TDateEdit::resizeEvent(QResizeEvent *e)
{
    QLineEdit::resizeEvent(e);
    placeEditorButton(this, button_);
}

} // namespace qb::editors
