#include "locale_formats.h"

#include <cmath>

namespace qb::store {

TLocaleFormats TLocaleFormats::FromLocale(const QLocale &locale)
{
    TLocaleFormats formats;
    formats.ThousandSeparator = locale.groupSeparator();
    formats.DecimalSeparator = locale.decimalPoint();
    // The locale's short format uses M for months; the program's notation uses
    // m. The date separator is the first character that is not a letter.
    const QString qtFormat = locale.dateFormat(QLocale::ShortFormat);
    QString format;
    QString separator;
    for (QChar c : qtFormat) {
        if (c == QLatin1Char('M'))
            format += QLatin1Char('m');
        else if (c == QLatin1Char('d') || c == QLatin1Char('y'))
            format += c;
        else if (!c.isLetter() && c != QLatin1Char('\'')) {
            if (separator.isEmpty() && !c.isSpace())
                separator = c;
            format += c;
        }
    }
    if (!separator.isEmpty())
        formats.DateSeparator = separator;
    if (!format.isEmpty())
        formats.ShortDateFormat = format;
    return formats;
}

QString DateFormatForCode(int code, const TLocaleFormats &formats)
{
    const QString &sep = formats.DateSeparator;
    switch (code) {
    case 1:
        return QStringLiteral("dd") + sep + QStringLiteral("mm") + sep + QStringLiteral("yyyy");
    case 2:
        return QStringLiteral("yyyy") + sep + QStringLiteral("mm") + sep + QStringLiteral("dd");
    case 3:
        return QStringLiteral("yyyy");
    default:
        return QStringLiteral("mm") + sep + QStringLiteral("dd") + sep + QStringLiteral("yyyy");
    }
}

QString DateFormatForCode(const QString &code, const TLocaleFormats &formats)
{
    bool ok = false;
    const int value = code.trimmed().toInt(&ok);
    return DateFormatForCode(ok ? value : 0, formats);
}

QString ApplyDateFormat(TLocaleFormats &formats, int code)
{
    formats.ShortDateFormat = DateFormatForCode(code, formats);
    return formats.ShortDateFormat;
}

bool IsBlankText(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

namespace {

// The text in the C locale's notation, or no value when it holds characters
// that neither notation allows.
QString Normalized(const QString &text, const TLocaleFormats &formats, bool allowDecimal)
{
    QString t = text;
    if (!formats.ThousandSeparator.isEmpty())
        t.remove(formats.ThousandSeparator);
    t = t.trimmed();
    if (allowDecimal && !formats.DecimalSeparator.isEmpty() && formats.DecimalSeparator != QLatin1String(".")) {
        if (t.contains(QLatin1Char('.')))
            return QString(); // a "." that is not the decimal separator does not convert
        t.replace(formats.DecimalSeparator, QStringLiteral("."));
    }
    return t;
}

} // namespace

std::optional<double> TextToFloat(const QString &text, const TLocaleFormats &formats)
{
    const QString t = Normalized(text, formats, true);
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> TextToInteger(const QString &text, const TLocaleFormats &formats)
{
    const QString t = Normalized(text, formats, false);
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int value = t.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace qb::store
