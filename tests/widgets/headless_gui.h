// Headless GUI frames for the widget tests: a context without a window, the pack's
// fonts baked once, the theme applied, textures from the recording stand-in.
#pragma once
#include <functional>

#include <imgui.h>

namespace korva::test {

class HeadlessGui {
 public:
  HeadlessGui();
  ~HeadlessGui();
  HeadlessGui(const HeadlessGui&) = delete;
  HeadlessGui& operator=(const HeadlessGui&) = delete;

  // One frame around `draw`, with the pointer at `pointer` (or no pointer).
  void frame(const std::function<void()>& draw);
  void pointer(ImVec2 pos) { ImGui::GetIO().MousePos = pos; }
  void no_pointer() { ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX); }
  // A full-display window with no padding at (0, 0), around `draw`.
  static void in_window(const std::function<void()>& draw);

 private:
  ImGuiContext* context_;
};

}  // namespace korva::test
