/*
 * Turns mission records and a frame's clicks into the indexes, strings and sizes the mission views
 * show, without drawing. The selection rules work on positions in the mission list, so a level
 * change moves the selected index to another mission of the same name. Tag and structure lookups
 * scan fixed tables, while tallies, unit orders and icon paths are derived from a group and its
 * units. Notes are where data changes: edit buffers hold typed text, and apply_note_action, shared
 * by button clicks and leftover drafts, copies it into the mission and the notes map.
 */
#include "views/missions/missions_logic.h"

#include <algorithm>
#include <array>
#include <utility>

#include "json/unicode_text.h"
#include "text/text_format.h"
#include "text/widget_probe.h"

namespace korva {

bool mission_passes_level(const Mission& mission, std::optional<std::uint8_t> level) {
  return !level || mission.level == *level;
}

bool level_offered(const std::vector<Mission>& missions, std::uint8_t level,
                   std::optional<std::string_view> selected_name) {
  return std::any_of(missions.begin(), missions.end(), [&](const Mission& m) {
    return m.level == level && (!selected_name || m.name == *selected_name);
  });
}

std::optional<std::size_t> mission_at_level(const std::vector<Mission>& missions, std::size_t selected,
                                            std::uint8_t level) {
  // An index past the end can be left from a longer list, so it gives none before it is used to
  // read a mission.
  if (selected >= missions.size()) return std::nullopt;
  const Mission& s = missions[selected];
  std::optional<std::size_t> lowest;
  for (std::size_t i = 0; i < missions.size(); ++i) {
    const Mission& m = missions[i];
    if (m.name != s.name || m.level != level) continue;
    // The same part ends the search at once. Otherwise the strict comparison below keeps the first
    // mission found among equal lowest parts. With part 3 selected and parts 2 and 1 at the new
    // level, part 1 is chosen.
    if (m.part == s.part) return i;
    if (!lowest || m.part < missions[*lowest].part) lowest = i;
  }
  return lowest;
}

std::optional<std::size_t> apply_mission_pick(const std::vector<Mission>& missions,
                                              std::optional<std::uint8_t> level,
                                              std::optional<std::size_t> selected, const MissionPick& pick) {
  if (pick.cleared) return std::nullopt;
  if (pick.chosen) selected = pick.chosen;
  // The range check has to come before the level check, which reads the mission at this index.
  if (!selected || *selected >= missions.size()) return std::nullopt;
  // A mission picked by click is moved as well when its level differs from the filter, so the
  // result is a mission that passes the filter, or none.
  if (level && missions[*selected].level != *level) return mission_at_level(missions, *selected, *level);
  return selected;
}

namespace {
constexpr std::string_view kStandingRisk = "standing_loss_risk";
bool has_tag(const TextList& tags, std::string_view key) {
  return std::find(tags.begin(), tags.end(), key) != tags.end();
}
}  // namespace

bool mission_has_standing_risk(const Mission& mission) {
  if (has_tag(mission.tags, kStandingRisk)) return true;
  return std::any_of(mission.pockets.begin(), mission.pockets.end(),
                     [](const Pocket& p) { return has_tag(p.tags, kStandingRisk); });
}

// An unknown damage word gives an empty view rather than an error, so the caller can test for
// empty.
std::string_view damage_tip(std::string_view damage) {
  if (damage == "em") return "EM Damage";
  if (damage == "thermal") return "Thermal Damage";
  if (damage == "kinetic") return "Kinetic Damage";
  if (damage == "explosive") return "Explosive Damage";
  return {};
}

namespace {
// The array size is written out and must grow with the entries. Keys match exactly and case
// matters.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTagTable{{
    {"web_present", "Enemies use Webifiers"},
    {"scram_present", "Enemies use Scramblers"},
    {"energy_neut_present", "Enemies use Neutralizers"},
    {"ecm_present", "Enemies use ECM"},
    {"damp_present", "Enemies use Sensor Dampeners"},
    {"painter_present", "Enemies use Target Painters"},
    {"tracking_disrupt_present", "Enemies use Tracking Disruptors"},
    {"blitz_available", "Can be completed quickly."},
    {"mineable_asteroids", "Contains resource asteroids."},
    {"standing_loss_risk", "WARNING: Mission can cause loss of standing with a major faction. Read carefully."},
    {"high_bounty", "Has high bounty rewards."},
    {"salvage_rich", "Has plentiful salvage opportunities."},
    {"multi_part_chain", "Part of a chain."},
    {"scram_plus_neut_threat", "WARNING: Enemies in this mission can prevent escape entirely."},
    {"empty_pocket", "Mission has an empty pocket."},
    {"aggro_on_warpin", "Combat begins on warp-in."},
    {"last_pocket_diamond_tag", "Relevant Diamond Tag reveals additional pocket."},
}};

// Order matters: unit_icon_path takes the first keyword contained in the lower-cased name.
// Specific words therefore stand before general ones, as "stasis tower" and "tower sentry" before
// "tower". Keep keywords in lower case, and keep the size equal to the entry count: a spare slot
// would hold an empty keyword, which is found in every name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kStructureIcons{{
    {"cruise missile battery", "structures/missile_battery"},
    {"heavy missile battery", "structures/missile_battery"},
    {"light missile battery", "structures/missile_battery"},
    {"missile battery", "structures/missile_battery"},
    {"point defense", "structures/sentry_gun"},
    {"energy neutralizer", "structures/neut_sentry"},
    {"stasis tower", "structures/stasis_tower"},
    {"tower sentry", "structures/sentry_gun"},
    {"sentry gun", "structures/sentry_gun"},
    {"railgun sentry", "structures/sentry_gun"},
    {"sentry", "structures/sentry_gun"},
    {"control tower", "structures/control_tower"},
    {"communications tower", "structures/control_tower"},
    {"tower", "structures/control_tower"},
    {"excavator", "structures/excavator"},
    {"storage", "structures/storage"},
    {"silo", "structures/storage"},
    {"warehouse", "structures/storage"},
    {"depot", "structures/storage"},
    {"habitation", "structures/habitation"},
    {"container", "structures/container"},
    {"outpost", "structures/outpost"},
}};
}  // namespace

std::optional<std::string_view> tag_tip(std::string_view key) {
  for (const auto& [k, tip] : kTagTable) {
    if (k == key) return tip;
  }
  return std::nullopt;
}

std::string tag_hover_text(std::string_view key, std::string_view tip, const std::optional<std::string>* blitz) {
  std::string text(tip);
  // The blitz method is added only when the caller passes a pointer and the optional behind it
  // holds text; a null pointer leaves the plain tip.
  if (key == "blitz_available" && blitz != nullptr && blitz->has_value()) text += "\nblitz: " + **blitz;
  return text;
}

std::string double_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '\n') out += '\n';
  }
  return out;
}

std::string ore_line(const Ore& ore) {
  std::string line = std::to_string(ore.count) + "x " + ore.ore;
  if (ore.units) line += " (" + std::to_string(*ore.units) + " units)";
  return line;
}

std::string group_hull_text(const Group& group) { return group.hull_class ? *group.hull_class : group.unit_kind; }

std::string unit_hull_text(const Unit& unit, const Group& group) {
  return unit.hull_class ? *unit.hull_class : group_hull_text(group);
}

// Sums quantities per hull text, in the order hulls first appear. Units of 2 and 3 with the same
// hull give one entry of 5.
std::vector<HullEntry> hull_tally(const Group& group) {
  std::vector<HullEntry> tally;
  for (const Unit& unit : group.units) {
    std::string hull = unit_hull_text(unit, group);
    auto it = std::find_if(tally.begin(), tally.end(), [&](const HullEntry& e) { return e.hull == hull; });
    if (it == tally.end()) {
      tally.push_back({std::move(hull), unit.qty});
    } else if (it->qty && unit.qty) {
      *it->qty += *unit.qty;
    } else {
      // One unit without a quantity makes the whole hull's total unknown. It stays unknown, since
      // later units of that hull find no quantity here and land in this branch again.
      it->qty.reset();
    }
  }
  // A group without listed units still gets one entry, with no quantity, so hull_count_text falls
  // back to the group's own count.
  if (tally.empty()) tally.push_back({group_hull_text(group), std::nullopt});
  return tally;
}

std::string hull_count_text(const HullEntry& entry, std::size_t entries, const Group& group) {
  if (entry.qty) return std::to_string(*entry.qty);
  // The group's count covers all its hulls together, so it can stand in for a missing quantity
  // only when there is a single entry. With several, the share of each is unknown.
  if (entries != 1) return "?";
  if (group.count_mode == "open_min") return std::to_string(group.count) + "+";
  // A count of 3 with a maximum of 5 gives "3-5"; a range without a maximum falls through to the
  // plain count.
  if (group.count_mode == "range" && group.count_max) {
    return std::to_string(group.count) + "-" + std::to_string(*group.count_max);
  }
  return std::to_string(group.count);
}

std::vector<std::size_t> units_by_bounty(const std::vector<Unit>& units) {
  std::vector<std::size_t> order(units.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto& x = units[a].bounty_isk;
    const auto& y = units[b].bounty_isk;
    if (x && y) return *x < *y;
    // Two units without a bounty compare as equal, which keeps the ordering valid for the sort and
    // leaves them in list order. Bounties of none, 500 and 200 give positions 2, 1, 0.
    return x.has_value() && !y.has_value();
  });
  return order;
}

// Tries the unit's own picture, then a structure picture chosen by keyword, then the hull's ship
// picture. Both fallbacks report the wanted and the used path to probe_picture.
std::string unit_icon_path(const Unit& unit, std::string_view hull_text, const AssetQuery& is_packed) {
  std::string own = "enemies/" + slugify(unit.name) + ".png";
  if (is_packed(own)) return own;
  const std::string lower = to_lower(unit.name);
  for (const auto& [keyword, icon] : kStructureIcons) {
    if (lower.find(keyword) == std::string::npos) continue;
    std::string path = std::string(icon) + ".png";
    if (is_packed(path)) {
      probe_picture(own, path);
      return path;
    }
    // The first matching keyword decides: when its picture is not packed, later keywords are not
    // tried and the hull picture is used. That last path is returned without asking is_packed.
    break;
  }
  std::string hull = "ships/" + to_lower(hull_text) + ".png";
  probe_picture(own, hull);
  return hull;
}

float unit_card_height(float width, bool block_packed) {
  if (!block_packed) return 54.0f;
  // The height follows the width between the two limits: a width of 200 gives about 70.8, one of
  // 100 gives 54 and one of 300 gives 86.4.
  return std::clamp(width / 2.826f, 54.0f, 86.4f);
}

std::string note_store_key(const std::string& mission_id, std::optional<std::size_t> pocket) {
  if (!pocket) return mission_id;
  // Position 0 is a real pocket and gives id + "#0", distinct from the mission's own note under
  // the bare id.
  return mission_id + "#" + std::to_string(*pocket);
}

bool apply_note_action(Mission& mission, NoteMap& notes, NoteEditBuffers& buffers, const PendingNoteAction& action) {
  const std::optional<std::size_t> p = action.pocket_position;
  const NoteKey key{mission.id, p};
  // Null both for the mission's own note and for a position past the last pocket, so the code
  // below tests p to tell the two apart.
  Pocket* pocket = p && *p < mission.pockets.size() ? &mission.pockets[*p] : nullptr;
  static const std::string kEmpty;
  const std::string& current = p ? (pocket ? pocket->notes : kEmpty) : mission.notes;
  switch (action.kind) {
    case NoteActionKind::Save: {
      const auto found = buffers.find(key);
      // A note without an edit buffer is saved as empty text. Save reads the buffers but does not
      // change them, which keep_note_drafts relies on while it iterates over them.
      const std::string text = found != buffers.end() ? found->second : std::string();
      if (!p) mission.notes = text;
      if (pocket) pocket->notes = text;
      notes[note_store_key(mission.id, p)] = text;
      return true;
    }
    case NoteActionKind::Reset:
      // Reset and Default only refill the edit buffer. The mission and the notes map keep their
      // text until a Save follows, hence the false.
      buffers[key] = current;
      return false;
    case NoteActionKind::Default: {
      const std::optional<std::string>& shipped = p ? (pocket ? pocket->notes_default : std::nullopt)
                                                    : mission.notes_default;
      buffers[key] = shipped ? *shipped : current;
      return false;
    }
  }
  return false;
}

bool keep_note_drafts(std::vector<Mission>& missions, NoteMap& notes, NoteEditBuffers& buffers) {
  bool changed = false;
  for (Mission& mission : missions) {
    // An empty pocket sorts before any position, so this starts at the mission's own note and runs
    // through its pockets until the mission id changes.
    for (auto it = buffers.lower_bound(NoteKey{mission.id, std::nullopt});
         it != buffers.end() && it->first.mission_id == mission.id; ++it) {
      const std::optional<std::size_t> p = it->first.pocket;
      if (p && *p >= mission.pockets.size()) continue;
      const std::string& saved = p ? mission.pockets[*p].notes : mission.notes;
      if (it->second == saved) continue;
      // The call stands left of the || so that it runs for each changed draft; with changed first,
      // the drafts after the first would be skipped.
      changed = apply_note_action(mission, notes, buffers, {NoteActionKind::Save, p}) || changed;
    }
  }
  return changed;
}

void apply_note_actions(Mission& mission, NoteMap& notes, NoteEditBuffers& buffers,
                        const std::vector<PendingNoteAction>& pending, const NoteSaver& save) {
  for (const PendingNoteAction& action : pending) {
    if (apply_note_action(mission, notes, buffers, action)) save(notes);
  }
}

}  // namespace korva
