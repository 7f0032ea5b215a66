// Text fields over std::string: one line with a hint, or several lines; inner
// margins 4 left and right, 2 above and below. Each returns true on the frame its
// text was edited. The text grows with what is typed; no length limit.
#pragma once
#include <string>

#include <imgui.h>

namespace korva {

// `size.x` 0 takes the available width; `size.y` 0 the line height plus margins.
bool text_field(const char* id, std::string& text, const char* hint, ImVec2 size, ImFont* font = nullptr);
bool text_area(const char* id, std::string& text, ImVec2 size);

}  // namespace korva
