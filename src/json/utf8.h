// UTF-8 checks shared by the JSON reader, the data pack and the text helpers.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace korva {

// Length of the well-formed UTF-8 sequence that starts at s[i], or 0 when the bytes
// there do not begin one (overlong forms, surrogates and values past U+10FFFF are
// not well formed).
std::size_t utf8_sequence_length(std::string_view s, std::size_t i);

bool is_valid_utf8(std::string_view s);

// The text with every ill-formed part replaced by U+FFFD, one replacement per
// maximal ill-formed subpart (the usual "lossy" decoding).
std::string utf8_lossy(std::string_view s);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t cp);

}  // namespace korva
