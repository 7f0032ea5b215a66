// Writes a PNG of the program's window for each tab: screenshots <folder>.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "frame_capture.h"
#include "shell/program.h"
#include "shell/window_frame.h"
#include "support/paths.h"

int main(int argc, char** argv) {
  const std::filesystem::path out = argc > 1 ? argv[1] : "screenshots";
  std::filesystem::create_directories(out);
  korva::test::TempDir data;  // the pilot's files stay out of the real data folder
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  constexpr int kFramesPerTab = 3;
  int written = 0;
  korva::ProgramProbe probe;
  probe.pump = [](korva::App&, double) {};  // no web requests from here
  probe.after_update = [](korva::App& app, korva::WindowCommands& window, int frame) {
    const std::size_t tab = static_cast<std::size_t>(frame / kFramesPerTab);
    if (tab + 1 >= korva::kTabCells.size()) {
      window.close();
      return;
    }
    // The tab shown from the next frame on, as the tab bar sets it.
    if (frame % kFramesPerTab == kFramesPerTab - 1 && korva::kTabCells[tab + 1].tab) {
      app.current_tab = *korva::kTabCells[tab + 1].tab;
    }
  };
  probe.after_render = [&](korva::App&, int frame) {
    const std::size_t tab = static_cast<std::size_t>(frame / kFramesPerTab);
    if (frame % kFramesPerTab != 1 || tab + 1 >= korva::kTabCells.size()) return;
    std::string name(korva::kTabCells[tab].label);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto path = out / (name + ".png");
    if (korva::test::write_png(korva::test::capture_frame(), path)) {
      std::printf("%s\n", path.c_str());
      ++written;
    }
  };
  const int code = korva::run_program(probe);
  std::fflush(nullptr);
  std::_Exit(code == 0 && written == 8 ? 0 : 1);
}
