/*
 * Finds which parts of a history line name a lore entity and how such a term looks. Entity names,
 * their singular forms, the aliases and the EVE term are each searched by find_whole_words, which
 * adds candidates to one shared list, and settle_overlaps then cuts that list to ranges that don't
 * overlap. Searches may run on a lower-cased copy, but the ranges are used on the original line,
 * so lower_keeps_length must first show that the offsets agree. No state is kept here: the caller
 * passes the EVE permission in and reads eve_found back.
 */
#include "views/history/lore_match.h"

#include <algorithm>

#include "json/unicode_text.h"
#include "json/utf8.h"
#include "ui/faction_colour.h"

namespace korva {
namespace {

// Bytes of a multi-byte UTF-8 character count as boundaries, so a name directly beside an accented
// letter is still accepted.
bool is_word_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Names without a lower-case ASCII letter and at least 3 bytes long (acronyms such
// as "ORE") are matched with exact case.
bool matched_ignoring_case(std::string_view name) {
  if (name.size() < 3) return true;
  return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

void find_whole_words(std::string_view line, std::string_view haystack, std::string_view needle, std::size_t tag,
                      std::vector<LoreMatch>& out) {
  if (needle.empty()) return;
  std::size_t pos = 0;
  while (pos < haystack.size()) {
    const std::size_t s = haystack.find(needle, pos);
    if (s == std::string_view::npos) return;
    const std::size_t e = s + needle.size();
    // The search resumes after the whole needle even when this occurrence is rejected below.
    pos = e;
    const bool preceded = s > 0 && s - 1 < line.size() && is_word_byte(line[s - 1]);
    if (preceded) continue;
    // At the line's end there is no following byte to test; a range reaching past the line is
    // dropped.
    if (e >= line.size()) {
      if (e == line.size()) out.push_back({s, e, tag});
      continue;
    }
    const char c = line[e];
    if (!is_word_byte(c)) {
      out.push_back({s, e, tag});
    } else if ((c == 's' || c == 'S') && (e + 1 == line.size() || !is_word_byte(line[e + 1]))) {
      // For the needle "jovian", "jovians" gives [0, 7), while "jovianship" gives nothing because
      // a word byte follows the s.
      out.push_back({s, e + 1, tag});
    }
  }
}

// Equal sizes alone prove too little: two "Ⱥ" (2 bytes, 3 in lower case) and one Kelvin sign (3
// bytes, 1 in lower case) make 7 bytes both ways, yet the boundaries shift. The walk therefore
// compares sequence lengths at each offset, and a length of 0 counts as a failure.
bool lower_keeps_length(std::string_view line, std::string_view lower) {
  if (line.size() != lower.size()) return false;
  std::size_t i = 0;
  while (i < line.size()) {
    if (static_cast<unsigned char>(line[i]) < 0x80 && static_cast<unsigned char>(lower[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = utf8_sequence_length(line, i);
    if (n == 0 || utf8_sequence_length(lower, i) != n) return false;
    i += n;
  }
  return true;
}

std::vector<LoreMatch> settle_overlaps(std::vector<LoreMatch> matches) {
  // Ranges [0, 5), [0, 12), [6, 12) and [12, 15) leave [0, 12) and [12, 15). For identical ranges
  // the stable sort keeps the one found first, so a name beats an alias and an alias beats EVE.
  std::stable_sort(matches.begin(), matches.end(), [](const LoreMatch& a, const LoreMatch& b) {
    if (a.start != b.start) return a.start < b.start;
    return a.end > b.end;
  });
  std::vector<LoreMatch> kept;
  std::size_t last_end = 0;
  for (const LoreMatch& m : matches) {
    if (m.start < last_end) continue;
    kept.push_back(m);
    last_end = m.end;
  }
  return kept;
}

LineMatches match_lore_line(std::string_view line, std::string_view lower, const std::vector<LoreEntity>& lore,
                            const std::vector<std::string>& lore_names_lower, bool eve_allowed) {
  LineMatches result;
  std::vector<LoreMatch> found;
  const bool keeps_length = lower_keeps_length(line, lower);
  for (std::size_t i = 0; i < lore.size(); ++i) {
    const std::string& name = lore[i].name;
    if (name.empty()) continue;
    const bool any_case = matched_ignoring_case(name);
    const bool use_lower =
        any_case && keeps_length && i < lore_names_lower.size() && lore_names_lower[i].size() == name.size();
    // Without a usable lower-cased name the search falls back to the exact spelling in the
    // original line.
    const std::string_view needle = use_lower ? std::string_view(lore_names_lower[i]) : std::string_view(name);
    const std::string_view haystack = use_lower ? lower : line;
    find_whole_words(line, haystack, needle, i, found);
    // "Jovians" is also searched as "jovian"; a plural in the line is then found twice with the
    // same range, and settle_overlaps drops one.
    if (any_case && needle.size() >= 5 && needle.back() == 's')
      find_whole_words(line, haystack, needle.substr(0, needle.size() - 1), i, found);
  }
  // The aliases are stored in lower case, so they can be searched only when offsets in the
  // lower-cased line are valid for the original.
  if (!lore.empty() && keeps_length) {
    for (const LoreAlias& row : kLoreAliases) {
      if (lower.find(row.alias) == std::string_view::npos) continue;
      const auto target = std::find_if(lore.begin(), lore.end(), [&](const LoreEntity& e) { return e.name == row.target; });
      if (target == lore.end()) continue;
      find_whole_words(line, lower, row.alias, static_cast<std::size_t>(target - lore.begin()), found);
    }
  }
  if (eve_allowed) {
    std::vector<LoreMatch> eve;
    find_whole_words(line, line, kEveNeedle, kEveTag, eve);
    if (!eve.empty()) {
      // Just the first EVE of the line becomes a candidate.
      found.push_back(eve.front());
      result.eve_found = true;
    }
  }
  result.matches = settle_overlaps(std::move(found));
  return result;
}

LineMatches match_lore_line(std::string_view line, const std::vector<LoreEntity>& lore,
                            const std::vector<std::string>& lore_names_lower, bool eve_allowed) {
  const std::string lower = to_lower(line);
  return match_lore_line(line, lower, lore, lore_names_lower, eve_allowed);
}

LoreTermStyle lore_term_style(const LoreEntity& entity, const TextMap& factions) {
  const std::string& key = entity.faction.empty() ? entity.name : entity.faction;
  auto card_text = [&]() -> std::string {
    if (!entity.blurb.empty()) return entity.blurb;
    const auto it = factions.find(key);
    return it != factions.end() ? it->second : std::string();
  };
  if (entity.col) return {rgb((*entity.col)[0], (*entity.col)[1], (*entity.col)[2]), card_text()};
  if (entity.kind == "faction") return {faction_colour(key), card_text()};
  // Unlike the two cases above, a plain entity doesn't fall back to the faction texts, so an empty
  // blurb means no card.
  return {kPlainEntityColour, entity.blurb};
}

}  // namespace korva
