/*
 * Runs ImGui frames in tests with no window and no renderer. Each GuiHarness owns its context, but
 * all share one font atlas, so a scale set through AtDisplayScale reaches every harness. The input
 * methods write to ImGuiIO, and widgets notice only when a later frame runs NewFrame.
 */
#include "support/gui_harness.h"

#include <cstdint>

#include "data_pack/data_pack.h"
#include "text/font_registry.h"
#include "ui/texture_cache.h"
#include "ui/theme.h"

namespace korva::test {

ImFontAtlas& shared_font_atlas() {
  static ImFontAtlas* atlas = [] {
    auto* a = new ImFontAtlas();  // lives for the whole test run
    install_fonts(*a, data_pack());
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Requesting the pixels makes ImGui build the atlas, which NewFrame requires; the fonts must
    // already be installed. The pixels themselves go unused.
    a->GetTexDataAsAlpha8(&pixels, &w, &h);
    a->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(0xF0F0)));
    return a;
  }();
  return *atlas;
}

namespace {
void bake_shared_fonts_at(float pixels_per_point) {
  ImGuiIO& io = ImGui::GetIO();
  ImFont* default_font = io.FontDefault;
  // The default font is replaced only when rebake_fonts returns true; the framebuffer scale is set
  // either way.
  if (rebake_fonts(shared_font_atlas(), pixels_per_point, default_font)) io.FontDefault = default_font;
  io.DisplayFramebufferScale = ImVec2(pixels_per_point, pixels_per_point);
}
}  // namespace

AtDisplayScale::AtDisplayScale(float pixels_per_point) { bake_shared_fonts_at(pixels_per_point); }
// Reads the current context's IO, so this guard must end before the harness does.
AtDisplayScale::~AtDisplayScale() { bake_shared_fonts_at(1.0f); }

GuiHarness::GuiHarness() {
  ImFontAtlas& atlas = shared_font_atlas();
  // A context given an atlas does not own it, so destroying the context leaves the shared fonts
  // intact.
  context_ = ImGui::CreateContext(&atlas);
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = ImVec2(895, 1008);
  io.DeltaTime = 1.0f / 60.0f;
  io.FontDefault = font_for(TextStyle::Body);
  // Keys are their own indices, so tests press ImGuiKey values directly.
  for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
  apply_start_spacing(ImGui::GetStyle());
  apply_theme(ImGui::GetStyle());
  set_texture_backend(nullptr);
}

GuiHarness::~GuiHarness() {
  ImGui::DestroyContext(context_);
  reset_texture_cache();
}

void GuiHarness::frame(const std::function<void()>& draw, float dt) {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().DeltaTime = dt;
  ImGui::NewFrame();
  draw();
  ImGui::Render();
}

void GuiHarness::move_to(ImVec2 pos) {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().MousePos = pos;
}
void GuiHarness::press(int button) {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().MouseDown[button] = true;
}
void GuiHarness::release(int button) {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().MouseDown[button] = false;
}

// Runs `draw` three times: hover, press, release. Widgets that fire on release respond in the
// third.
void GuiHarness::click(ImVec2 pos, const std::function<void()>& draw, int button) {
  move_to(pos);
  frame(draw);
  press(button);
  frame(draw);
  release(button);
  frame(draw);
}

void tap_key(ImGuiKey key, const std::function<void()>& next_frame, bool ctrl) {
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = ctrl;
  io.KeysDown[key] = true;
  next_frame();
  io.KeysDown[key] = false;
  io.KeyCtrl = false;
  // The second frame lets ImGui see the key up, so another tap counts as a new press.
  next_frame();
}

void GuiHarness::in_window(const std::function<void()>& draw) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("surface", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
  // Begin has already taken the zero padding; popping it now gives windows opened inside `draw`
  // the theme's padding.
  ImGui::PopStyleVar();
  draw();
  ImGui::End();
}

}  // namespace korva::test
