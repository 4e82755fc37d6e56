/*
 * Turns currency text into values and back. Typed and pasted characters are narrowed to digits,
 * signs, brackets and separators. readCurrencyText collects digits and decimal separators and
 * takes the sign from "-" or "(". formatCurrency splits a format into sections, parses each one
 * with parsePicture into the counts applyPicture needs, and picks the section from the value
 * rounded as the first section shows it.
 */
#include "currency_text.h"

#include <QStringList>
#include <cmath>

namespace qb::editors {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isPlaceholder(QChar c)
{
    // Digit placeholders plus the two separators, which count as part of the picture when they
    // stand next to the digits.
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

struct Picture {
    QString prefix, suffix;
    bool hasDigits = false;
    bool thousands = false;
    int intMin = 0;
    int decMin = 0;
    int decMax = 0;
};

Picture parsePicture(const QString &section)
{
    Picture p;
    int first = -1, last = -1;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        p.prefix = section;
        return p;
    }
    // Separators right next to the digit placeholders belong to the picture.
    while (first > 0 && isPlaceholder(section.at(first - 1)))
        --first;
    while (last + 1 < section.size() && isPlaceholder(section.at(last + 1)))
        ++last;
    // Example: ",0.00" gives thousands on, intMin 1, and decMin and decMax 2; "#.0#" gives intMin
    // 0, decMin 1 and decMax 2.
    p.hasDigits = true;
    p.prefix = section.left(first);
    p.suffix = section.mid(last + 1);
    bool afterPoint = false;
    for (int i = first; i <= last; ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('.'))
            afterPoint = true;
        else if (c == QLatin1Char(',') && !afterPoint)
            p.thousands = true;
        else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++p.decMax;
                if (c == QLatin1Char('0'))
                    p.decMin = p.decMax;
            } else if (c == QLatin1Char('0')) {
                ++p.intMin;
            }
        }
    }
    return p;
}

// Rounds half away from zero, as a picture shows it (printf would round half to even).
double roundTo(double magnitude, int decimals)
{
    if (magnitude >= 1e15)
        return magnitude;
    const double scale = std::pow(10.0, decimals);
    return std::round(magnitude * scale) / scale;
}

QString applyPicture(double magnitude, const Picture &p, const TLocaleFormats &locale)
{
    if (!p.hasDigits)
        return p.prefix;
    // Example with ",0.00" and 1234.5: the digits "1234.50" split into "1234" and "50", and both
    // decimals stay because decMin is 2.
    const QString digits = QString::number(roundTo(magnitude, p.decMax), 'f', p.decMax);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString intPart = point < 0 ? digits : digits.left(point);
    QString frac = point < 0 ? QString() : digits.mid(point + 1);
    while (frac.size() > p.decMin && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // A lone 0 integer part is dropped when no "0" stands before the point, so "#.##" shows 0.5 as
    // the decimal separator followed by 5.
    if (intPart == QLatin1String("0") && p.intMin == 0)
        intPart.clear();
    while (intPart.size() < p.intMin)
        intPart.prepend(QLatin1Char('0'));
    if (p.thousands) {
        // Separators go in from the right every three digits: "1234567" becomes "1234,567" and
        // then "1,234,567", using the locale's thousands character.
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, locale.ThousandChar());
    }
    QString out = p.prefix + intPart;
    if (!frac.isEmpty())
        out += locale.DecimalChar() + frac;
    return out + p.suffix;
}

} // namespace

bool isNegativeCurrencyText(const QString &text)
{
    return text.contains(QLatin1Char('-')) || text.contains(QLatin1Char('('));
}

std::optional<QChar> typedCurrencyChar(QChar c, const TLocaleFormats &locale)
{
    if (isAsciiDigit(c) || c == QLatin1Char('-'))
        return c;
    if (c == QLatin1Char('.') || c == locale.DecimalChar())
        return locale.DecimalChar();
    return std::nullopt;
}

QString filterCurrencyText(const QString &text, const TLocaleFormats &locale)
{
    QString out;
    for (QChar c : text) {
        if (isAsciiDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('(')
            || c == QLatin1Char(')') || c == locale.DecimalChar() || c == locale.ThousandChar())
            out += c;
    }
    return out;
}

std::optional<double> readCurrencyText(const QString &text, const TLocaleFormats &locale)
{
    QString collected;
    for (QChar c : text) {
        // Thousands separators, brackets and "-" are skipped, so "(1,234.50)" with "." as the
        // decimal separator collects "1234.50" and reads as -1234.5.
        if (isAsciiDigit(c))
            collected += c;
        else if (c == locale.DecimalChar())
            collected += QLatin1Char('.');
    }
    if (collected.isEmpty())
        return 0.0;
    bool ok = false;
    double v = collected.toDouble(&ok);   // C locale: "." is the decimal point
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    if (isNegativeCurrencyText(text))
        v = -v;
    return v;
}

QString formatCurrency(double value, const QString &format, const TLocaleFormats &locale)
{
    if (!std::isfinite(value))
        value = 0;
    const QStringList sections = format.split(QLatin1Char(';'));
    const Picture first = parsePicture(sections.at(0));
    // Zero and the sign are judged on the value as the first section shows it.
    const double shown = roundTo(std::fabs(value), first.decMax);
    // Judging on the rounded value makes -0.004 with ",0.00" count as zero, so it shows "0.00"
    // without a minus.
    const bool negative = value < 0 && shown != 0;
    // An empty zero or negative section falls back to the first section.
    if (shown == 0 && sections.size() >= 3 && !sections.at(2).isEmpty())
        return applyPicture(0, parsePicture(sections.at(2)), locale);
    if (negative && sections.size() >= 2 && !sections.at(1).isEmpty())
        return applyPicture(std::fabs(value), parsePicture(sections.at(1)), locale);
    const QString text = applyPicture(std::fabs(value), first, locale);
    // Without a negative section, the minus goes before the whole text, prefix included.
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace qb::editors
