// What the frame benchmarks share: process CPU time, a summary of frame times, and a
// headless GUI context at the window's size with the embedded pack's fonts, assets
// and theme, ready for frames through update().
#pragma once
#include <imgui.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "shell/font_registry.h"
#include "shell/pack/data_pack.h"
#include "shell/texture_cache.h"
#include "shell/theme.h"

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

}  // namespace korva::bench
