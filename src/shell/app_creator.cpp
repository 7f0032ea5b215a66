#include "shell/app_creator.h"

#include <imgui.h>

#include "shell/app_constructor.h"
#include "shell/font_registry.h"
#include "shell/pack/data_pack.h"
#include "shell/texture_cache.h"
#include "shell/theme.h"

namespace korva {

void install_gui_assets() {
  const DataPack& pack = data_pack();  // the first use opens and verifies the pack
  register_pack_assets(pack);
  ImGuiIO& io = ImGui::GetIO();
  install_fonts(*io.Fonts, pack, io.DisplayFramebufferScale.y);
  io.FontDefault = font_for(TextStyle::Body);
  apply_start_spacing(ImGui::GetStyle());
  apply_theme(ImGui::GetStyle());
}

App create_app() {
  install_gui_assets();
  return new_app();
}

}  // namespace korva
