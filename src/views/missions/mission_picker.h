// The MISSIONS tab's top row: the LEVEL filter and the MISSION chooser.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/mission_records.h"

namespace korva {

// What one frame of the picker reports: the clicked mission row, or the "-" row.
struct MissionPick {
  std::optional<std::size_t> chosen;
  bool cleared = false;
};

void show_mission_picker(const std::vector<Mission>& missions, std::optional<std::uint8_t>& mission_level,
                         const std::optional<std::size_t>& selected_mission,
                         const std::vector<std::string>& mission_labels, const std::vector<std::size_t>& mission_order,
                         const std::optional<std::string>& selected_name, MissionPick& pick);

}  // namespace korva
