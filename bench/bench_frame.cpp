// CPU time of one frame of the shell (update, frame, header, tab bar and the GUI's
// own frame work up to its draw data), headless, with the embedded pack's fonts and
// database. Prints the mean and the slowest percentiles per tab and with a card open.
#include <imgui.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <variant>
#include <vector>

#include "shell/app_constructor.h"
#include "shell/font_registry.h"
#include "shell/pack/data_pack.h"
#include "shell/texture_cache.h"
#include "shell/theme.h"
#include "shell/update.h"
#include "shell/window_frame.h"

namespace {

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Stats {
  double mean_ms, p50_ms, p99_ms;
};

Stats summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double v : ms) sum += v;
  return {sum / static_cast<double>(ms.size()), ms[ms.size() / 2], ms[ms.size() * 99 / 100]};
}

}  // namespace

int main() {
  using namespace korva;
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(895, 1008);
  const DataPack& pack = data_pack();
  register_pack_assets(pack);
  install_fonts(*io.Fonts, pack);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(1)));
  io.FontDefault = font_for(TextStyle::Body);
  apply_start_spacing(ImGui::GetStyle());
  apply_theme(ImGui::GetStyle());

  auto built = build_app_from_pack(pack, Store{}, "bench-pilot.korva");
  if (auto* error = std::get_if<std::string>(&built)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 1;
  }
  App app = std::move(std::get<App>(built));
  RecordingWindowCommands window;
  FrameServices services{window, [](App&, double) {}, [](bool) {}};

  auto frame = [&] {
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    update(app, services);
    ImGui::Render();
  };
  for (int i = 0; i < 60; ++i) frame();  // warm up: textures decoded, windows made

  constexpr int kFrames = 2000;
  std::printf("shell frame, CPU time per frame (%d frames each, target < 1 ms)\n", kFrames);
  auto measure = [&](const char* label) {
    std::vector<double> ms;
    ms.reserve(kFrames);
    for (int i = 0; i < kFrames; ++i) {
      const double t0 = cpu_seconds();
      frame();
      ms.push_back((cpu_seconds() - t0) * 1000.0);
    }
    const Stats s = summarise(std::move(ms));
    std::printf("  %-22s mean %.4f ms  p50 %.4f ms  p99 %.4f ms  (%d vertices)\n", label, s.mean_ms, s.p50_ms,
                s.p99_ms, ImGui::GetDrawData()->TotalVtxCount);
  };
  for (const TabCell& cell : kTabCells) {
    if (!cell.tab) continue;
    app.current_tab = *cell.tab;
    measure(std::string(cell.label).c_str());
  }
  app.current_tab = Tab::Missions;
  io.MousePos = ImVec2(26 + 230, 29 + 25);  // over the HOURLY FEEDS gauge
  for (int i = 0; i < 5; ++i) frame();
  measure("MISSIONS, feed card");
  ImGui::DestroyContext();
  return 0;
}
