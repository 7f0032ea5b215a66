// Finding the names of lore entities in a line of history text: whole words, the
// entities' lower-cased names, their singular forms and a fixed alias table, with
// overlaps settled by start and length; and the colour and card text of a term.
// Pure functions: no GUI context.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "database/history_records.h"
#include "database/shared_readers.h"
#include "text/colour.h"
#include "ui/theme_colours.h"

namespace korva {

// What a match names: an entity position in `lore`, or the EVE term.
inline constexpr std::size_t kEveTag = std::numeric_limits<std::size_t>::max();
inline constexpr Colour kEveColour = colours::title_blue;
inline constexpr std::string_view kEveNeedle = "EVE";
inline constexpr std::string_view kEveCard = "Buddy if you don't know what the game is why are you here.";
inline constexpr Colour kPlainEntityColour = colours::parchment;

// A byte range [start, end) of a line and the tag of what matched.
struct LoreMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t tag = 0;
  friend bool operator==(const LoreMatch&, const LoreMatch&) = default;
};

struct LoreAlias {
  std::string_view alias;   // searched in the lower-cased line
  std::string_view target;  // an entity name, compared byte for byte
};
inline constexpr std::array<LoreAlias, 18> kLoreAliases{{
    {"jove", "Jovians"},
    {"amarrian", "Amarr"},
    {"empress jamyl", "Jamyl Sarum"},
    {"pod pilot", "capsuleer"},
    {"the federation", "Gallente Federation"},
    {"the state", "Caldari State"},
    {"the republic", "Minmatar Republic"},
    {"the empire", "Amarr Empire"},
    {"triglavian", "Triglavian Collective"},
    {"the elders", "Minmatar Elders"},
    {"the elder", "Minmatar Elders"},
    {"muryia mordu", "Mordu's Legion"},
    {"ruling chamber", "Second Jovian Empire"},
    {"the construct", "Jovians"},
    {"kador", "House Kador"},
    {"heth", "Tibus Heth"},
    {"cfu", "Caldari Funds Unlimited"},
    {"the nation", "Sansha's Nation"},
}};

// Appends every accepted whole-word occurrence of `needle` in `haystack` (the line
// itself or a lower-cased copy whose character boundaries are the line's). Word
// characters are ASCII letters and digits; the boundary tests read `line`. A plural
// s right after the needle is taken into the match.
void find_whole_words(std::string_view line, std::string_view haystack, std::string_view needle, std::size_t tag,
                      std::vector<LoreMatch>& out);

// True when `lower` has the same characters' boundaries as `line`: the same number
// of characters, each of the same UTF-8 length as its counterpart. Only then do byte
// offsets found in `lower` fall on character boundaries of `line`.
bool lower_keeps_length(std::string_view line, std::string_view lower);

// The kept matches of one line, sorted by start, overlaps removed; `eve_found` when
// the EVE term was allowed and found (its match may have lost to a longer one).
struct LineMatches {
  std::vector<LoreMatch> matches;
  bool eve_found = false;
};
// `lower` is the line in full Unicode lower case.
LineMatches match_lore_line(std::string_view line, std::string_view lower, const std::vector<LoreEntity>& lore,
                            const std::vector<std::string>& lore_names_lower, bool eve_allowed);
// The same, lower-casing the line itself.
LineMatches match_lore_line(std::string_view line, const std::vector<LoreEntity>& lore,
                            const std::vector<std::string>& lore_names_lower, bool eve_allowed);

// Sorts by start ascending, longer first at equal starts (stable), then keeps each
// match that starts at or after the end of the last kept one.
std::vector<LoreMatch> settle_overlaps(std::vector<LoreMatch> matches);

// The colour of an entity's term and the text of its hover card (empty: no card).
struct LoreTermStyle {
  Colour colour;
  std::string card;
};
LoreTermStyle lore_term_style(const LoreEntity& entity, const TextMap& factions);

}  // namespace korva
