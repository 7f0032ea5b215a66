// The MISSIONS tab's rules without drawing: which missions and levels the picker
// offers, where a selection moves when the level filter changes, the standing
// warning, the hover texts of damage and tag icons, the hull tally and unit order of
// an enemy group, a unit's icon path, and the note buttons' effect.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/mission_records.h"
#include "ui/pack_images.h"
#include "views/missions/missions_state.h"

namespace korva {

// No filter, or the mission's level equals it.
bool mission_passes_level(const Mission& mission, std::optional<std::uint8_t> level);
// Level L is offered when a mission has it and, with a mission selected, the same name.
bool level_offered(const std::vector<Mission>& missions, std::uint8_t level,
                   std::optional<std::string_view> selected_name);
// Where a selection of another level moves under filter `level`: the same name and
// part, else the same name at the lowest part, else none.
std::optional<std::size_t> mission_at_level(const std::vector<Mission>& missions, std::size_t selected,
                                            std::uint8_t level);

// What the picker reported in one frame: the clicked mission row, or the "-" row.
struct MissionPick {
  std::optional<std::size_t> chosen;
  bool cleared = false;
};
// The selection after the picker's report: "-" clears (over a clicked row), a
// clicked row selects, and a selection of another level than the filter moves to
// mission_at_level. A selection outside the list becomes none.
std::optional<std::size_t> apply_mission_pick(const std::vector<Mission>& missions,
                                              std::optional<std::uint8_t> level,
                                              std::optional<std::size_t> selected, const MissionPick& pick);

// "standing_loss_risk" on the mission or any of its pockets.
bool mission_has_standing_risk(const Mission& mission);
std::string_view damage_tip(std::string_view damage);
// The hover text of a tag key, or none for a key the tab does not know.
std::optional<std::string_view> tag_tip(std::string_view key);
// The tag hover text, with the blitz method for "blitz_available" on the mission row.
std::string tag_hover_text(std::string_view key, std::string_view tip, const std::optional<std::string>* blitz);
// Every "\n" doubled.
std::string double_line_breaks(std::string_view text);
// "12x Veldspar (5000 units)".
std::string ore_line(const Ore& ore);

// The hull text of a group (its class, else its kind) and of a unit in it.
std::string group_hull_text(const Group& group);
std::string unit_hull_text(const Unit& unit, const Group& group);
struct HullEntry {
  std::string hull;
  std::optional<std::uint32_t> qty;
};
std::vector<HullEntry> hull_tally(const Group& group);
// The count shown before "×" on a hull chip.
std::string hull_count_text(const HullEntry& entry, std::size_t entries, const Group& group);
// Positions of the units ordered by bounty, units without one last, stable.
std::vector<std::size_t> units_by_bounty(const std::vector<Unit>& units);
std::string unit_icon_path(const Unit& unit, std::string_view hull_text, const AssetQuery& is_packed);
// A unit card's height for a column `width` wide.
float unit_card_height(float width, bool block_packed);

// The store name of a note: the mission id, or id + "#" + pocket position.
std::string note_store_key(const std::string& mission_id, std::optional<std::size_t> pocket);
// Applies one note button click to the mission, App's notes and the edit buffers.
// Returns true for a Save, after which the caller writes the notes to the store.
bool apply_note_action(Mission& mission, NoteMap& notes, NoteEditBuffers& buffers, const PendingNoteAction& action);
// Applies the clicks in order; after each Save, `save` is called once with the whole
// notes map.
using NoteSaver = std::function<void(const NoteMap& notes)>;
// Notes typed but not saved yet, each taken as Save takes it, so that closing the
// program loses nothing typed. True when any note changed.
bool keep_note_drafts(std::vector<Mission>& missions, NoteMap& notes, NoteEditBuffers& buffers);
void apply_note_actions(Mission& mission, NoteMap& notes, NoteEditBuffers& buffers,
                        const std::vector<PendingNoteAction>& pending, const NoteSaver& save);

}  // namespace korva
