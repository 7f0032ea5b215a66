/*
 * Decodes UTF-8 into scalar values and finds the words between Unicode white space, returning
 * views into the caller's bytes.
 */
#include "text/text_scan.h"


#include "json/utf8.h"

namespace korva {

char32_t next_scalar_multibyte(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  const std::size_t len = utf8_sequence_length(s, i);
  if (len == 0) {
    ++i;
    return 0xFFFD;
  }
  // Drops the length marker bits of the lead byte: for C3 A9 the mask is 1F, which leaves 3, and
  // the loop makes it (3 << 6) | 29 hex = E9.
  char32_t c = b0 & (0xFFu >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
  i += len;
  return c;
}

std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0, start = 0;
  bool in_word = false;
  while (i < s.size()) {
    const std::size_t at = i;
    const bool space = is_white_space(next_scalar(s, i));
    // The word ends at the first byte of this space, as i has already moved past it.
    if (space && in_word) words.push_back(s.substr(start, at - start));
    if (!space && !in_word) start = at;
    in_word = !space;
  }
  if (in_word) words.push_back(s.substr(start));
  return words;
}

std::size_t first_word_length(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t at = i;
    if (is_white_space(next_scalar(s, i))) return at;
  }
  return s.size();
}

}  // namespace korva
