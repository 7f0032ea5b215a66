// Unicode case mapping and trimming for the whole program (full mappings from ICU,
// root locale): lower case for names and look-ups, upper case for description keys,
// and trimming by the Unicode White_Space property.
#pragma once
#include <string>
#include <string_view>

namespace korva {

std::string to_lower(std::string_view utf8);
std::string to_upper(std::string_view utf8);
// The text without leading and trailing white space (Unicode White_Space).
std::string_view trim(std::string_view utf8);
// True for a code point with the Unicode White_Space property.
bool is_white_space(char32_t cp);
// Only the trailing white space removed.
std::string_view trim_end(std::string_view utf8);

}  // namespace korva
