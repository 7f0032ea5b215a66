// What the COLONIES tab keeps: the database's planetary tables (only this tab reads
// them), the planet type and commodity chosen, the tier columns and chain layout made
// for them, the chain pane's pan and the height the player dragged it to.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/db.h"
#include "shell/app.h"

namespace korva {

struct ColoniesState {
  PiDb pi;
  TextMap planet_desc;
  std::optional<std::string> selected_planet_type;
  std::array<std::vector<std::pair<std::uint64_t, std::string>>, 5> commodity_columns;  // (type id, name) per tier 0..4
  std::optional<std::string> commodity_columns_for;
  std::optional<std::uint64_t> selected_commodity;
  std::optional<std::uint64_t> chain_shown_commodity;
  std::vector<std::vector<std::uint64_t>> chain_layout;
  std::optional<std::uint64_t> chain_layout_for;
  float chain_pan[2] = {0, 0};
  float graph_height = 220;
};

inline ColoniesState& colonies_part(App& app) { return part_of(app.tabs.colonies); }
inline const ColoniesState& colonies_part(const App& app) { return part_of(app.tabs.colonies); }

}  // namespace korva
