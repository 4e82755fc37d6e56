#include "locale_formats.h"

#include <QStringList>

#include <cmath>

namespace qb::store {

TLocaleFormats TLocaleFormats::FromLocale(const QLocale &locale)
{
    TLocaleFormats formats;
    formats.ThousandSeparator = locale.groupSeparator();
    formats.DecimalSeparator = locale.decimalPoint();
    // The locale's short format reduced to its day, month and year numbers in
    // the locale's order, joined by the date separator: the first character
    // that is neither a letter, a space nor a quote, "/" when there is none.
    // Month names become two-digit months and weekdays, spaces and literal
    // text are left out, so that every date written in this format reads
    // back ("d MMM yyyy" gives "d/mm/yyyy", "yy. M. d." gives "yy.m.d").
    const QString qtFormat = locale.dateFormat(QLocale::ShortFormat);
    QStringList parts;
    QString separator;
    bool quoted = false;
    for (int i = 0; i < qtFormat.size();) {
        const QChar c = qtFormat.at(i);
        int run = 1;
        while (i + run < qtFormat.size() && qtFormat.at(i + run) == c)
            ++run;
        i += run;
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        QString part;
        if (c == QLatin1Char('d') && run <= 2)
            part = QString(run, QLatin1Char('d'));
        else if (c == QLatin1Char('M'))
            part = QString(qMin(run, 2), QLatin1Char('m'));
        else if (c == QLatin1Char('y'))
            part = QString(run, QLatin1Char('y'));
        if (!part.isEmpty()) {
            bool taken = false;
            for (const QString &p : parts)
                taken = taken || p.at(0) == part.at(0);
            if (!taken)
                parts.append(part);
        } else if (separator.isEmpty() && !c.isLetter() && !c.isSpace()) {
            separator = c;
        }
    }
    if (!separator.isEmpty())
        formats.DateSeparator = separator;
    if (parts.size() == 3)
        formats.ShortDateFormat = parts.join(formats.DateSeparator);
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
