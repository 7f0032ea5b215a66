#include "map/pilot_card.h"

#include <algorithm>

#include "json/utf8.h"

namespace korva {
namespace {

// The code point at s[i] of a well-formed sequence of `length` bytes.
char32_t code_point_at(std::string_view s, std::size_t i, std::size_t length) {
  const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
  if (length == 1) return byte(0);
  char32_t cp = byte(0) & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(k) & 0x3F);
  return cp;
}

// The language of a name a translated client writes in a script the program's fonts
// do not draw (kana, Hangul, Han); nothing for a name they draw.
std::optional<std::string_view> script_language(std::string_view name) {
  bool kana = false, hangul = false, han = false;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = std::max<std::size_t>(utf8_sequence_length(name, i), 1);
    const char32_t cp = length == 1 ? static_cast<unsigned char>(name[i]) : code_point_at(name, i, length);
    i += length;
    kana |= (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x31F0 && cp <= 0x31FF) || (cp >= 0xFF66 && cp <= 0xFF9F);
    hangul |= (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) || (cp >= 0xAC00 && cp <= 0xD7AF);
    han |= (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF);
  }
  if (kana) return "Japanese";
  if (hangul) return "Korean";
  if (han) return "Chinese";
  return std::nullopt;
}

}  // namespace

bool is_wormhole_system_name(std::string_view name) {
  if (name == "Thera") return true;
  return name.size() == 7 && (name[0] == 'J' || name[0] == 'j') &&
         std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string pilot_card_text(std::string_view location, const std::optional<std::uint64_t>& pilot_system,
                            bool follow_pilot) {
  if (pilot_system) return follow_pilot ? "Following the pilot" : "Centre on the pilot and follow";
  if (location.empty()) return "No position yet: the log has not named a system";
  if (is_wormhole_system_name(location)) return "In " + std::string(location) + ", outside the map";
  // The fonts hold no glyphs of these scripts: the card says what the name is instead.
  if (const std::optional<std::string_view> language = script_language(location))
    return "In a system named in " + std::string(*language) + ": the map holds the English names only";
  return "In " + std::string(location) + ", a name the map does not hold";
}

}  // namespace korva
