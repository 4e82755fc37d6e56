// The character sets of the filter edit's ValidChars property, written like
// ['0'..'9',',']: "[" and "]" around elements separated by ","; an element
// is one character or a range of two characters joined by ".."; a character
// may be quoted with single quotes ('''' is the quote itself). "[]" allows
// every character.
#pragma once

#include <QChar>
#include <QString>
#include <QVector>

#include <optional>

namespace qb::store {

class TFilterCharSet {
public:
    // The set that allows everything ("[]").
    TFilterCharSet() = default;

    // No value when the text is not a set.
    static std::optional<TFilterCharSet> Parse(const QString &text);

    // True for the empty set, which allows every character.
    bool AllowsAll() const { return ranges_.isEmpty(); }
    bool Allows(QChar c) const;
    // The text without the characters the set does not allow.
    QString Filter(const QString &text) const;

private:
    struct Range {
        char16_t first;
        char16_t last;
    };
    QVector<Range> ranges_;
};

} // namespace qb::store
