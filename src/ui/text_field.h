// Text fields over std::string: one line with a hint, or several lines; inner
// margins 4 left and right, 2 above and below. Each returns true on the frame its
// text was edited. The text grows with what is typed; no length limit.
//
// The multi-line field wraps its rows at word boundaries to its width (a word wider
// than the field breaks inside it) and scrolls when they do not fit; the text itself
// keeps its own line feeds only, byte for byte. Editing: the pointer places the
// cursor, drags a selection and selects a word with a double press; the arrows,
// Home and End (with Ctrl: by word, to the text's ends), Page Up and Down, Delete and
// Backspace (with Ctrl: a word), Shift to select, Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V,
// Ctrl+Z and Ctrl+Y (or Ctrl+Shift+Z); Enter starts a new line; Ctrl+Enter, Tab and
// Escape leave the field. The cursor's row is always scrolled into view.
//
// Both kinds hand every edit to the caller's string at once, and leaving keeps the
// text whatever way the field is left (Escape too). While a field is edited the other
// controls stay live: a press on one ends the editing and is that control's own
// press, so its click acts on the same press and release.
#pragma once
#include <string>

#include <imgui.h>

namespace korva {

// `size.x` 0 takes the available width; `size.y` 0 the line height plus margins.
bool text_field(const char* id, std::string& text, const char* hint, ImVec2 size, ImFont* font = nullptr);
bool text_area(const char* id, std::string& text, ImVec2 size);
// Drops the cursor and undo steps the last edited multi-line field keeps for when it
// is taken up again (for a list whose fields change places).
void forget_text_area_edit();

}  // namespace korva
