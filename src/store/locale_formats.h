// The platform's number and date notation as values handed to the logic, and
// the shared text rules that depend on them. The program fills a TLocaleFormats
// from the system locale once; tests fix one.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace qb::store {

struct TLocaleFormats {
    QString ThousandSeparator = QStringLiteral(",");
    QString DecimalSeparator = QStringLiteral(".");
    QString DateSeparator = QStringLiteral("/");
    // Short date format in the "mm/dd/yyyy" notation: m month, d day, y year.
    QString ShortDateFormat = QStringLiteral("mm/dd/yyyy");

    static TLocaleFormats FromLocale(const QLocale &locale);

    // The separators as one character, as the field editors type and show
    // them: ',' and '.' when the locale's separator is not one character.
    QChar ThousandChar() const { return ThousandSeparator.size() == 1 ? ThousandSeparator[0] : QLatin1Char(','); }
    QChar DecimalChar() const { return DecimalSeparator.size() == 1 ? DecimalSeparator[0] : QLatin1Char('.'); }
};

// Display format of a date.dat code: 0 month-day-year, 1 day-month-year,
// 2 year-month-day joined by the date separator ("mm/dd/yyyy" for code 0 and
// "/"), 3 "yyyy". Other codes count as 0.
QString DateFormatForCode(int code, const TLocaleFormats &formats);
// The same for a code held as text (a line of date.dat).
QString DateFormatForCode(const QString &code, const TLocaleFormats &formats);

// Sets formats.ShortDateFormat to the display format of `code` and returns it;
// used before a date field is shown or printed.
QString ApplyDateFormat(TLocaleFormats &formats, int code);

// True when the text is empty or holds only characters of code 32 or below.
bool IsBlankText(const QString &text);

// Number reading: every thousands separator is removed and the rest converted
// with the locale's decimal separator (surrounding blanks allowed). No value
// when the text does not convert.
std::optional<double> TextToFloat(const QString &text, const TLocaleFormats &formats);
std::optional<int> TextToInteger(const QString &text, const TLocaleFormats &formats);

} // namespace qb::store
