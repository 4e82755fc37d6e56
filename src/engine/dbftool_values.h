// Field values as dbftool's CSV carries them: numbers with a decimal point,
// dates YYYY-MM-DD (empty for blank), logicals T/F, memos as text, binary
// fields as base64, character fields as text (UTF-8 throughout).
#pragma once

#include "table.h"

#include <string>
#include <string_view>

namespace qb::dbftool {

// The CSV text of field `field` of the cursor's current record.
std::string fieldToCsv(const engine::Cursor &cursor, int field);
// Stores CSV text into field `field` (cursor in edit or insert state).
// Throws EngineError(InvalidArgument) naming the field for text that is not a
// value of the field's type; the engine's own errors pass through.
void fieldFromCsv(engine::Cursor &cursor, int field, std::string_view text);

// A key as the selected tag compares it, from text typed by a person: a
// number for a numeric tag, YYYY-MM-DD (or YYYYMMDD) for a date tag, else the
// text itself. Throws EngineError(InvalidArgument) when it does not parse.
std::string keyFromText(const engine::Cursor &cursor, const std::string &tagExpression, std::string_view text);

} // namespace qb::dbftool
