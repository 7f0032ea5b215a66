#include "shell/widgets/text_format.h"

#include "database/unicode_text.h"
#include "shell/widgets/text_scan.h"

namespace korva {

std::string truncate_chars(std::string_view text, std::size_t max) {
  const std::size_t keep = max >= 2 ? max - 2 : 0;
  std::size_t i = 0, count = 0, cut = 0;
  while (i < text.size()) {
    next_scalar(text, i);
    ++count;
    if (count == keep) cut = i;
    if (count > max) return std::string(text.substr(0, cut)) + "..";
  }
  return std::string(text);
}

std::string split_sentences(std::string_view text) {
  constexpr std::size_t kLongText = 260;
  std::string lines(text);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const char mark = lines[i - 1];
    if (lines[i] == ' ' && (mark == '.' || mark == '!' || mark == '?')) lines[i] = '\n';
  }
  if (text.size() < kLongText) return lines;

  std::string out;
  out.reserve(lines.size() + lines.size() / 8);
  std::size_t piece = 0;
  for (char c : lines) {
    if (c != '\n') {
      out += c;
      continue;
    }
    ++piece;
    out += '\n';
    if (piece % 3 == 0) out += '\n';
  }
  return out;
}

std::string slugify(std::string_view text) {
  const std::string lower = to_lower(text);
  std::string out;
  bool after_kept = false;
  std::size_t i = 0;
  while (i < lower.size()) {
    const char32_t c = next_scalar(lower, i);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
      after_kept = true;
    } else if (after_kept) {
      out += '_';
      after_kept = false;
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

std::string slugify_faction(std::string_view text) {
  const std::string lower = to_lower(text);
  std::string out;
  out.reserve(lower.size());
  for (char c : lower) {
    if (c == '\'') continue;
    out += c == ' ' ? '_' : c;
  }
  return out;
}

}  // namespace korva
