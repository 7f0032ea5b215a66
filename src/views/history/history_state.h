// What the HISTORY tab keeps: the database's history ages and lore entities (only
// this tab reads them), the lore names lower-cased for matching, the folds the player opened and each drawn
// line's lore matches and layout.
#pragma once
#include <string>
#include <vector>

#include "database/history_records.h"
#include "shell/app.h"
#include "views/history/history_views.h"
#include "views/history/lore_text.h"

namespace korva {

struct HistoryState {
  std::vector<HistoryAge> history;
  std::vector<LoreEntity> lore;
  std::vector<std::string> lore_names_lower;
  OpenAges open_ages;
  OpenEntries open_entries;
  HistoryTextCache text_cache;
};

inline HistoryState& history_part(App& app) { return part_of(app.tabs.history); }
inline const HistoryState& history_part(const App& app) { return part_of(app.tabs.history); }

}  // namespace korva
