// The JOURNAL tab's pilot record sheet: portrait in its bloodline frame and the
// pilot's name, militia, race, bloodline, birth and corporations with hover cards;
// and the placeholder shown before any pilot is imported.
#pragma once
#include <optional>

#include "database/type_records.h"
#include "store/store_record.h"
#include "ui/texture_cache.h"

namespace korva {

inline constexpr float kPortraitSide = 128;

void show_pilot_sheet(const CharProfile& profile, const NamedDesc& race, const NamedDesc& bloodline,
                      const NamedDescMap& npc_factions, const std::optional<Texture>& portrait);
void show_no_pilot();

// The race or bloodline record under a decimal id, or a record of empty texts.
NamedDesc named_desc_or_empty(const NamedDescMap& map, std::uint64_t id);

}  // namespace korva
