// The note editor of a mission or a pocket: "Notes" with the Default, Reset and Save
// buttons, and the text field bound to the note's edit buffer. Button clicks are only
// recorded; the tab applies them after the body is drawn.
#pragma once
#include <string>
#include <vector>

#include "views/missions/missions_state.h"

namespace korva {

// A line said in one note's heading row, between "Notes" and its buttons, where the
// player pressed: the failure of that note's last Save. Nothing below it moves.
struct NoteRowLine {
  NoteKey key;
  std::string text;  // whole; cut at its end to the room there, whole on hover
};

void show_note_editor(const NoteKey& key, NoteEditBuffers& buffers, const std::string& current,
                      std::vector<PendingNoteAction>& pending, const NoteRowLine* line = nullptr);

}  // namespace korva
