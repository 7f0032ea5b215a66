// The processor the program takes while it sits on the MAIN tab with nobody touching
// it: the star map asks for continuous frames, so where the swap does not wait for
// the display (no vsync) only the runner's own frame cap keeps it from drawing as
// fast as it can. Run it under a display without vsync, for example:
//   vblank_mode=0 LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1100x24" bench_idle_cpu 10
// Prints the process's processor time (user + system, all threads) per second of
// wall time over the run after the first two seconds, and the frames drawn a second.
// "bench_idle_cpu 10 bare" runs the window runner alone with a frame that costs next
// to nothing and asks for continuous frames, as MAIN does: on a busy or slow machine
// MAIN's own frames may already take longer than the display's interval, and then
// only the bare loop shows what the cap does.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <imgui.h>

#include "shell/program.h"
#include "shell/window_runner.h"
#include "store/pilot_store.h"

namespace {

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return secs(usage.ru_utime) + secs(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const bool bare = argc > 2 && std::string(argv[2]) == "bare";
  const std::filesystem::path data = std::filesystem::temp_directory_path() / ("bench-idle-" + std::to_string(::getpid()));
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  using Clock = std::chrono::steady_clock;
  Clock::time_point start{}, measured_from{};
  double cpu_from = 0;
  int frames_from = 0, frames = 0;
  bool measuring = false;
  // After each frame: the clock, the counts and the end of the run.
  auto step = [&](korva::App* app, korva::WindowCommands& window, int n) {
    frames = n;
    if (n == 0) {
      start = Clock::now();
      if (app != nullptr) app->current_tab = korva::Tab::Main;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (!measuring && elapsed >= 2.0) {  // start-up and the first frames left out
      measuring = true;
      measured_from = Clock::now();
      cpu_from = cpu_seconds();
      frames_from = n;
    }
    if (elapsed >= 2.0 + seconds) window.close();
  };
  korva::ProgramProbe probe;
  probe.pump = [](korva::App&, double) {};  // no web requests
  probe.after_update = [&](korva::App& app, korva::WindowCommands& window, int n) { step(&app, window, n); };
  if (bare) {
    korva::RunnerHooks hooks;
    int n = 0;
    hooks.frame = [&](korva::WindowCommands& window) {
      ImGui::Begin("bench");
      ImGui::TextUnformatted("continuous frames");
      ImGui::End();
      korva::request_continuous_frames();
      step(nullptr, window, n++);
    };
    korva::run_window(korva::main_window_options({}), hooks);
  } else {
    korva::run_program(probe);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - measured_from).count();
  const double cpu = cpu_seconds() - cpu_from;
  const int drawn = frames - frames_from;
  std::printf(
      "%s over %.1f s: %.1f %% of a core (processor time / wall time), %.1f frames a second, %.1f ms of "
      "processor a frame\n",
      bare ? "bare runner, continuous frames" : "idle MAIN tab", wall, 100.0 * cpu / wall, drawn / wall, drawn > 0 ? 1000.0 * cpu / drawn : 0.0);
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  korva::stop_pilot_saver();
  std::fflush(nullptr);
  std::_Exit(0);
}
