#include "shell/app_creator.h"

#include <imgui.h>

#include <thread>

#include "data_pack/data_pack.h"
#include "shell/app_constructor.h"
#include "text/font_registry.h"
#include "ui/texture_cache.h"
#include "ui/theme.h"

namespace korva {
namespace {

// What follows the fonts: the default font, the spacing and the theme.
void finish_gui_assets() {
  ImGui::GetIO().FontDefault = font_for(TextStyle::Body);
  apply_start_spacing(ImGui::GetStyle());
  apply_theme(ImGui::GetStyle());
}

}  // namespace

void install_gui_assets() {
  const DataPack& pack = data_pack();  // the first use opens and verifies the pack
  register_pack_assets(pack);
  ImGuiIO& io = ImGui::GetIO();
  install_fonts(*io.Fonts, pack, io.DisplayFramebufferScale.y);
  finish_gui_assets();
}

App create_app() {
  const DataPack& pack = data_pack();  // the first use opens and verifies the pack
  register_pack_assets(pack);
  // The fonts bake (the longest part of the start, four times the pixels at 200 %)
  // while this thread reads the game database and builds the state: neither touches
  // the other's data, and nothing here uses the GUI until both are done.
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const float pixels_per_point = ImGui::GetIO().DisplayFramebufferScale.y;
  std::thread fonts([&] { install_fonts(atlas, pack, pixels_per_point); });
  App app = [&] {
    struct Join {
      std::thread& t;
      ~Join() { t.join(); }
    } join{fonts};
    return new_app();
  }();
  finish_gui_assets();
  return app;
}

}  // namespace korva
