// A Linux player whose game runs under Steam's Proton: ticking "Enable Log Reading"
// in ROOT, in the real window, finds the game's chat logs inside the Proton prefix.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui_impl_glfw.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "frame_capture.h"
#include "shell/program.h"
#include "shell/widgets/widget_probe.h"
#include "store/pilot_store.h"
#include "store/store_location.h"
#include "support/paths.h"

namespace korva {
namespace {

// Sets an environment variable for the test's length.
class EnvFor {
 public:
  EnvFor(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvFor() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  EnvFor(const EnvFor&) = delete;
  EnvFor& operator=(const EnvFor&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A Local log as the game writes it: UTF-16 little-endian with a byte-order mark.
void write_local_log(const std::filesystem::path& path, std::string_view ascii) {
  std::ofstream out(path, std::ios::binary);
  out.put('\xFF');
  out.put('\xFE');
  for (char c : ascii) {
    out.put(c);
    out.put('\0');
  }
}

TEST(ChatLogsWindow, TickingLogReadingFindsTheProtonPrefix) {
  test::TempDir dir;
  const std::filesystem::path home = dir.path() / "home";
  const std::filesystem::path chat_logs = home / ".local/share/Steam/steamapps/compatdata/8500/pfx/drive_c/users/"
                                                 "steamuser/Documents/EVE/logs/Chatlogs";
  std::filesystem::create_directories(chat_logs);
  write_local_log(chat_logs / "Local_20261215_101500_90000001.txt",
                  "\r\n  Channel ID:      local\r\n[ 2026.12.15 10:15:02 ] EVE System > Channel changed to Local : Jita\r\n");
  std::filesystem::create_directories(dir.path() / "config");
  EnvFor data_home("XDG_DATA_HOME", (dir.path() / "data").string());
  EnvFor home_env("HOME", home.string());
  EnvFor config_env("XDG_CONFIG_HOME", (dir.path() / "config").string());
  EnvFor user("USER", "ria");
  reset_shared_store_for_tests();

  std::unique_ptr<ProbeRecording> recording;
  std::optional<ImVec2> toggle;
  bool log_read = false;
  std::string log_dir, status;
  test::Capture card;
  ProgramProbe probe;
  probe.pump = [](App&, double) {};
  probe.after_update = [&](App& app, WindowCommands& window, int n) {
    GLFWwindow* w = glfwGetCurrentContext();
    if (n == 1) app.current_tab = Tab::Root;
    if (n == 4) recording = std::make_unique<ProbeRecording>();  // records frame 5
    if (n == 5) {
      if (const ProbeControl* c = recording->probe().find_control(ControlKind::Toggle, "Enable Log Reading"))
        toggle = c->rect.GetCenter();
      recording.reset();
      if (toggle) glfwSetCursorPos(w, toggle->x, toggle->y);
    }
    // A press as the window system delivers it; the release follows in the next frame.
    if (n == 7 && toggle) ImGui_ImplGlfw_MouseButtonCallback(w, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    if (n == 8 && toggle) ImGui_ImplGlfw_MouseButtonCallback(w, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    if (n == 14) {
      log_read = app.log_read;
      log_dir = app.log_dir;
      status = app.log_dir_status;
      window.close();
    }
  };
  probe.after_render = [&](App&, int n) {
    if (n == 13) card = test::capture_frame();
  };
  ASSERT_EQ(run_program(probe), 0);
  ASSERT_TRUE(toggle.has_value()) << "the switch is drawn on ROOT";
  EXPECT_TRUE(log_read);
  EXPECT_EQ(std::filesystem::path(log_dir), chat_logs);
  EXPECT_EQ(status, "found automatically");
  EXPECT_EQ(load_pilot_file(pilot_store_path()).log_dir, log_dir) << "the folder is kept in the pilot file";
  const std::filesystem::path shots = test::binary_dir() / "screenshots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(test::write_png(card, shots / "root_chat_logs_proton.png"));
  reset_shared_store_for_tests();
}

}  // namespace
}  // namespace korva
