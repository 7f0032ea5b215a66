// The frames the program draws a second while nobody touches it, counted at the
// buffer swap: each idle tab for `seconds` after two seconds of start-up, and then,
// with "chooser", while a folder chooser is open (a stand-in on PATH that answers
// after five seconds, as a player takes a while to pick a folder). Run it under a
// display, for example:
//   xvfb-run -a -s "-screen 0 1280x1100x24" bench_idle_frames 10 chooser
// Prints per tab the frames a second over the run and the longest gap between two
// swaps; for the chooser, the frames drawn while it was open and the longest gap.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "shell/program.h"
#include "store/pilot_store.h"

namespace {

struct Run {
  const char* name;
  korva::Tab tab;
  bool chooser = false;
};

struct Counted {
  double from = -1, to = -1;
  std::vector<double> swaps;
};

// Frames a second as the swaps' intervals give them: (swaps - 1) over the time from the
// first swap counted to the last.
void print(const Run& run, const Counted& c) {
  double longest = 0;
  for (std::size_t i = 1; i < c.swaps.size(); ++i) longest = std::max(longest, c.swaps[i] - c.swaps[i - 1]);
  const double span = c.swaps.size() > 1 ? c.swaps.back() - c.swaps.front() : 0.0;
  std::printf("%-24s %4zu swaps over %5.2f s: %5.2f frames a second, longest gap %5.3f s\n", run.name,
              c.swaps.size(), span, span > 0 ? static_cast<double>(c.swaps.size() - 1) / span : 0.0, longest);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const bool with_chooser = argc > 2 && std::string(argv[2]) == "chooser";
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("bench-idle-frames-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch / "bin");
  std::filesystem::create_directories(scratch / "home");
  setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
  setenv("HOME", (scratch / "home").c_str(), 1);
  // The chooser stand-in: open for five seconds, then it picks the home folder.
  const std::filesystem::path zenity = scratch / "bin" / "zenity";
  std::ofstream(zenity) << "#!/bin/sh\nsleep 5\nprintf '%s\\n' '" << (scratch / "home").string() << "'\n";
  ::chmod(zenity.c_str(), 0755);
  const std::string path = (scratch / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  setenv("PATH", path.c_str(), 1);

  std::vector<Run> runs = {{"MISSIONS", korva::Tab::Missions}, {"MINING", korva::Tab::Mining},
                           {"INDUSTRY", korva::Tab::Industry}, {"HISTORY", korva::Tab::History},
                           {"COLONIES", korva::Tab::Colonies}, {"JOURNAL", korva::Tab::Journal},
                           {"ROOT", korva::Tab::Root}};
  if (with_chooser) runs.push_back({"ROOT, the chooser open", korva::Tab::Root, true});
  std::vector<Counted> counted(runs.size());
  std::size_t current = 0;
  double phase_start = -1;
  bool chooser_asked = false;
  korva::ProgramProbe probe;
  probe.pump = [](korva::App&, double) {};  // no web requests
  probe.after_swap = [&](korva::App& app, int, double now) {
    if (current >= runs.size()) return;
    Counted& c = counted[current];
    if (phase_start < 0) {
      phase_start = now;
      app.current_tab = runs[current].tab;
    }
    const Run& run = runs[current];
    if (!run.chooser) {
      if (now - phase_start < 2.0) return;  // the tab's first frames left out
      if (c.from < 0) c.from = now;
      c.swaps.push_back(now);
      if (now - c.from >= seconds) {
        c.to = now;
        ++current;
        phase_start = -1;
      }
      return;
    }
    // As Browse asks: the frames drawn while the chooser is open are counted.
    if (now - phase_start < 2.0) return;
    if (!chooser_asked) {
      chooser_asked = korva::ask_for_folder(app.folder_ask, korva::ChooserFor::PilotFolder);
      c.from = now;
      return;
    }
    if (korva::folder_chooser_open(app.folder_ask)) {
      c.swaps.push_back(now);
      return;
    }
    c.to = now;
    ++current;
  };
  probe.after_update = [&](korva::App&, korva::WindowCommands& window, int) {
    if (current >= runs.size()) window.close();
  };
  korva::run_program(probe);
  for (std::size_t i = 0; i < runs.size(); ++i) print(runs[i], counted[i]);
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  korva::stop_pilot_saver();
  std::fflush(nullptr);
  std::_Exit(0);
}
