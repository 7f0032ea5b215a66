// The start beside many kept files: a sync tool that made hundreds of large copies
// in the data folder. Makes a scratch data folder holding COUNT files named as the
// app keeps files aside, MB megabytes each (sealed pilot files, so each one opens),
// then times the look the start makes for them (find_kept_files, once warm) and,
// under a display, the real window's start to its first frame, each start a process
// of its own:
//   xvfb-run -a -s "-screen 0 1280x1100x24" bench_kept_files 300 5 5
// `bench_kept_files --make DATA COUNT MB` only makes such a data folder, and
// `bench_kept_files --one DATA` is one start on it (for farm-bench's whole-process
// timer).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "shell/program.h"
#include "store/kept_files.h"
#include "store/pilot_store.h"
#include "store/store_envelope.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// One start on `data`: prints "first frame <ms> ms".
int one_start(const char* data, Clock::time_point began) {
  setenv("XDG_DATA_HOME", data, 1);
  double first_ms = 0;
  korva::ProgramProbe probe;
  probe.pump = [](korva::App&, double) {};
  probe.after_render = [&](korva::App&, int n) {
    if (n == 0) first_ms = ms_since(began);
  };
  probe.after_update = [](korva::App&, korva::WindowCommands& window, int n) {
    if (n >= 1) window.close();
  };
  korva::run_program(probe);
  std::printf("first frame %.1f ms\n", first_ms);
  korva::stop_pilot_saver();
  std::fflush(nullptr);
  std::_Exit(0);
}

// COUNT sealed files of about `mb` megabytes under kept names in `folder`.
void make_kept_files(const std::filesystem::path& folder, int count, int mb) {
  std::filesystem::create_directories(folder);
  std::mt19937_64 random(7);
  std::string text = "{\"journal\":[{\"text\":\"";
  const std::size_t bytes = static_cast<std::size_t>(mb) << 20;
  while (text.size() < bytes) text += static_cast<char>('a' + random() % 26);  // hardly compresses
  text += "\"}]}";
  korva::StoreKey key;
  korva::build_store_key(key);
  const std::vector<std::uint8_t> sealed = korva::seal_store_envelope(text, key);
  for (int i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "pilot.korva.other-20240101T%02d%02d%02dZ", i / 3600, i / 60 % 60, i % 60);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(sealed.data()), static_cast<std::streamsize>(sealed.size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point began = Clock::now();
  if (argc > 2 && std::string(argv[1]) == "--one") return one_start(argv[2], began);
  if (argc > 4 && std::string(argv[1]) == "--make") {
    make_kept_files(std::filesystem::path(argv[2]) / "korva-db", std::atoi(argv[3]), std::atoi(argv[4]));
    return 0;
  }
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const int mb = argc > 2 ? std::max(0, std::atoi(argv[2])) : 5;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("bench-kept-" + std::to_string(::getpid()));
  const std::filesystem::path folder = data / "korva-db";
  make_kept_files(folder, count, mb);
  std::printf("%d kept files of %d MB in %s\n", count, mb, folder.c_str());

  std::vector<double> looks;
  for (int i = 0; i < runs + 1; ++i) {  // the first warms the page cache
    const Clock::time_point t0 = Clock::now();
    const std::vector<korva::KeptFile> found = korva::find_kept_files(folder / "pilot.korva", folder);
    if (i > 0) looks.push_back(ms_since(t0));
    if (found.size() != static_cast<std::size_t>(count)) std::printf("found %zu, not %d\n", found.size(), count);
  }
  std::sort(looks.begin(), looks.end());
  std::printf("the look for kept files, median of %d: %.1f ms (fastest %.1f)\n", runs, looks[looks.size() / 2],
              looks.front());

  if (std::getenv("DISPLAY") == nullptr) {
    std::printf("no display: the window's start is not timed\n");
  } else {
    std::vector<double> starts;
    const std::string command = "\"" + std::filesystem::read_symlink("/proc/self/exe").string() + "\" --one \"" +
                                data.string() + "\"";
    for (int i = 0; i < runs; ++i) {
      FILE* out = popen(command.c_str(), "r");
      if (out == nullptr) break;
      char line[256] = {};
      double ms = 0;
      while (std::fgets(line, sizeof line, out) != nullptr) std::sscanf(line, "first frame %lf", &ms);
      pclose(out);
      if (ms > 0) starts.push_back(ms);
    }
    if (!starts.empty()) {
      std::sort(starts.begin(), starts.end());
      std::printf("time to the first frame, median of %zu starts: %.1f ms (fastest %.1f)\n", starts.size(),
                  starts[starts.size() / 2], starts.front());
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return 0;
}
