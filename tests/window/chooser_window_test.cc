// The folder chooser in the program's own window: the window keeps drawing, with no
// input at all, while the chooser is open; its answer moves the pilot file; and a
// chooser still open when the window closes is closed with it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "shell/program.h"
#include "store/pilot_store.h"
#include "store/store_location.h"
#include "support/paths.h"

namespace korva {
namespace {

// A chooser stand-in that writes its process id, then waits for the latch file (two
// minutes only a hang takes) and picks `folder`.
void install_chooser(const std::filesystem::path& bin, const std::filesystem::path& dir,
                     const std::filesystem::path& folder) {
  std::filesystem::create_directories(bin);
  const auto q = [](const std::filesystem::path& p) { return "'" + p.string() + "'"; };
  std::ofstream(bin / "zenity") << "#!/bin/sh\necho $$ > " << q(dir / "chooser-pid") << "\nn=0\nwhile [ ! -f "
                                << q(dir / "latch") << " ] && [ $n -lt 6000 ]; do sleep 0.02; n=$((n+1)); done\n"
                                << "printf '%s\\n' " << q(folder) << "\n";
  ::chmod((bin / "zenity").c_str(), 0755);
}

class ChooserWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (dir_.path() / "data").c_str(), 1);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", ((dir_.path() / "bin").string() + ":" + old_path_).c_str(), 1);
    std::filesystem::create_directories(chosen_);
    install_chooser(dir_.path() / "bin", dir_.path(), chosen_);
    reset_shared_store_for_tests();
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    reset_shared_store_for_tests();
  }
  test::TempDir dir_;
  std::filesystem::path chosen_ = dir_.path() / "chosen";
  std::string old_path_;
};

TEST_F(ChooserWindow, TheWindowDrawsWhileTheChooserIsOpenAndTakesItsAnswer) {
  constexpr int kFramesWhileOpen = 12;  // each a quarter second apart at most, with no input
  int asked_at = -1, open_frames = 0;
  ProgramProbe probe;
  probe.pump = [](App&, double) {};
  probe.after_update = [&](App& app, WindowCommands& window, int n) {
    if (n == 0) app.current_tab = Tab::Root;
    if (n == 3 && ask_for_folder(app.folder_ask, ChooserFor::PilotFolder)) asked_at = n;  // as Browse does
    if (asked_at < 0 || n <= asked_at) return;
    if (folder_chooser_open(app.folder_ask)) {
      // Only when the chooser has started and the frames went on does it answer.
      if (open_frames < kFramesWhileOpen && std::filesystem::exists(dir_.path() / "chooser-pid") &&
          ++open_frames == kFramesWhileOpen)
        std::ofstream(dir_.path() / "latch") << "go";
      return;
    }
    if (app.pilot_path == chosen_ / "pilot.korva") window.close();
  };
  ASSERT_EQ(run_program(probe), 0);
  EXPECT_EQ(open_frames, kFramesWhileOpen);
  EXPECT_EQ(pilot_store_path(), chosen_ / "pilot.korva");
}

TEST_F(ChooserWindow, AChooserStillOpenClosesWithTheWindow) {
  ProgramProbe probe;
  probe.pump = [](App&, double) {};
  probe.after_update = [&](App& app, WindowCommands& window, int n) {
    if (n == 3) ask_for_folder(app.folder_ask, ChooserFor::PilotFolder);
    // POWER once the chooser has started.
    if (n > 3 && std::filesystem::exists(dir_.path() / "chooser-pid")) window.close();
  };
  ASSERT_EQ(run_program(probe), 0);
  int pid = 0;
  std::ifstream(dir_.path() / "chooser-pid") >> pid;
  ASSERT_GT(pid, 0);
  // The chooser's thread reaps it once it has gone; two minutes only a hang takes.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(::kill(pid, 0), 0) << "the chooser was left open";
  EXPECT_EQ(pilot_store_path(), default_pilot_store_path()) << "its answer went nowhere";
}

}  // namespace
}  // namespace korva
