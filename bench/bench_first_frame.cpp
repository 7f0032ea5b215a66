// The real window's start: from the process's main to its first frame drawn, at a
// desktop scale given as X desktops give it (Xft.dpi: 96 is 100 %, 144 is 150 %,
// 192 is 200 %). Each start is a process of its own (the fonts, the pack and the
// window system start once a process); prints each start and their median.
//   xvfb-run -a -s "-screen 0 2000x2100x24" bench_first_frame 192 7
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "shell/program.h"
#include "store/pilot_store.h"
#include "support/x_desktop.h"

namespace {

using Clock = std::chrono::steady_clock;

// One start: prints "first frame <ms> ms, window <w> x <h>, framebuffer <w> x <h>".
int one_start(Clock::time_point began) {
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("bench-first-frame-" + std::to_string(::getpid()));
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  double first_ms = 0;
  int ww = 0, wh = 0, fw = 0, fh = 0;
  korva::ProgramProbe probe;
  probe.pump = [](korva::App&, double) {};
  probe.after_render = [&](korva::App&, int n) {
    if (n != 0) return;
    first_ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    GLFWwindow* w = glfwGetCurrentContext();
    glfwGetWindowSize(w, &ww, &wh);
    glfwGetFramebufferSize(w, &fw, &fh);
  };
  probe.after_update = [](korva::App&, korva::WindowCommands& window, int n) {
    if (n >= 1) window.close();
  };
  korva::run_program(probe);
  std::printf("first frame %.1f ms, window %d x %d, framebuffer %d x %d\n", first_ms, ww, wh, fw, fh);
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  korva::stop_pilot_saver();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point began = Clock::now();
  if (argc > 1 && std::string(argv[1]) == "--one") return one_start(began);
  const int dpi = argc > 1 ? std::atoi(argv[1]) : 96;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (!korva::test::set_x_desktop_dpi(dpi)) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const std::string command = "\"" + std::filesystem::read_symlink("/proc/self/exe").string() + "\" --one";
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return 1;
    char line[256] = {};
    double ms = 0;
    while (std::fgets(line, sizeof line, out) != nullptr) {
      if (std::sscanf(line, "first frame %lf", &ms) == 1) std::printf("  %s", line);
    }
    pclose(out);
    if (ms > 0) times.push_back(ms);
  }
  if (times.empty()) return 1;
  std::sort(times.begin(), times.end());
  std::printf("Xft.dpi %d: time to the first frame, median of %zu starts: %.1f ms (fastest %.1f)\n", dpi,
              times.size(), times[times.size() / 2], times.front());
  return 0;
}
