/*
 * Turns set text such as ['0'..'9',','] into a list of inclusive UTF-16 code unit ranges and tests
 * characters against that list. Parse trims the text, walks between the brackets skipping blanks,
 * and reads each element through ReadChar, which handles bare and quoted characters. Allows and
 * Filter only scan the ranges, and an empty list allows every character.
 */
#include "filter_chars.h"

namespace qb::store {

namespace {

// Reads one character at `pos`, quoted or not; advances past it.
std::optional<QChar> ReadChar(const QString &text, qsizetype &pos, qsizetype end)
{
    if (pos >= end)
        return std::nullopt;
    if (text.at(pos) != QLatin1Char('\''))
        return text.at(pos++);
    // Quoted: 'x', or '''' for the quote itself.
    if (pos + 4 <= end && text.mid(pos, 4) == QLatin1String("''''")) {
        pos += 4;
        return QLatin1Char('\'');
    }
    // The closing quote must lie before the final ']' (at end), so 'x' needs all three characters
    // there; any other text after a quote, such as a lone ', fails the whole parse.
    if (pos + 2 < end && text.at(pos + 2) == QLatin1Char('\'')) {
        const QChar c = text.at(pos + 1);
        pos += 3;
        return c;
    }
    return std::nullopt;
}

} // namespace

std::optional<TFilterCharSet> TFilterCharSet::Parse(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return std::nullopt;
    TFilterCharSet set;
    const qsizetype end = t.size() - 1;
    qsizetype pos = 1;
    auto skipBlanks = [&] {
        while (pos < end && t.at(pos) == QLatin1Char(' '))
            ++pos;
    };
    skipBlanks();
    // Only blanks between the brackets, as in "[ ]", give the empty set.
    if (pos == end)
        return set;
    while (true) {
        skipBlanks();
        const auto first = ReadChar(t, pos, end);
        if (!first)
            return std::nullopt;
        QChar last = *first;
        skipBlanks();
        // An unquoted space can never be a member because blanks are skipped, so it must be
        // written ' '.
        if (t.mid(pos, 2) == QLatin1String("..") && pos + 2 <= end) {
            pos += 2;
            skipBlanks();
            const auto second = ReadChar(t, pos, end);
            // A reversed range such as '9'..'0' makes the whole text invalid, not empty.
            if (!second || *second < *first)
                return std::nullopt;
            last = *second;
            skipBlanks();
        }
        // A single character is stored as a range of one: ['0'..'9',','] becomes {'0','9'} and
        // {',',','}.
        set.ranges_.append({first->unicode(), last.unicode()});
        if (pos == end)
            return set;
        // Two elements separated only by blanks, as in ['a' 'b'], are rejected here.
        if (t.at(pos) != QLatin1Char(','))
            return std::nullopt;
        ++pos;
    }
}

bool TFilterCharSet::Allows(QChar c) const
{
    if (ranges_.isEmpty())
        return true;
    for (const Range &r : ranges_) {
        if (c.unicode() >= r.first && c.unicode() <= r.last)
            return true;
    }
    return false;
}

QString TFilterCharSet::Filter(const QString &text) const
{
    QString result;
    for (QChar c : text) {
        if (Allows(c))
            result += c;
    }
    return result;
}

} // namespace qb::store
