// The MISSIONS tab's top row: the LEVEL filter and the MISSION chooser.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/mission_records.h"
#include "views/missions/missions_logic.h"

namespace korva {

void show_mission_picker(const std::vector<Mission>& missions, std::optional<std::uint8_t>& mission_level,
                         const std::optional<std::size_t>& selected_mission,
                         const std::vector<std::string>& mission_labels, const std::vector<std::size_t>& mission_order,
                         const std::optional<std::string>& selected_name, MissionPick& pick);

}  // namespace korva
