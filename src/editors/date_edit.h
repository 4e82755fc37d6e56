#pragma once
// TDateEdit: a one-line date field with a fixed mask ("__/__/____") in which
// only digits are typed, a button that opens the calendar, and a pop-up menu
// with undo, today, clear, font, colour, the date format and help. The rules
// live in DateMask; this class forwards keys, mouse and menu commands to it.
#include "date_mask.h"
#include "editor_locale.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <functional>

namespace qb::editors {

class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    // The format comes from the locale's short date format.
    explicit TDateEdit(const TLocaleFormats &locale = TLocaleFormats(), QWidget *parent = nullptr);

    QString dateFormat() const { return mask_.format(); }
    // Changes the format keeping the date shown; nothing when it is the current one.
    void SetDateFormat(const QString &format);

    // Sets the text through the mask (hides QLineEdit::setText): an empty text
    // gives the empty mask; a text that is not a valid date is refused (false).
    bool setText(const QString &text);

    // The date: null for an empty field, today for a text that is not a valid date.
    QDate date() const { return mask_.date(); }
    void setDate(const QDate &date);
    // The date as a Julian day number, 0 for no date.
    qint64 dateValue() const { return mask_.dateValue(); }
    void setDateValue(qint64 julianDay);
    // True when the field shows the empty mask.
    bool isEmpty() const { return mask_.isEmpty(); }
    // True when the field is empty or holds a valid date.
    bool isValid() const { return mask_.isEmpty() || mask_.validDate().has_value(); }
    // Validates as on leaving the field: fills leading zeros and shows the date
    // in the field's format; false (and nothing changed) for an invalid date.
    bool validate();
    // The text shown now becomes the undo text, as entering the field does
    // (the host loaded another record into it).
    void resetUndo();
    // Says "Invalid Date!" and puts the focus back, as leaving the field with
    // an invalid date does; a report still pending from leaving is dropped,
    // so the user hears it once.
    void reportInvalid();
    // Shows "Invalid Date!"; an error box when not set. Hosts with messages
    // of their own set it.
    std::function<void()> InvalidDateMessage;

    int helpTopic() const { return helpTopic_; }
    void setHelpTopic(int topic) { helpTopic_ = topic; }
    // The tag of the last "Date Format" item chosen (0..3), -1 before any.
    int formatTag() const { return formatTag_; }

    // For hosts that offer no font or colour dialogs.
    void hideFontColorItems();

    void setToday(TodayFn today) { mask_.setToday(std::move(today)); }
    void setColors(const QColor &text, const QColor &background);

    // Opens the calendar below the field.
    void openCalendar();

    QMenu *popupMenu() const { return menu_; }
    QToolButton *button() const { return button_; }
    const DateMask &mask() const { return mask_; }

    QSize sizeHint() const override { return QSize(120, 22); }

signals:
    void formatChosen(int tag);
    void fontWanted();
    void colorWanted();
    void helpRequested(int topic);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    // Shows "Invalid Date!"; tests replace it.
    virtual void showInvalidDate();

private:
    void buildMenu();
    void sync();
    void chooseFormat(int item);

    DateMask mask_;
    QMenu *menu_ = nullptr;
    QAction *undoAction_ = nullptr;
    QAction *fontAction_ = nullptr;
    QAction *colorAction_ = nullptr;
    QAction *fontSeparator_ = nullptr;
    QList<QAction *> formatActions_;
    QToolButton *button_ = nullptr;
    int helpTopic_ = 0;
    int formatTag_ = -1;
    bool refocusing_ = false;   // focus comes back after "Invalid Date!"
    bool reportPending_ = false; // "Invalid Date!" is due once the focus change ends
    bool inCalendar_ = false;
};

} // namespace qb::editors
