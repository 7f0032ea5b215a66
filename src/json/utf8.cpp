/*
 * Checks, repairs and produces UTF-8. One scanner measures how much of a sequence is well formed;
 * validation asks whether it is complete, and the lossy copy uses the same length to decide how
 * far to skip.
 */
#include "json/utf8.h"

namespace korva {
namespace {

// How many bytes a sequence with this lead byte has, and the allowed range of its
// second byte (the rest are always 0x80..0xBF).
struct LeadInfo {
  int length;
  unsigned char lo;
  unsigned char hi;
};

// The narrowed second-byte ranges keep out overlong forms (after E0 and F0), surrogates (after ED)
// and values past U+10FFFF (after F4). Stray continuation bytes, C0, C1 and F5 upward cannot lead
// and get length 0.
LeadInfo lead_info(unsigned char b) {
  if (b < 0x80) return {1, 0, 0};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Number of bytes of the longest valid prefix of a sequence at i (at least 1), and
// whether the whole sequence is complete.
std::size_t valid_prefix(std::string_view s, std::size_t i, bool& complete) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  const LeadInfo info = lead_info(b0);
  complete = false;
  if (info.length == 0) return 1;
  if (info.length == 1) {
    complete = true;
    return 1;
  }
  std::size_t n = 1;
  for (int k = 1; k < info.length; ++k) {
    // Text that ends inside a sequence: E2 82 at the end gives 2 and stays incomplete.
    if (i + n >= s.size()) return n;
    const auto b = static_cast<unsigned char>(s[i + n]);
    const unsigned char lo = k == 1 ? info.lo : 0x80;
    const unsigned char hi = k == 1 ? info.hi : 0xBF;
    // The offending byte is not counted, so it is looked at again as a lead: in E2 41 the first
    // byte is bad and the 41 survives as "A".
    if (b < lo || b > hi) return n;
    ++n;
  }
  complete = true;
  return n;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  bool complete = false;
  const std::size_t n = valid_prefix(s, i, complete);
  return complete ? n : 0;
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Fast path over ASCII.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = utf8_sequence_length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  // A starting size, not a bound: one bad byte grows to three.
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    bool complete = false;
    const std::size_t n = valid_prefix(s, i, complete);
    if (complete) {
      out.append(s.substr(i, n));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    // `n` is at least 1 even for a bad byte, so the loop moves on.
    i += n;
  }
  return out;
}

// The range of `cp` picks one to four bytes, each continuation byte holding six bits: U+20AC gives
// E2 82 AC. The value is not checked, so it must be a scalar value.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace korva
