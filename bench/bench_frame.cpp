// CPU time of one frame of the shell (update, frame, header, tab bar and the GUI's
// own frame work up to its draw data), headless, with the embedded pack's fonts and
// database. Prints the mean and the slowest percentiles per tab and with a card open.
#include <imgui.h>

#include <cstdio>
#include <variant>
#include <vector>

#include "headless_shell.h"
#include "shell/app_constructor.h"
#include "shell/update.h"
#include "shell/window_frame.h"

int main() {
  using namespace korva;
  using bench::Stats;
  using bench::time_each;
  bench::start_headless_gui();
  ImGuiIO& io = ImGui::GetIO();

  std::unique_ptr<bench::HeadlessShell> shell = bench::headless_shell("bench-pilot.korva");
  if (!shell) return 1;
  App& app = shell->app;
  auto frame = [&] { shell->frame(); };
  for (int i = 0; i < 60; ++i) frame();  // warm up: textures decoded, windows made

  constexpr int kFrames = 2000;
  std::printf("shell frame, CPU time per frame (%d frames each, target < 1 ms)\n", kFrames);
  auto measure = [&](const char* label) {
    const Stats s = time_each(kFrames, frame);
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
