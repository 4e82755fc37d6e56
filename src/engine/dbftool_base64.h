// Base64 (the standard alphabet, with padding) for binary fields in CSV.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb::dbftool {

std::string base64Encode(std::string_view bytes);
// Decodes `text`; blanks and line breaks are skipped. Returns nullopt for any
// other character outside the alphabet, misplaced padding or a dangling tail.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace qb::dbftool
