// The enemy group cards of an open pocket: header, hull tally and the unit cards.
#pragma once
#include <cstddef>

#include "database/pocket_records.h"
#include "database/shared_readers.h"

namespace korva {

void show_group_card(std::size_t position, const Group& group, const TextMap& factions, const TextMap& enemies);

}  // namespace korva
