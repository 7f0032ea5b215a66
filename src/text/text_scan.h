// Walking UTF-8 text by Unicode scalar values, for the widgets' layout and parsers.
// Ill-formed bytes read as U+FFFD, one byte at a time, so any byte string can be
// walked without failing.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "json/unicode_text.h"  // is_white_space

namespace korva {

char32_t next_scalar_multibyte(std::string_view s, std::size_t& i);

// The scalar value at s[i]; i moves past it. i must be below s.size().
inline char32_t next_scalar(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  return next_scalar_multibyte(s, i);
}


// The non-empty runs of the text between Unicode white space, in order.
std::vector<std::string_view> split_words(std::string_view s);

// Byte length of the first run of non-white-space characters.
std::size_t first_word_length(std::string_view s);

}  // namespace korva
