#include "headless_gui.h"

#include <cstdint>

#include "shell/font_registry.h"
#include "shell/pack/data_pack.h"
#include "shell/texture_cache.h"
#include "shell/theme.h"

namespace korva::test {
namespace {

ImFontAtlas& pack_font_atlas() {
  static ImFontAtlas* atlas = [] {
    auto* a = new ImFontAtlas();  // kept for the whole run
    install_fonts(*a, data_pack());
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    a->GetTexDataAsAlpha8(&pixels, &w, &h);
    a->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(0xA71A5)));
    return a;
  }();
  return *atlas;
}

}  // namespace

HeadlessGui::HeadlessGui() : context_(ImGui::CreateContext(&pack_font_atlas())) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = ImVec2(895, 1008);
  io.DeltaTime = 1.0f / 60.0f;
  io.FontDefault = font_for(TextStyle::Body);
  apply_theme(ImGui::GetStyle());
  set_texture_backend(nullptr);
}

HeadlessGui::~HeadlessGui() {
  ImGui::DestroyContext(context_);
  reset_texture_cache();
}

void HeadlessGui::frame(const std::function<void()>& draw) {
  ImGui::SetCurrentContext(context_);
  ImGui::NewFrame();
  draw();
  ImGui::Render();
}

void HeadlessGui::in_window(const std::function<void()>& draw) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("surface", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleVar();
  draw();
  ImGui::End();
}

}  // namespace korva::test
