// The file-system calls the program makes while it shows the ROOT tab and nobody
// touches it. The window opens on ROOT with a pilot file saved in a scratch data
// folder; after two seconds the run marks the start of the measured span with a
// call that names "/korva-bench-begin", and its end with "/korva-bench-end", so a
// trace shows which calls fall between them. Run it under a display and strace:
//   xvfb-run -a -s "-screen 0 1280x1100x24" strace -f -e trace=file,desc -o trace.txt bench_root_files 4
//   sed -n '/korva-bench-begin/,/korva-bench-end/p' trace.txt | grep -vc 'korva-bench'
// Prints the frames drawn and the seconds measured, for the calls a second and a frame.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/program.h"
#include "store/pilot_store.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("bench-root-" + std::to_string(::getpid()));
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  using Clock = std::chrono::steady_clock;
  Clock::time_point start{}, measured_from{}, measured_to{};
  int frames_from = 0, frames_to = 0;
  enum class Span { Before, Measuring, Done } span = Span::Before;
  korva::ProgramProbe probe;
  probe.pump = [](korva::App&, double) {};  // no web requests
  probe.after_update = [&](korva::App& app, korva::WindowCommands& window, int n) {
    if (n == 0) {
      start = Clock::now();
      app.current_tab = korva::Tab::Root;
      korva::save_pilot_store(true);  // a pilot file to describe
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (span == Span::Before && elapsed >= 2.0) {  // start-up, the first frames and the save left out
      span = Span::Measuring;
      measured_from = Clock::now();
      frames_from = n;
      [[maybe_unused]] const int marked = ::access("/korva-bench-begin", F_OK);
    } else if (span == Span::Measuring && elapsed >= 2.0 + seconds) {
      span = Span::Done;
      measured_to = Clock::now();
      frames_to = n;
      [[maybe_unused]] const int marked = ::access("/korva-bench-end", F_OK);
      window.close();
    }
  };
  korva::run_program(probe);
  const double wall = std::chrono::duration<double>(measured_to - measured_from).count();
  std::printf("ROOT shown for %.1f s between the marks: %d frames (%.1f a second)\n", wall, frames_to - frames_from,
              wall > 0 ? (frames_to - frames_from) / wall : 0.0);
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  korva::stop_pilot_saver();
  std::fflush(nullptr);
  std::_Exit(0);
}
