/*
 * Changes case and trims UTF-8 text by Unicode rules. Case mapping has a bytewise path for plain
 * ASCII and goes through ICU's UTF-16 strings for the rest. Trimming steps through code points and
 * returns views into the caller's text, which must outlive them.
 */
#include "json/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace korva {
namespace {

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The ICU path can change the length: upper-casing "ß" gives "SS".
template <bool Upper>
std::string map_case(std::string_view s) {
  if (is_ascii(s)) {
    std::string out(s);
    for (char& c : out) {
      if (Upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!Upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  if (Upper) {
    // The root locale keeps results the same on every machine; under Turkish rules "i" would not
    // become "I".
    u.toUpper(icu::Locale::getRoot());
  } else {
    u.toLower(icu::Locale::getRoot());
  }
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Code point at byte i (advancing i); invalid bytes read as U+FFFD, which is no space.
UChar32 next_code_point(std::string_view s, int32_t& i) {
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, static_cast<int32_t>(s.size()), c);
  return c;
}

}  // namespace

bool is_white_space(char32_t cp) {
  if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D);
  // The range check comes first, so larger values do not reach ICU.
  return cp <= 0x10FFFF && u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE);
}

std::string to_lower(std::string_view utf8) { return map_case<false>(utf8); }
std::string to_upper(std::string_view utf8) { return map_case<true>(utf8); }

std::string_view trim_end(std::string_view s) {
  // Walk forward, remembering where the last non-space code point ended.
  int32_t i = 0;
  // Stays 0 when the text is all white space, which gives an empty view.
  std::size_t end = 0;
  while (i < static_cast<int32_t>(s.size())) {
    const UChar32 c = next_code_point(s, i);
    // Ill-formed bytes come back negative and count as text, so trimming keeps them. The sign must
    // be tested before the cast.
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) end = static_cast<std::size_t>(i);
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) {
  int32_t i = 0;
  // With nothing but white space this stays at the size, where substr still gives an empty view.
  std::size_t begin = s.size();
  while (i < static_cast<int32_t>(s.size())) {
    const int32_t at = i;
    const UChar32 c = next_code_point(s, i);
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) {
      begin = static_cast<std::size_t>(at);
      break;
    }
  }
  return trim_end(s.substr(begin));
}

}  // namespace korva
