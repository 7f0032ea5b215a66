// Text fields over std::string for the JOURNAL and ROOT tabs: one line with a hint,
// or several lines; inner margins 4 left and right, 2 above and below. Each returns
// true on the frame its text was edited.
#pragma once
#include <string>

#include <imgui.h>

namespace korva {

// `size.x` 0 takes the available width; `size.y` 0 the line height plus margins.
bool journal_text_field(const char* id, std::string& text, const char* hint, ImVec2 size, ImFont* font = nullptr);
bool journal_text_area(const char* id, std::string& text, ImVec2 size);

}  // namespace korva
