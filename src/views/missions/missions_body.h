// The selected mission: the header panel (warning, title, level, combat profile,
// tags, description, subnet report, note), then one panel per pocket with an arrow
// between consecutive pockets.
#pragma once
#include <vector>

#include "database/mission_records.h"
#include "views/missions/mission_notes.h"
#include "views/missions/missions_state.h"

namespace korva {

void show_mission_body(const Mission& mission, const TextMap& factions, const TextMap& enemies,
                       CollapsedPockets& collapsed_pockets, NoteEditBuffers& note_buffers,
                       std::vector<PendingNoteAction>& pending, const NoteRowLine* line = nullptr);

}  // namespace korva
