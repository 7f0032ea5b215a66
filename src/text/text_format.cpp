#include "text/text_format.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "json/unicode_text.h"
#include "text/text_scan.h"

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

bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// What a label shows of a name, as the pieces a reader sees between its ".." marks:
// the name starts with the first, ends with the last and holds the others between
// them, in order. A label cut at its end has an empty last piece.
using Pieces = std::vector<std::string>;

bool reads_as(const Pieces& pieces, std::string_view name) {
  const std::string& head = pieces.front();
  const std::string& tail = pieces.back();
  if (name.size() < head.size() + tail.size() || !starts_with(name, head) ||
      name.substr(name.size() - tail.size()) != tail)
    return false;
  std::size_t at = head.size();
  const std::string_view between = name.substr(0, name.size() - tail.size());
  for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
    const std::size_t found = between.find(pieces[k], at);
    if (found == std::string_view::npos) return false;
    at = found + pieces[k].size();
  }
  return true;
}

// The names of a sorted list that start with `start`.
std::pair<std::size_t, std::size_t> starting_with(const std::vector<std::string_view>& sorted, std::string_view start) {
  const auto from = std::lower_bound(sorted.begin(), sorted.end(), start);
  auto to = from;
  while (to != sorted.end() && starts_with(*to, start)) ++to;
  return {static_cast<std::size_t>(from - sorted.begin()), static_cast<std::size_t>(to - sorted.begin())};
}

// Whether a name of the sorted list other than `self` reads as the pieces.
bool reads_as_another(const Pieces& pieces, const std::vector<std::string_view>& sorted, std::string_view self) {
  const auto [from, to] = starting_with(sorted, pieces.front());
  for (std::size_t k = from; k < to; ++k)
    if (sorted[k] != self && reads_as(pieces, sorted[k])) return true;
  return false;
}

// text cut to max characters that end in its last `words` words: "head.. tail";
// empty when it has no such words or they leave no room for a head.
std::string cut_keeping_tail(std::string_view text, std::size_t words, std::size_t max, Pieces* pieces = nullptr) {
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
  if (pieces != nullptr) *pieces = {std::string(head), " " + std::string(tail)};
  return std::string(head) + ".. " + std::string(tail);
}

// A cut in the middle: a few pieces of the name's words, each cut short, that no
// other name of the list reads as, within max characters ("Stan..Adva..Comp..Mate.. I").
// The first and last word are always kept in part; the words that set the name apart
// from the most names that still read alike are added one at a time, those not needed
// dropped, then the longest piece shortened while the label stays its name's alone,
// and what room is left given back, first word first. Empty when no such cut fits.
class MiddleCut {
 public:
  MiddleCut(std::string_view name, const std::vector<std::string_view>& sorted) : name_(name) {
    std::size_t at = 0;
    while (true) {
      const std::size_t space = name.find(' ', at);
      const std::size_t end = space == std::string_view::npos ? name.size() : space;
      words_.push_back({at, end});
      if (space == std::string_view::npos) break;
      at = space + 1;
    }
    // Every cut keeps at least the name's first character.
    std::size_t first = 0;
    if (!name.empty()) next_scalar(name, first);
    const auto [from, to] = starting_with(sorted, name.substr(0, first));
    for (std::size_t k = from; k < to; ++k)
      if (sorted[k] != name) rivals_.push_back(sorted[k]);
  }

  std::string label(std::size_t max) {
    const std::size_t n = words_.size();
    if (n < 2 || name_.empty()) return {};
    std::vector<std::optional<Span>> kept(n);
    kept.front() = words_.front();
    kept.back() = words_.back();
    std::vector<std::string_view> alike = still_alike(kept, rivals_);
    while (!alike.empty()) {
      std::size_t best = n, fewest = alike.size();
      for (std::size_t w = 1; w + 1 < n; ++w) {
        if (kept[w]) continue;
        kept[w] = words_[w];
        const std::size_t left = still_alike(kept, alike).size();
        kept[w].reset();
        if (left < fewest) best = w, fewest = left;
      }
      if (best == n) return {};
      kept[best] = words_[best];
      alike = still_alike(kept, alike);
    }
    for (std::size_t w = 1; w + 1 < n; ++w) {
      if (!kept[w]) continue;
      const Span was = *kept[w];
      kept[w].reset();
      if (!still_alike(kept, rivals_).empty()) kept[w] = was;
    }
    std::vector<bool> fixed(n, false);
    while (count_scalars(render(kept).text) > max) {
      std::size_t longest = n, chars = 1;
      for (std::size_t w = 0; w < n; ++w) {
        if (!kept[w] || fixed[w]) continue;
        const std::size_t c = count_scalars(piece(*kept[w]));
        if (c > chars || (c == chars && longest != n)) longest = w, chars = c;
      }
      if (longest == n) return {};
      const Span was = *kept[longest];
      kept[longest] = longest + 1 == n ? drop_first(was) : drop_last(was);
      if (!still_alike(kept, rivals_).empty()) {
        kept[longest] = was;
        fixed[longest] = true;
      }
    }
    for (std::size_t w = 0; w < n; ++w) {
      while (kept[w]) {
        const Span was = *kept[w];
        if (w + 1 == n ? was.begin == words_[w].begin : was.end == words_[w].end) break;
        kept[w] = w + 1 == n ? add_first(was) : add_last(was);
        if (count_scalars(render(kept).text) > max) {
          kept[w] = was;
          break;
        }
      }
    }
    return render(kept).text;
  }

 private:
  struct Span {
    std::size_t begin, end;  // bytes of the name
  };
  struct Rendered {
    std::string text;
    Pieces pieces;
  };

  std::string_view piece(Span s) const { return name_.substr(s.begin, s.end - s.begin); }
  Span drop_last(Span s) const {
    if (s.end > s.begin) --s.end;
    while (s.end > s.begin && (static_cast<unsigned char>(name_[s.end]) & 0xC0) == 0x80) --s.end;
    return s;
  }
  Span drop_first(Span s) const {
    if (s.begin < s.end) next_scalar(name_, s.begin);
    return s;
  }
  Span add_last(Span s) const {
    next_scalar(name_, s.end);
    return s;
  }
  Span add_first(Span s) const {
    --s.begin;
    while (s.begin > 0 && (static_cast<unsigned char>(name_[s.begin]) & 0xC0) == 0x80) --s.begin;
    return s;
  }

  // Whole words next to each other read "a b"; a gap reads "..", and ".. " before a
  // whole last word.
  Rendered render(const std::vector<std::optional<Span>>& kept) const {
    Rendered out;
    std::optional<std::size_t> previous;
    for (std::size_t w = 0; w < kept.size(); ++w) {
      if (!kept[w]) continue;
      const std::string_view text = piece(*kept[w]);
      const bool starts_word = kept[w]->begin == words_[w].begin;
      if (!previous) {
        out.text = std::string(text);
        out.pieces = {std::string(text)};
      } else if (*previous + 1 == w && kept[*previous]->end == words_[*previous].end && starts_word) {
        out.text += " " + std::string(text);
        out.pieces.back() += " " + std::string(text);
      } else {
        const bool whole_last = w + 1 == kept.size() && starts_word;
        out.text += whole_last ? ".. " : "..";
        out.text += text;
        out.pieces.push_back((whole_last ? " " : "") + std::string(text));
      }
      previous = w;
    }
    if (out.pieces.size() == 1) out.pieces.emplace_back();
    return out;
  }

  // Of the sorted names `among`, those that read as the kept pieces: only names that
  // start with the first piece can, and they stand together.
  std::vector<std::string_view> still_alike(const std::vector<std::optional<Span>>& kept,
                                            const std::vector<std::string_view>& among) const {
    const Pieces pieces = render(kept).pieces;
    std::vector<std::string_view> out;
    const auto [from, to] = starting_with(among, pieces.front());
    for (std::size_t k = from; k < to; ++k)
      if (reads_as(pieces, among[k])) out.push_back(among[k]);
    return out;
  }

  std::string_view name_;
  std::vector<Span> words_;
  std::vector<std::string_view> rivals_;  // the other names that share its first character
};

struct ListNames {
  std::vector<std::string_view> sorted;  // every distinct name of the list
  std::vector<std::string_view> uncut;   // those short enough to show whole
};

bool reads_like_uncut(const Pieces& pieces, const ListNames& list, std::string_view self) {
  return reads_as_another(pieces, list.uncut, self);
}

// Gives the names at `members` (alike once cut, or one cut like a whole name of the
// list) labels that tell them apart, that no other name of the list has taken and that
// read like no whole name of the list: the fewest last words that do for them all,
// else for each a cut in the middle, else, as a last resort that always ends, a number.
void set_apart(const std::vector<std::string_view>& names, const std::vector<std::size_t>& members,
               const ListNames& list, std::size_t max, std::vector<std::string>& labels,
               std::set<std::string>& taken) {
  std::size_t most_words = 0;
  for (std::size_t m : members)
    most_words = std::max<std::size_t>(most_words, std::count(names[m].begin(), names[m].end(), ' '));
  for (std::size_t words = 1; words <= most_words; ++words) {
    std::vector<std::string> tried;
    std::set<std::string> seen;
    for (std::size_t m : members) {
      Pieces pieces;
      const bool whole = count_scalars(names[m]) <= max;
      std::string label = whole ? std::string(names[m]) : cut_keeping_tail(names[m], words, max, &pieces);
      if (label.empty() || taken.count(label) > 0 || (!whole && reads_like_uncut(pieces, list, names[m]))) break;
      seen.insert(label);
      tried.push_back(std::move(label));
    }
    if (tried.size() == members.size() && seen.size() == members.size()) {
      for (std::size_t k = 0; k < members.size(); ++k) labels[members[k]] = std::move(tried[k]);
      taken.merge(seen);
      return;
    }
  }
  for (std::size_t m : members) {
    std::string label = count_scalars(names[m]) <= max ? std::string(names[m]) : MiddleCut(names[m], list.sorted).label(max);
    for (std::size_t number = 1; label.empty() || taken.count(label) > 0; ++number) {
      const std::string mark = " #" + std::to_string(number);
      label = truncate_chars(names[m], max > mark.size() + 2 ? max - mark.size() : 2) + mark;
    }
    taken.insert(label);
    labels[m] = std::move(label);
  }
}

}  // namespace

std::vector<std::string> truncate_apart(const std::vector<std::string_view>& names, std::size_t max) {
  // The same name twice is one name: it gets one label.
  std::map<std::string_view, std::size_t> distinct_at;
  std::vector<std::string_view> distinct;
  std::vector<std::size_t> slot;
  slot.reserve(names.size());
  for (std::string_view name : names) {
    const auto [at, fresh] = distinct_at.emplace(name, distinct.size());
    if (fresh) distinct.push_back(name);
    slot.push_back(at->second);
  }
  ListNames list;
  list.sorted = distinct;
  std::sort(list.sorted.begin(), list.sorted.end());
  for (std::string_view name : list.sorted)
    if (count_scalars(name) <= max) list.uncut.push_back(name);

  std::vector<std::string> labels;
  labels.reserve(distinct.size());
  // Ordered, so that which group gets a label first does not hang on the list's order.
  std::map<std::string, std::vector<std::size_t>> alike;
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    labels.push_back(truncate_chars(distinct[i], max));
    alike[labels.back()].push_back(i);
  }
  const auto cut_like_uncut = [&](std::size_t i) {
    const std::string& label = labels[i];
    return label != distinct[i] && reads_like_uncut({label.substr(0, label.size() - 2), ""}, list, distinct[i]);
  };
  std::set<std::string> taken;
  for (const auto& [label, members] : alike)
    if (members.size() == 1 && !cut_like_uncut(members.front())) taken.insert(label);
  for (const auto& [label, members] : alike)
    if (members.size() > 1 || cut_like_uncut(members.front())) set_apart(distinct, members, list, max, labels, taken);

  std::vector<std::string> out;
  out.reserve(names.size());
  for (std::size_t at : slot) out.push_back(labels[at]);
  return out;
}

std::string truncate_apart(std::string_view name, const std::vector<std::string_view>& names, std::size_t max) {
  std::vector<std::string_view> list = names;
  const auto at = std::find(list.begin(), list.end(), name);
  const std::size_t index = static_cast<std::size_t>(at - list.begin());
  if (at == list.end()) list.push_back(name);
  return truncate_apart(list, max)[index];
}

std::string truncate_keeping_tail(std::string_view text, std::size_t words, std::size_t max) {
  return cut_keeping_tail(text, words, max);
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
