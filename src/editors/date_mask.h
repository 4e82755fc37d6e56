#pragma once
// The logic of a date edit: a fixed mask such as "__/__/____" in which only
// digits are typed, the cursor rules around the separators, reading and
// writing dates in the edit's format, validation on leaving, undo, today and
// clear. No widgets here; TDateEdit forwards its keys and menu commands.
#include "editor_locale.h"

#include <QDate>
#include <QString>
#include <optional>

namespace qb::editors {

inline constexpr QChar kDateSeparator = QLatin1Char('/');
inline constexpr QChar kEmptyDigit = QLatin1Char('_');

// Turns a short date format into one of the seven date edit formats
// ("mm/dd/yyyy", "dd/mm/yyyy", "yyyy/mm/dd", "yyyy", "mm/dd/yy", "dd/mm/yy",
// "yy/mm/dd"); anything else becomes "mm/dd/yyyy". "M/d/yyyy" gives "mm/dd/yyyy".
QString normaliseDateFormat(const QString &format);

// The empty mask of a (normalised) format: "__/__/____", "____/__/__", "__/__/__", "____".
QString emptyDateMask(const QString &format);

// True when the text holds only "_" and "/" (or nothing).
bool isEmptyDateText(const QString &text);

// Fills the positions of each part that come before its first digit with "0":
// "_5/_3/2024" gives "05/03/2024"; a part without digits is left as it is.
QString fillLeadingZeros(const QString &text);

// Reads a text in a (normalised) format; nothing when it is not a valid date.
// Years below 100 fall in the hundred years that start 50 years before today's year.
std::optional<QDate> readDate(const QString &text, const QString &format, const QDate &today);

// Writes a date in a (normalised) format; "yyyy" writes the year alone.
QString writeDate(const QDate &date, const QString &format);

// Index of the "Date Format" menu item that matches a format: 0 for month first,
// 1 for day first, 2 for year first, 3 for the year alone.
int dateFormatItem(const QString &format);

// The format set by the "Date Format" menu item 0..3.
QString dateFormatOfItem(int item);

class DateMask {
public:
    explicit DateMask(const QString &format = QStringLiteral("mm/dd/yyyy"),
                      TodayFn today = systemToday());

    const QString &format() const { return format_; }
    const QString &text() const { return text_; }
    const QString &undoText() const { return undo_; }
    int cursor() const { return cursor_; }
    int length() const { return int(text_.size()); }
    bool isEmpty() const { return isEmptyDateText(text_); }
    bool canUndo() const { return text_ != undo_; }
    QDate today() const { return today_(); }
    void setToday(TodayFn today) { today_ = std::move(today); }

    // Changes the format, keeping the date shown (nothing when the format is
    // the current one). A text that holds no whole date becomes the empty mask.
    void setDateFormat(const QString &format);

    // Sets the text from outside: an empty text gives the empty mask; a text that
    // does not hold a valid date is refused (false) and the old text kept.
    bool setText(const QString &text);

    // The date shown: a null date for an empty text, today for a text that holds
    // no valid date.
    QDate date() const;
    // The date of the text when it holds a valid one.
    std::optional<QDate> validDate() const;
    // A null or out-of-range date gives the empty mask.
    void setDate(const QDate &date);

    // Julian day number of date(), 0 for no date.
    qint64 dateValue() const;
    void setDateValue(qint64 julianDay);

    // Typing. typeChar refuses (false) everything but digits.
    bool typeChar(QChar c);
    void backspace();
    void home() { cursor_ = 0; }
    void end() { cursor_ = length(); }
    void left();
    void right();
    void click(int position);

    // Focus in: cursor to the start, the undo text becomes the text.
    void enter();
    // The undo text becomes the text (a value loaded from outside).
    void resetUndo() { undo_ = text_; }
    // Focus out: an empty text is valid; otherwise the leading "_" of each part
    // become "0" and the text must hold a valid date, which is then shown in the
    // edit's format. False when it does not (the text is left as typed).
    bool leave();

    // Fills the leading "_" of each part with "0", as the calendar does before opening.
    void fillZeros() { text_ = fillLeadingZeros(text_); }

    // Menu commands.
    void undo();
    void setTodayDate() { setDate(today()); }
    void clear();

private:
    bool isSeparatorAt(int i) const { return i >= 0 && i < length() && text_.at(i) == kDateSeparator; }

    QString format_;
    QString text_;
    QString undo_;
    int cursor_ = 0;
    TodayFn today_;
};

} // namespace qb::editors
