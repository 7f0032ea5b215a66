// Wall time of the whole program's frames (JOURNAL tab, headless) while a pilot-file
// write is slow (the disk takes 500 ms before each write starts), beside the same
// frames with no write under way. The saves go through the real saver thread, as
// the frame's own save requests do; a frame that waited for the disk would show as
// one of about 500 ms.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "headless_shell.h"
#include "shell/app_constructor.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_operations.h"

using namespace korva;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSlowDisk = std::chrono::milliseconds(500);

std::atomic<bool> writing{false};

void slow_disk(const std::filesystem::path&) {
  writing = true;
  std::this_thread::sleep_for(kSlowDisk);
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void print(const char* label, std::vector<double> frames) {
  if (frames.empty()) return;
  const bench::Stats s = bench::summarise(frames);
  const double slowest = *std::max_element(frames.begin(), frames.end());
  std::printf("  %-34s %4zu frames  mean %.3f ms  p50 %.3f ms  p99 %.3f ms  slowest %.3f ms\n", label,
              frames.size(), s.mean_ms, s.p50_ms, s.p99_ms, slowest);
}

}  // namespace

int main() {
  char dir_template[] = "/tmp/korva-bench-save-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (dir == nullptr) return 1;
  setenv("XDG_DATA_HOME", dir, 1);
  bench::start_headless_gui();
  App app = new_app();
  app.current_tab = Tab::Journal;
  RecordingWindowCommands window;
  FrameServices services{window, [](App&, double) {}, [](bool force) { save_pilot_store(force); }};
  auto frame = [&] {
    const auto t0 = Clock::now();
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    update(app, services);
    ImGui::Render();
    return ms(Clock::now() - t0);
  };
  for (int i = 0; i < 60; ++i) frame();  // warm up: windows made, textures decoded

  std::vector<double> quiet;
  for (int i = 0; i < 300; ++i) quiet.push_back(frame());

  set_atomic_write_hook(slow_disk);
  std::vector<double> during;
  for (int round = 0; round < 3; ++round) {
    CharProfile pilot;
    pilot.name = "Bench Pilot " + std::to_string(round);
    store_set_character(pilot);
    writing = false;
    save_pilot_store(true);
    while (!writing) frame();
    const auto started = Clock::now();
    while (Clock::now() - started < kSlowDisk) during.push_back(frame());
    wait_for_pilot_saves();
  }
  set_atomic_write_hook(nullptr);

  std::printf("JOURNAL frames, wall time, with the disk taking %lld ms a write\n",
              static_cast<long long>(kSlowDisk.count()));
  print("no write under way", quiet);
  print("while a save is written", during);
  stop_pilot_saver();
  ImGui::DestroyContext();
  std::filesystem::remove_all(dir);
  return 0;
}
