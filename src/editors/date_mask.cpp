/*
 * Implements the date edit's text model without widgets: free functions normalise a format, build
 * its empty "_" mask, pad partly typed parts with zeros and convert between text and QDate, and
 * DateMask keeps a text, an undo text, a cursor and a format on top of them. Each path that turns
 * typed text into a date runs fillLeadingZeros, then readDate, then writeDate, so an accepted text
 * is stored as the empty mask or as a date written in format_. setDateFormat rewrites both texts
 * with the old format before storing the new one, and the cursor is clamped to the text after
 * every change of text.
 */
#include "date_mask.h"

#include <QStringList>

namespace qb::editors {

namespace {

// The seven formats normaliseDateFormat can return; any other result becomes "mm/dd/yyyy".
const QStringList &knownFormats()
{
    static const QStringList formats = {
        QStringLiteral("mm/dd/yyyy"), QStringLiteral("dd/mm/yyyy"), QStringLiteral("yyyy/mm/dd"),
        QStringLiteral("yyyy"),       QStringLiteral("mm/dd/yy"),   QStringLiteral("dd/mm/yy"),
        QStringLiteral("yy/mm/dd")};
    return formats;
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A part of a date text: ASCII digits only, 1 to 4 of them.
std::optional<int> readPart(const QString &part)
{
    // No part of any format holds more than four digits, and an empty part (as in "12//2024") is a
    // missing field, so both read as invalid.
    if (part.isEmpty() || part.size() > 4)
        return std::nullopt;
    int n = 0;
    for (QChar c : part) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        // Accumulates the decimal value, e.g. "0412" gives 412.
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

// Pads to two digits with "0": 3 gives "03"; values above 99 keep all their digits.
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace

QString normaliseDateFormat(const QString &format)
{
    // Lowercasing letters and turning every other character into "/" makes "M-d-yyyy" compare like
    // "m/d/yyyy"; e.g. "M/d/yyyy" becomes "m/d/yyyy", then "mm/d/yyyy", then "mm/dd/yyyy".
    QString f = format.left(10);
    for (QChar &c : f)
        c = c.isLetter() ? c.toLower() : kDateSeparator;
    if (f.size() >= 2 && f.at(1) == kDateSeparator)
        f.prepend(f.at(0));
    // Doubles a one-letter middle part; the "y" check stops "yyyy/m/d" from getting a fifth "y".
    if (f.size() >= 5 && f.at(4) == kDateSeparator && f.at(3) != QLatin1Char('y'))
        f.insert(3, f.at(3));
    return knownFormats().contains(f) ? f : QStringLiteral("mm/dd/yyyy");
}

QString emptyDateMask(const QString &format)
{
    // Keeps each "/" in place and turns every other character into "_", so the mask has the
    // format's length.
    QString mask = format;
    for (QChar &c : mask)
        if (c != kDateSeparator)
            c = kEmptyDigit;
    return mask;
}

bool isEmptyDateText(const QString &text)
{
    for (QChar c : text)
        if (c != kEmptyDigit && c != kDateSeparator)
            return false;
    // An empty string also counts as empty.
    return true;
}

QString fillLeadingZeros(const QString &text)
{
    QString out = text;
    int start = 0;
    // Walks part by part: stop is the next "/" or the end, and the loop ends once start passes the
    // end. E.g. "_5/__/2024": the first part has a digit and becomes "05"; the second has none and
    // stays "__".
    while (start <= out.size()) {
        int stop = int(out.indexOf(kDateSeparator, start));
        if (stop < 0)
            stop = int(out.size());
        bool hasDigit = false;
        for (int i = start; i < stop; ++i)
            hasDigit = hasDigit || isAsciiDigit(out.at(i));
        // Only the "_" before a part's first other character become "0", so "5_" is left for
        // readPart to refuse.
        for (int i = start; hasDigit && i < stop && out.at(i) == kEmptyDigit; ++i)
            out[i] = QLatin1Char('0');
        start = stop + 1;
    }
    return out;
}

std::optional<QDate> readDate(const QString &text, const QString &format, const QDate &today)
{
    QString t = text;
    QString f = format;
    // The year alone reads as the first of January: "2024" becomes "01/01/2024" read as
    // dd/mm/yyyy.
    if (f == QLatin1String("yyyy")) {
        t = QStringLiteral("01/01/") + t;
        f = QStringLiteral("dd/mm/yyyy");
    }
    const QStringList parts = t.split(kDateSeparator);
    const QStringList fparts = f.split(kDateSeparator);
    // A text with too few or too many separators gives nothing.
    if (parts.size() != fparts.size() || fparts.size() != 3)
        return std::nullopt;
    int y = 0, m = 0, d = 0;
    for (int i = 0; i < 3; ++i) {
        const auto n = readPart(parts.at(i));
        if (!n)
            return std::nullopt;
        // A part's role comes from the first letter of its format part; anything other than "y" or
        // "m" is the day.
        switch (fparts.at(i).at(0).unicode()) {
        case 'y': y = *n; break;
        case 'm': m = *n; break;
        default: d = *n; break;
        }
    }
    // With today in 2024 the threshold is 1974: 30 gives 1930, below the threshold, so 2030; 80
    // gives 1980. Years land in 1974..2073.
    if (y <= 99) {
        // Two-digit years: the hundred years starting 50 years before today's.
        const int threshold = (today.isValid() ? today.year() : 2000) - 50;
        y += threshold / 100 * 100;
        if (y < threshold)
            y += 100;
    }
    const QDate date(y, m, d);
    // QDate refuses days and months out of range, such as 02/30; the year bounds keep the four
    // digits writeDate writes.
    if (!date.isValid() || y < 1 || y > 9999)
        return std::nullopt;
    return date;
}

QString writeDate(const QDate &date, const QString &format)
{
    QString out;
    // Writes each format part in order with "/" between; a part other than yyyy, yy or mm is the
    // day. E.g. 5 March 2024 in "dd/mm/yy" gives "05/03/24".
    const QStringList fparts = format.split(kDateSeparator);
    for (const QString &p : fparts) {
        if (!out.isEmpty())
            out += kDateSeparator;
        if (p == QLatin1String("yyyy"))
            out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        else if (p == QLatin1String("yy"))
            out += twoDigits(date.year() % 100);
        else if (p == QLatin1String("mm"))
            out += twoDigits(date.month());
        else
            out += twoDigits(date.day());
    }
    return out;
}

int dateFormatItem(const QString &format)
{
    // The two-digit and four-digit variants share a menu item, and dateFormatOfItem gives the
    // four-digit one back.
    if (format == QLatin1String("mm/dd/yyyy") || format == QLatin1String("mm/dd/yy"))
        return 0;
    if (format == QLatin1String("dd/mm/yyyy") || format == QLatin1String("dd/mm/yy"))
        return 1;
    if (format == QLatin1String("yyyy/mm/dd") || format == QLatin1String("yy/mm/dd"))
        return 2;
    // "yyyy" and any other string.
    return 3;
}

QString dateFormatOfItem(int item)
{
    switch (item) {
    case 0: return QStringLiteral("mm/dd/yyyy");
    case 1: return QStringLiteral("dd/mm/yyyy");
    case 2: return QStringLiteral("yyyy/mm/dd");
    default: return QStringLiteral("yyyy");
    }
}

// A null TodayFn falls back to the system clock; text and undo start as the empty mask of the
// normalised format.
DateMask::DateMask(const QString &format, TodayFn today)
    : format_(normaliseDateFormat(format)), today_(today ? std::move(today) : systemToday())
{
    text_ = emptyDateMask(format_);
    undo_ = text_;
}

void DateMask::setDateFormat(const QString &format)
{
    const QString nf = normaliseDateFormat(format);
    // Comparing the raw argument too skips the work when the current format is passed again.
    if (format == format_ || nf == format_)
        return;
    const QDate t = today();
    // Reads with the old format_; a text without a whole valid date becomes the empty mask of the
    // new format.
    auto convert = [&](const QString &text) {
        if (isEmptyDateText(text))
            return emptyDateMask(nf);
        const auto d = readDate(fillLeadingZeros(text), format_, t);
        return d ? writeDate(*d, nf) : emptyDateMask(nf);
    };
    const QString newText = convert(text_);
    const QString newUndo = convert(undo_);
    // Fields are assigned only after both texts are converted, since convert reads format_.
    format_ = nf;
    text_ = newText;
    undo_ = newUndo;
    // The new mask can be shorter, e.g. 4 characters for "yyyy" against 10.
    cursor_ = std::min(cursor_, length());
}

bool DateMask::setText(const QString &text)
{
    // Ten characters is the longest mask.
    const QString t = text.left(10);
    if (isEmptyDateText(t)) {
        text_ = emptyDateMask(format_);
    } else {
        const auto d = readDate(fillLeadingZeros(t), format_, today());
        // On refusal text, cursor and undo text stay as they were.
        if (!d)
            return false;
        // An accepted text is stored in canonical form: "5/3/2024" in "mm/dd/yyyy" becomes
        // "05/03/2024".
        text_ = writeDate(*d, format_);
    }
    cursor_ = std::min(cursor_, length());
    return true;
}

std::optional<QDate> DateMask::validDate() const
{
    if (isEmpty())
        return std::nullopt;
    return readDate(fillLeadingZeros(text_), format_, today());
}

QDate DateMask::date() const
{
    if (isEmpty())
        return {};
    const auto d = validDate();
    // A text holding no valid date reads as today.
    return d ? *d : today();
}

void DateMask::setDate(const QDate &date)
{
    // Same year bounds as readDate, so any date stored here reads back.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        text_ = emptyDateMask(format_);
    else
        text_ = writeDate(date, format_);
    cursor_ = std::min(cursor_, length());
}

qint64 DateMask::dateValue() const
{
    const QDate d = date();
    // A null date gives 0, and setDateValue takes 0 or less as no date, so the two round-trip.
    return d.isValid() ? d.toJulianDay() : 0;
}

void DateMask::setDateValue(qint64 julianDay)
{
    setDate(julianDay > 0 ? QDate::fromJulianDay(julianDay) : QDate());
}

bool DateMask::typeChar(QChar c)
{
    if (!isAsciiDigit(c))
        return false;
    // A cursor resting just before a separator writes into the next part,
    // never over the separator.
    if (isSeparatorAt(cursor_))
        ++cursor_;
    // At the end the digit is accepted (true) but nothing is written.
    if (cursor_ < length()) {
        text_[cursor_] = c;
        ++cursor_;
        // Typing "1" then "2" into "__/__/____" from 0 gives "12/__/____" with the cursor at 3, in
        // the next part.
        if (isSeparatorAt(cursor_))
            ++cursor_;
    }
    return true;
}

void DateMask::backspace()
{
    if (cursor_ == 0)
        return;
    // Right after a separator, backspace clears the previous part's last digit: cursor 3 goes to
    // 2, index 1 becomes "_", cursor ends at 1.
    if (isSeparatorAt(cursor_ - 1))
        --cursor_;
    if (cursor_ == 0)
        return;
    text_[cursor_ - 1] = kEmptyDigit;
    --cursor_;
}

void DateMask::left()
{
    if (cursor_ == 0)
        return;
    --cursor_;
    // Stepping left onto a separator steps once more: 3, then 2, then 1.
    if (isSeparatorAt(cursor_) && cursor_ > 0)
        --cursor_;
}

void DateMask::right()
{
    if (cursor_ >= length())
        return;
    ++cursor_;
    // Stepping right from 1 lands on the separator at 2 and moves on to 3.
    if (isSeparatorAt(cursor_))
        ++cursor_;
}

void DateMask::click(int position)
{
    // A click just after a separator lands before it, e.g. 3 becomes 2; typeChar then writes into
    // the next part.
    int p = std::clamp(position, 0, length());
    if (p > 0 && isSeparatorAt(p - 1))
        --p;
    cursor_ = p;
}

void DateMask::enter()
{
    cursor_ = 0;
    // The snapshot that canUndo compares with and undo restores.
    undo_ = text_;
}

bool DateMask::leave()
{
    if (isEmpty())
        return true;
    // Leading "_" become "0" and the text is rewritten in canonical form; on failure it stays as
    // typed.
    const auto d = readDate(fillLeadingZeros(text_), format_, today());
    if (!d)
        return false;
    text_ = writeDate(*d, format_);
    cursor_ = std::min(cursor_, length());
    return true;
}

void DateMask::undo()
{
    // Goes through setText, so an undo text with no valid date is refused; undo_ itself is
    // unchanged.
    setText(undo_);
}

void DateMask::clear()
{
    // Saving the text before clearing lets undo bring it back.
    undo_ = text_;
    text_ = emptyDateMask(format_);
    cursor_ = std::min(cursor_, length());
}

} // namespace qb::editors
