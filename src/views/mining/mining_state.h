// What the MINING tab keeps: the database's ore tables (only this tab reads them),
// the tiles of each category section made from them at start, the SECURITY and
// MINERAL filters, the family and grade chosen and whether CLASSIFIED is open.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/mining_records.h"
#include "shell/app.h"

namespace korva {

// One tile of the category chooser.
struct OreTileRef {
  std::size_t family = 0;             // index into mining.families
  std::optional<std::size_t> grade;   // index into that family's grades (ices only)
  bool operator==(const OreTileRef&) const = default;
};

struct MiningState {
  MiningDb mining;
  std::vector<OreTileRef> asteroid_families;
  std::vector<OreTileRef> ice_grades;
  std::vector<OreTileRef> moon_families;
  std::vector<OreTileRef> classified_families;
  std::uint8_t space = 5;  // SECURITY selector 0..4, 5: "-"
  std::optional<std::string> mineral;
  std::optional<std::size_t> selected_ore_family;
  std::size_t selected_grade = 1;
  bool classified_open = false;
};

inline MiningState& mining_part(App& app) { return part_of(app.tabs.mining); }
inline const MiningState& mining_part(const App& app) { return part_of(app.tabs.mining); }

}  // namespace korva
