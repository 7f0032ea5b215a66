// A HISTORY text drawn with its lore terms highlighted: bold, in the entity's colour,
// with the entity's hover card. Each line's matches, layout and hover areas are kept
// in a cache once made: the texts and the lore never change while the program runs,
// so what is drawn is the same as when it is made afresh every frame.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "database/history_records.h"
#include "database/shared_readers.h"
#include "json/hash_map.h"
#include "text/rich_text.h"
#include "views/history/lore_match.h"

namespace korva {

inline constexpr float kLoreLetterSpacing = 0.4f;
inline constexpr float kEmptyLineSpace = 9.0f;

// One highlighted term's piece on one row, relative to the line's top-left.
struct LoreTermArea {
  ImRect rect;
  std::size_t term = 0;  // position in the line's kept matches
  std::size_t tag = 0;
  std::size_t row = 0;
};

// A line as drawn for one EVE permission, colour and wrap width.
struct LoreLineDrawing {
  bool eve_allowed = false;
  Colour colour;
  float wrap_width = 0;
  bool eve_found = false;  // the EVE term was taken on this line
  TextLayout layout;
  std::vector<LoreTermArea> areas;  // terms that have a hover card
};

struct HistoryTextCache {
  HashMap<std::string, std::vector<LoreLineDrawing>> lines;
};

// The runs of one line: plain runs in `plain`, each kept match a term run in its
// colour and the term family. Pure.
RichText lore_line_text(std::string_view line, const std::vector<LoreMatch>& matches, const RunStyle& plain,
                        FontFamily term_family, const std::vector<LoreEntity>& lore, const TextMap& factions);

// The line's drawing, made on first use.
const LoreLineDrawing& lore_line_drawing(HistoryTextCache& cache, std::string_view line, Colour colour,
                                         float wrap_width, bool eve_allowed, const TextMap& factions,
                                         const std::vector<LoreEntity>& lore,
                                         const std::vector<std::string>& lore_names_lower);

// Draws `text` line by line at `width` in the current window: an empty line is 9
// units of space, every other line a laid-out text whose terms carry hover cards.
// `eve_allowed` is cleared once the EVE term was highlighted.
void highlight_lore_terms(float width, std::string_view text, Colour colour, const TextMap& factions,
                          const std::vector<LoreEntity>& lore, const std::vector<std::string>& lore_names_lower,
                          bool& eve_allowed, HistoryTextCache& cache);

}  // namespace korva
