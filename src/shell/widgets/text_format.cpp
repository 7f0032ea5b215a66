#include "shell/widgets/text_format.h"

#include <algorithm>
#include <map>
#include <set>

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

namespace {

constexpr std::size_t kLeastHead = 4;  // characters of the name kept before a tail's ".."

std::size_t count_scalars(std::string_view text) {
  std::size_t i = 0, count = 0;
  while (i < text.size()) {
    next_scalar(text, i);
    ++count;
  }
  return count;
}

// The bytes of the first `keep` characters of text.
std::size_t scalar_prefix(std::string_view text, std::size_t keep) {
  std::size_t i = 0;
  for (std::size_t count = 0; count < keep && i < text.size(); ++count) next_scalar(text, i);
  return i;
}

// text cut to max characters that end in its last `words` words: "head.. tail";
// empty when it has no such words or they leave no room for a head.
std::string cut_keeping_tail(std::string_view text, std::size_t words, std::size_t max) {
  std::size_t start = text.size();
  for (std::size_t w = 0; w < words; ++w) {
    if (start == 0) return {};
    start = text.rfind(' ', start - 1);
    if (start == std::string_view::npos || start == 0) return {};
  }
  const std::string_view tail = text.substr(start + 1);
  const std::size_t tail_chars = count_scalars(tail);
  if (tail.empty() || tail_chars + 3 + kLeastHead > max) return {};
  std::string_view head = text.substr(0, scalar_prefix(text, max - 3 - tail_chars));
  while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
  return std::string(head) + ".. " + std::string(tail);
}

// Gives the names at `members` (alike once cut) labels that tell them apart and that
// no other name of the list has taken, when some number of last words does; the
// labels given are taken from then on.
void set_apart(const std::vector<std::string_view>& names, const std::vector<std::size_t>& members,
               std::size_t max, std::vector<std::string>& labels, std::set<std::string>& taken) {
  constexpr std::size_t kMostWords = 4;
  for (std::size_t words = 1; words <= kMostWords; ++words) {
    std::vector<std::string> tried;
    std::set<std::string> seen;
    for (std::size_t m : members) {
      std::string label = count_scalars(names[m]) <= max ? std::string(names[m]) : cut_keeping_tail(names[m], words, max);
      if (label.empty() || taken.count(label) > 0) break;
      seen.insert(label);
      tried.push_back(std::move(label));
    }
    if (tried.size() == members.size() && seen.size() == members.size()) {
      for (std::size_t k = 0; k < members.size(); ++k) labels[members[k]] = std::move(tried[k]);
      taken.merge(seen);
      return;
    }
  }
  taken.insert(labels[members.front()]);
}

}  // namespace

std::vector<std::string> truncate_apart(const std::vector<std::string_view>& names, std::size_t max) {
  std::vector<std::string> labels;
  labels.reserve(names.size());
  // Ordered, so that which group gets a label first does not hang on the list's order.
  std::map<std::string, std::vector<std::size_t>> alike;
  for (std::size_t i = 0; i < names.size(); ++i) {
    labels.push_back(truncate_chars(names[i], max));
    alike[labels.back()].push_back(i);
  }
  std::set<std::string> taken;
  for (const auto& [label, members] : alike)
    if (members.size() == 1) taken.insert(label);
  for (const auto& [label, members] : alike)
    if (members.size() > 1) set_apart(names, members, max, labels, taken);
  return labels;
}

std::string truncate_apart(std::string_view name, const std::vector<std::string_view>& names, std::size_t max) {
  std::vector<std::string_view> list = names;
  const auto at = std::find(list.begin(), list.end(), name);
  const std::size_t index = static_cast<std::size_t>(at - list.begin());
  if (at == list.end()) list.push_back(name);
  return truncate_apart(list, max)[index];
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
