// The HISTORY tab: the ages timeline, each age a coloured heading that opens to its
// introduction and dated entries, each entry opening to its text with the lore
// terms highlighted.
#pragma once
#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "database/history_records.h"
#include "database/shared_readers.h"
#include "text/colour.h"
#include "ui/theme_colours.h"
#include "views/history/lore_text.h"

namespace korva {

inline constexpr Colour kHistoryTextColour = colours::panel_text;
inline constexpr Colour kEntryTitleColour = colours::figure_green;
inline constexpr int kSubnetNotePercent = 78;

using OpenAges = std::set<std::size_t>;
using OpenEntries = std::set<std::pair<std::size_t, std::size_t>>;

// What the timeline reads and the two fold sets it changes.
struct HistoryView {
  const TextMap& factions;
  const std::vector<LoreEntity>& lore;
  const std::vector<std::string>& lore_names_lower;
  const std::vector<HistoryAge>& history;
  OpenAges& open_ages;
  OpenEntries& open_entries;
  HistoryTextCache& cache;
};

// The timeline in a vertical scroll area of the available width, `height` tall.
void show_history_tab(const HistoryView& view, float height);
// The timeline itself, drawn into the current window.
void show_history_ages(const HistoryView& view);
// The body of one entry panel `width` wide: its row, fold icon and, when open, text.
void show_history_entry_text(const HistoryView& view, float width, std::size_t age, std::size_t entry,
                             Colour accent, bool open);

}  // namespace korva
