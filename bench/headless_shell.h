// What the frame benchmarks share: process CPU time, a summary of frame times, and a
// headless GUI context at the window's size with the embedded pack's fonts, assets
// and theme, ready for frames through update().
#pragma once
#include <imgui.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "data_pack/data_pack.h"
#include "shell/app_constructor.h"
#include "shell/update.h"
#include "shell/window_commands.h"
#include "text/font_registry.h"
#include "ui/texture_cache.h"
#include "ui/theme.h"

namespace korva::bench {

inline double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Stats {
  double mean_ms, p50_ms, p99_ms;
};

inline Stats summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double v : ms) sum += v;
  return {sum / static_cast<double>(ms.size()), ms[ms.size() / 2], ms[ms.size() * 99 / 100]};
}

// CPU time of each of `count` calls of `step`, summarised.
template <typename Step>
Stats time_each(int count, Step&& step) {
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double t0 = cpu_seconds();
    step();
    ms.push_back((cpu_seconds() - t0) * 1000.0);
  }
  return summarise(std::move(ms));
}

// Creates the GUI context: 895 x 1008, no settings file, the pack's fonts baked with
// a stand-in texture, the pack's images registered, start spacing and theme applied.
inline void start_headless_gui() {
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
}

// The program's App of the embedded pack with its frame services (no pump, no saves),
// and one frame of it through update() at 60 frames a second.
struct HeadlessShell {
  App app;
  RecordingWindowCommands window;
  FrameServices services{window, [](App&, double) {}, [](bool) {}};

  explicit HeadlessShell(App a) : app(std::move(a)) {}
  void frame() {
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    update(app, services);
    ImGui::Render();
  }
};

// Nothing (the reason printed) when the pack's database does not build an App.
inline std::unique_ptr<HeadlessShell> headless_shell(const std::string& pilot_path) {
  auto built = build_app_from_pack(data_pack(), Store{}, pilot_path);
  if (auto* error = std::get_if<std::string>(&built)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return nullptr;
  }
  return std::make_unique<HeadlessShell>(std::move(std::get<App>(built)));
}

}  // namespace korva::bench
