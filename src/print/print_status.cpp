/*
 * Expands a status format in one left-to-right pass, copying each character that is not a known
 * escape. Carriage returns become line breaks once the pass is done.
 */
#include "print_status.h"

namespace qb::print {

QString ExpandStatusText(const QString &format, int page, const QString &line0, const QString &line1)
{
    QString out;
    out.reserve(format.size() + line0.size() + line1.size() + 8);
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A '%' as the last character has no next one and is copied as-is, so "50%" stays "50%";
        // "%x" also stays "%x".
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar next = format[i + 1];
            if (next == QLatin1Char('p') || next == QLatin1Char('P')) {
                out += QString::number(page);
                ++i;
                continue;
            }
            if (next == QLatin1Char('0') || next == QLatin1Char('1')) {
                // Substituted text is not scanned again, so a line0 of "%p" stays literal.
                out += next == QLatin1Char('0') ? line0 : line1;
                ++i;
                continue;
            }
            if (next == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        out += c;
    }
    // This runs after substitution, so a "\r" inside line0 or line1 also becomes a line break.
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

} // namespace qb::print
