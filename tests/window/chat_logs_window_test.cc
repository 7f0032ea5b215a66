// Chat logs in the real window. A Linux player whose game runs under Steam's Proton:
// ticking "Enable Log Reading" in ROOT finds the game's chat logs inside the Proton
// prefix. A pilot who plays two clients, in German and then in French: the marker
// follows the imported pilot's own log and only the game's own lines.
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
#include <vector>

#include "chat_logs/chat_log_follower.h"
#include "shell/pump.h"
#include "chat_logs/log_files.h"
#include "map/pilot_card.h"
#include "shell/window_runner.h"

#include "frame_capture.h"
#include "map/star_map_state.h"
#include "shell/program.h"
#include "store/pilot_store.h"
#include "store/store_location.h"
#include "support/paths.h"
#include "text/widget_probe.h"
#include "views/root/root_state.h"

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
      status = root_part(app).log_dir_status;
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

// The real follower on its own thread, under the pump; no web jobs.
JobStarters follower_only() {
  JobStarters jobs;
  jobs.price = [](auto&&...) {};
  jobs.kills = [](auto&&...) {};
  jobs.feed = [](auto&&...) {};
  jobs.now_stamp = [] { return std::string(); };
  jobs.stamp_at = [](double) { return std::string(); };
  jobs.follower = [](std::string folder, LogPilot pilot) {
    return start_chat_log_follower(std::move(folder), {}, std::move(pilot));
  };
  return jobs;
}

TEST(ChatLogsWindow, TheMarkerStaysWithTheImportedPilotInEveryLanguage) {
  using test::append_bytes;
  using test::chat_line;
  using test::local_log;
  using test::utf16le;
  using test::write_bytes;
  test::TempDir dir;
  const std::filesystem::path logs = dir.path() / "Chatlogs";
  std::filesystem::create_directories(logs);
  EnvFor data_home("XDG_DATA_HOME", (dir.path() / "data").string());
  reset_shared_store_for_tests();
  // Ria Ashdown (90000001) plays a German client; Troll Pilot's English client wrote last.
  const auto ria_de = logs / "Lokal_20261216_040000_90000001.txt";
  const auto troll = logs / "Local_20261216_040100_90000002.txt";
  const auto ria_fr = logs / "Local_20261216_041000_90000001.txt";
  auto german = [](std::u16string_view system) {
    return chat_line(u"EVE-System", u"Chatkanal geändert zu Lokal: " + std::u16string(system) + u"*");
  };
  auto french = [](std::u16string_view system) {
    return chat_line(u"Système EVE", u"Canal changé en Local : " + std::u16string(system) + u"*");
  };
  write_bytes(ria_de, local_log(u"Ria Ashdown", german(u"Skarkon"), u"Lokal"));
  test::set_age(ria_de, -300);
  write_bytes(troll, local_log(u"Troll Pilot", test::marker_line(u"Jita")));
  test::set_age(troll, -200);

  const JobStarters jobs = follower_only();
  std::vector<std::string> places;  // every system the pilot was shown in, in order
  std::vector<std::string> failures;
  std::optional<ImVec2> follow_button;
  std::unique_ptr<ProbeRecording> recording;
  int step = 0;
  auto step_started = std::chrono::steady_clock::now();
  std::string capture_as;  // a frame to come is written under this name
  int capture_in = 0;      // frames until then: the map centres, the marker settles
  std::string card;
  const std::filesystem::path shots = test::binary_dir() / "screenshots";
  std::filesystem::create_directories(shots);

  ProgramProbe probe;
  probe.pump = [](App&, double) {};
  probe.after_update = [&](App& app, WindowCommands& window, int n) {
    request_continuous_frames();
    run_background_tick(app, n, jobs);
    if (places.empty() || places.back() != app.location) places.push_back(app.location);
    auto next = [&] {
      ++step;
      step_started = std::chrono::steady_clock::now();
    };
    if (std::chrono::steady_clock::now() - step_started > test::kDeadline) {
      failures.push_back("step " + std::to_string(step) + " never came: at \"" + app.location + "\"");
      window.close();
      return;
    }
    if (!capture_as.empty()) return;  // the picture first
    switch (step) {
      case 0:
        app.current_tab = Tab::Main;
        star_map_part(app).first_show = false;
        star_map_part(app).zoom = 3;
        app.follow_pilot = true;
        app.character = CharProfile{.id = 90000001, .name = "Ria Ashdown"};
        app.log_read = true;
        app.log_dir = logs.string();
        recording = std::make_unique<ProbeRecording>();
        next();
        break;
      case 1:  // the German client's first line, although the other client's log is newer
        if (const ProbeControl* c = recording->probe().find_control(ControlKind::Toggle, "korva_follow_toggle"))
          follow_button = c->rect.GetCenter();
        recording.reset();  // the old one ends before the next begins
        recording = std::make_unique<ProbeRecording>();
        if (app.location != "Skarkon" || !app.pilot_system) break;
        recording.reset();
        capture_as = "map_pilot_two_clients.png";
        capture_in = 4;
        next();
        break;
      case 2:  // the German client jumps
        append_bytes(ria_de, utf16le(german(u"Josameto")));
        next();
        break;
      case 3:
        if (app.location != "Josameto") break;
        // The other client jumps; pilots in Ria's Local type and quote the marker; then a
        // third client opens its log, which the follower can only see after reading all that.
        append_bytes(troll, utf16le(test::marker_line(u"Amarr")));
        append_bytes(ria_de, utf16le(chat_line(u"Troll Pilot", u"Channel changed to Local : Jita") +
                                     chat_line(u"Troll Pilot", u"Chatkanal geändert zu Lokal: Jita*") +
                                     chat_line(u"Someone", u"\"EVE System > Channel changed to Local : Amarr\"")));
        write_bytes(logs / "Local_20261216_040500_90000003.txt", local_log(u"Third Pilot", test::marker_line(u"Hek")));
        next();
        break;
      case 4:
        if (!app.log_listing || app.log_listing->count != 3 || app.pilot_travel < 1) break;
        capture_as = "map_pilot_others_typing.png";
        capture_in = 4;
        next();
        break;
      case 5:  // Ria relogs with a French client
        write_bytes(ria_fr, local_log(u"Ria Ashdown", french(u"Dodixie")));
        next();
        break;
      case 6:
        if (app.location != "Dodixie" || !app.pilot_system) break;
        append_bytes(ria_fr, utf16le(french(u"J123450")));  // into wormhole space
        next();
        break;
      case 7:
        if (app.location != "J123450") break;
        if (follow_button) glfwSetCursorPos(glfwGetCurrentContext(), follow_button->x, follow_button->y);
        card = pilot_card_text(app.location, app.pilot_system, app.follow_pilot);
        next();
        break;
      case 8:
      case 9:
        next();  // the pointer reaches the button, the card opens
        if (step == 10) capture_as = "map_pilot_wormhole.png", capture_in = 2;
        break;
      case 10:
        app.current_tab = Tab::Root;
        root_part(app).log_section_open = true;
        next();
        break;
      case 11:
      case 12:
        next();
        if (step == 13) capture_as = "root_chat_logs_followed.png", capture_in = 2;
        break;
      default:
        window.close();
    }
  };
  probe.after_render = [&](App&, int) {
    if (capture_as.empty() || --capture_in > 0) return;
    EXPECT_TRUE(test::write_png(test::capture_frame(), shots / capture_as));
    capture_as.clear();
  };
  ASSERT_EQ(run_program(probe), 0);
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(places, (std::vector<std::string>{"", "Skarkon", "Josameto", "Dodixie", "J123450"}))
      << "never another pilot's system, never a typed one";
  EXPECT_TRUE(follow_button.has_value());
  EXPECT_EQ(card, "In J123450, outside the map");
  reset_shared_store_for_tests();
}

}  // namespace
}  // namespace korva
