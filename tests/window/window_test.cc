// The program's own window under a virtual X server: the window it opens, the
// pixels of its first frames, and each way out saving the pilot store.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "frame_capture.h"
#include "shell/program.h"
#include "ui/texture_cache.h"
#include "platform/instance_lock.h"
#include "shell/app.h"
#include "store/pilot_store.h"
#include "store/store_claim.h"
#include "store/store_files.h"
#include "store/store_operations.h"
#include "support/paths.h"

namespace korva {
namespace {

// The program as it runs, with a pump that starts no web requests.
ProgramProbe quiet_probe() {
  ProgramProbe probe;
  probe.pump = [](App&, double) {};
  return probe;
}

class ProgramWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    reset_shared_store_for_tests();
  }
  std::filesystem::path pilot_file() const { return data.path() / "korva-db" / "pilot.korva"; }
  test::TempDir data;
};

TEST_F(ProgramWindow, OpensFixedUndecoratedAndDrawsTheChrome) {
  int width = 0, height = 0, decorated = -1, floating = -1;
  test::Capture frame;
  ProgramProbe probe = quiet_probe();
  probe.after_update = [&](App& app, WindowCommands& window, int n) {
    GLFWwindow* w = glfwGetCurrentContext();
    glfwGetWindowSize(w, &width, &height);
    decorated = glfwGetWindowAttrib(w, GLFW_DECORATED);
    floating = glfwGetWindowAttrib(w, GLFW_FLOATING);
    if (n == 1) app.current_tab = Tab::Missions;  // the dot grid shows on this tab
    if (n == 4) window.close();
  };
  probe.after_render = [&](App&, int n) {
    if (n == 3) frame = test::capture_frame();
  };
  ASSERT_EQ(run_program(probe), 0);
  EXPECT_EQ(width, 895);
  EXPECT_EQ(height, 1008);
  EXPECT_EQ(decorated, GLFW_FALSE);
  EXPECT_EQ(floating, GLFW_FALSE);
  ASSERT_EQ(frame.width, 895);
  ASSERT_EQ(frame.height, 1008);
  auto rgb = [&](int x, int y) {
    const std::uint8_t* p = frame.at(x, y);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // Content area: opaque black behind the tab, right of the mission body's panels;
  // the frame picture's tab plates are light grey-green; the shown tab's label is
  // bright green somewhere on its plate.
  EXPECT_EQ(rgb(860, 600), (std::array<int, 3>{0, 0, 0}));
  const auto plate = rgb(60, 960);
  EXPECT_GT(plate[1], 60);
  EXPECT_GT(plate[1], plate[2]);
  bool green_label = false;
  for (int x = 110; x < 203 && !green_label; ++x) {
    for (int y = 970; y < 990; ++y) {
      const auto c = rgb(x, y);
      if (c[1] > 200 && c[0] < 150) green_label = true;
    }
  }
  EXPECT_TRUE(green_label) << "MISSIONS label drawn in the shown tab's green";
  // The separator under the header, 3 + 49 units into the content area.
  EXPECT_EQ(rgb(300, 26 + 3 + 49), (std::array<int, 3>{70, 70, 70}));
}

TEST_F(ProgramWindow, AProgramCloseLeavesTheSaveToPower) {
  ProgramProbe probe = quiet_probe();
  probe.after_update = [&](App&, WindowCommands& window, int n) {
    if (n == 2) window.close();
  };
  ASSERT_EQ(run_program(probe), 0);
  // A close through the program itself (POWER's close) does not save on the way out.
  EXPECT_FALSE(std::filesystem::exists(pilot_file()));
}

TEST_F(ProgramWindow, WindowManagerCloseSavesFirst) {
  ProgramProbe probe = quiet_probe();
  probe.after_update = [&](App&, WindowCommands&, int n) {
    if (n == 2) glfwSetWindowShouldClose(glfwGetCurrentContext(), GLFW_TRUE);
  };
  ASSERT_EQ(run_program(probe), 0);
  EXPECT_TRUE(std::filesystem::exists(pilot_file()));
}

TEST_F(ProgramWindow, StopSignalSavesFirst) {
  ProgramProbe probe = quiet_probe();
  probe.after_update = [&](App&, WindowCommands&, int n) {
    if (n == 2) std::raise(SIGTERM);
  };
  ASSERT_EQ(run_program(probe), 0);
  EXPECT_TRUE(std::filesystem::exists(pilot_file()));
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  read_whole_file(path, bytes);
  return bytes;
}

int full_disk(const std::filesystem::path& target) { return target.filename() == "pilot.korva" ? ENOSPC : 0; }

// The window manager's close (as POWER) when the save fails: the window stays with
// the reason; quitting without saving then ends with a failure status, the file as
// it was.
TEST_F(ProgramWindow, ACloseWhoseSaveFailsKeepsTheWindow) {
  update_shared_store([](Store& s) { s.location = "Jita"; });
  save_pilot_store_and_wait(true);
  const auto intact = file_bytes(pilot_file());
  set_write_fault_hook(full_disk);
  bool refused = false;
  int frames_after = 0;
  ProgramProbe probe = quiet_probe();
  probe.after_update = [&](App& app, WindowCommands& window, int n) {
    if (n == 2) {
      update_shared_store([](Store& s) { s.notes["Amarr"] = "Docked."; });
      glfwSetWindowShouldClose(glfwGetCurrentContext(), GLFW_TRUE);
    }
    if (app.close_refused) {
      refused = true;
      if (++frames_after == 3) window.close();  // QUIT WITHOUT SAVING
    }
  };
  EXPECT_EQ(run_program(probe), kExitUnsaved);
  set_write_fault_hook(nullptr);
  EXPECT_TRUE(refused);
  EXPECT_EQ(frames_after, 3) << "frames went on after the refused close";
  EXPECT_EQ(file_bytes(pilot_file()), intact);
}

// A second start on the same data opens no second writer: it says so and ends.
TEST_F(ProgramWindow, ASecondStartIsRefusedAndSaysSo) {
  std::filesystem::create_directories(pilot_file().parent_path());
  // The first instance's lock (held here as another open of the lock file would be).
  LockAttempt first = take_instance_lock(pilot_file().parent_path() / kDataFolderLockName);
  ASSERT_EQ(first.result, LockTake::Taken);
  bool app_built = false;
  int message_frames = 0;
  ProgramProbe probe = quiet_probe();
  probe.after_update = [&](App&, WindowCommands& window, int) {
    app_built = true;
    window.close();
  };
  probe.after_message_frame = [&](WindowCommands& window, int n) {
    message_frames = n + 1;
    if (n != 2) return;
    // KORVA_WINDOW_SHOTS=<folder>: the message as the player sees it.
    if (const char* shots = std::getenv("KORVA_WINDOW_SHOTS"))
      test::write_png(test::capture_frame(), std::filesystem::path(shots) / "second_start.png");
    window.close();
  };
  EXPECT_EQ(run_program(probe), kExitAlreadyRunning);
  EXPECT_FALSE(app_built);
  EXPECT_EQ(message_frames, 3) << "the message window was shown";
  EXPECT_FALSE(std::filesystem::exists(pilot_file()));
  // The first one gone, the next start runs.
  first.lock.release();
  EXPECT_EQ(run_program(probe), 0);
  EXPECT_TRUE(app_built);
}

}  // namespace
}  // namespace korva
