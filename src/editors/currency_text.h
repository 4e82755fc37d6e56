#pragma once
// The text rules of a currency edit: which typed characters reach the text,
// reading a value back from the text, the sign of a text, and formatting a
// value with a number picture such as ",0.00" in the locale's separators.
#include "editor_locale.h"

#include <QString>
#include <optional>

namespace qb::editors {

inline const QString kDefaultCurrencyFormat = QStringLiteral(",0.00");

// A text is negative when it holds "-" or "(".
bool isNegativeCurrencyText(const QString &text);

// The character a typed character puts into the text, or nothing when it is
// dropped. Digits and "-" pass; "." and the locale's decimal separator both give
// the decimal separator.
std::optional<QChar> typedCurrencyChar(QChar c, const TLocaleFormats &locale);

// Keeps of a pasted or dropped text only digits, "-", ".", brackets and the
// locale's separators (what a formatted value may hold).
QString filterCurrencyText(const QString &text, const TLocaleFormats &locale);

// Reads a value from the text: the digits and decimal separators are collected
// in order (an empty collection is 0) and read as a decimal number, negated when
// the text is negative. Nothing when the collection is not a number ("1.2.3").
std::optional<double> readCurrencyText(const QString &text, const TLocaleFormats &locale);

// Formats a value with a number picture: "0" a digit always shown, "#" a digit
// shown when significant, "." the decimal separator, "," anywhere in the
// integer part groups thousands; other characters before and after the digits
// are kept. Up to three sections split by ";": positive, negative (shown without
// its sign), zero.
QString formatCurrency(double value, const QString &format, const TLocaleFormats &locale);

} // namespace qb::editors
