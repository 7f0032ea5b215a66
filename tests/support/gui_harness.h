// Headless GUI frames for tests: a GUI context without a window, the real fonts of
// the embedded pack baked once into a shared atlas, the start spacing and theme
// applied, textures made by the recording stand-in, and helpers that feed pointer
// input frame by frame. The whole program on top of it is UiHarness (ui_harness.h).
#pragma once
#include <cfloat>
#include <functional>

#include <imgui.h>

namespace korva::test {

class GuiHarness {
 public:
  GuiHarness();
  ~GuiHarness();
  GuiHarness(const GuiHarness&) = delete;
  GuiHarness& operator=(const GuiHarness&) = delete;

  // One frame of `dt` seconds around `draw`.
  void frame(const std::function<void()>& draw, float dt = 1.0f / 60.0f);
  // Pointer input for the next frames.
  void move_to(ImVec2 pos);
  void pointer(ImVec2 pos) { move_to(pos); }
  void no_pointer() { move_to(ImVec2(-FLT_MAX, -FLT_MAX)); }
  void press(int button = 0);
  void release(int button = 0);
  // Move, press for one frame, release for the next, drawing `draw` in each.
  void click(ImVec2 pos, const std::function<void()>& draw, int button = 0);

  // A full-display window with no padding at (0, 0), around `draw`.
  static void in_window(const std::function<void()>& draw);

  ImGuiContext* context() const { return context_; }

 private:
  ImGuiContext* context_;
};

// A key held for one frame and let go for the next (Ctrl held with it when `ctrl`);
// `next_frame` draws one whole frame.
void tap_key(ImGuiKey key, const std::function<void()>& next_frame, bool ctrl = false);

// The atlas with the pack's fonts, built on first use and kept for the whole run.
ImFontAtlas& shared_font_atlas();

// The current context's frames as on a desktop at `pixels_per_point` (2 at 200 %):
// the shared atlas's fonts baked again for it and the framebuffer scale set, as the
// window does on a change of scale; back at 100 % when it goes (before the context).
class AtDisplayScale {
 public:
  explicit AtDisplayScale(float pixels_per_point);
  ~AtDisplayScale();
  AtDisplayScale(const AtDisplayScale&) = delete;
  AtDisplayScale& operator=(const AtDisplayScale&) = delete;
};

}  // namespace korva::test
