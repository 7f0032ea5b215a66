// What the MISSIONS tab keeps: the picker's labels and order made at start, its level
// filter, the folded pockets, the notes (the pilot's, kept in the record) with their
// edit buffers, and the last note Save pressed.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/shared_readers.h"
#include "shell/app.h"

namespace korva {

// The folded pocket panels, each (mission id, pocket position).
using CollapsedPockets = std::set<std::pair<std::string, std::size_t>>;

// A note's edit buffer key, (mission id, pocket position or none).
struct NoteKey {
  std::string mission_id;
  std::optional<std::size_t> pocket;
  auto operator<=>(const NoteKey&) const = default;
};
using NoteEditBuffers = std::map<NoteKey, std::string>;

enum class NoteActionKind : std::uint8_t { Save = 0, Reset = 1, Default = 2 };

// One click of a note button; the note's mission is the selected mission.
struct PendingNoteAction {
  NoteActionKind kind = NoteActionKind::Save;
  std::optional<std::size_t> pocket_position;  // none for the mission's own note
};

struct MissionsState {
  TextMap enemies;  // the database's enemy descriptions (only this tab reads them)
  std::vector<std::string> labels;  // each mission's label in the picker
  std::vector<std::size_t> order;   // the picker's order of the missions
  std::optional<std::uint8_t> level;
  CollapsedPockets collapsed_pockets;
  NoteEditBuffers note_buffers;
  NoteMap notes;
  // A note's Save pressed, on the steady clock (the wall clock may step back): a
  // failure since is said beside it.
  std::optional<std::chrono::steady_clock::time_point> notes_save_pressed_at;
  std::optional<NoteKey> notes_save_pressed_key;  // the note whose Save that was
};

inline MissionsState& missions_part(App& app) { return part_of(app.tabs.missions); }
inline const MissionsState& missions_part(const App& app) { return part_of(app.tabs.missions); }

}  // namespace korva
