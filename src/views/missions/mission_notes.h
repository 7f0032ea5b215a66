// The note editor of a mission or a pocket: "Notes" with the Default, Reset and Save
// buttons, and the text field bound to the note's edit buffer. Button clicks are only
// recorded; the tab applies them after the body is drawn.
#pragma once
#include <string>
#include <vector>

#include "shell/app.h"

namespace korva {

void show_note_editor(const NoteKey& key, NoteEditBuffers& buffers, const std::string& current,
                      std::vector<PendingNoteAction>& pending);

}  // namespace korva
