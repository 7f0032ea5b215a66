// The chat-log card of ROOT with a folder the game has filled for years: 20,000 Local
// logs (the game never prunes it). Prints the CPU time of one listing of the folder
// (what each frame paid while the card listed the folder itself) and of a ROOT frame
// with the card open on that folder and on an empty one; their difference is what
// the folder costs a frame now (target < 0.1 ms).
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "chat_logs/chat_log_follower.h"
#include "headless_shell.h"
#include "views/root/root_state.h"

namespace {

constexpr int kLogs = 20000;

// kLogs empty Local logs of three pilots, one a minute, the newest last.
void fill_folder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const auto now = std::filesystem::file_time_type::clock::now();
  for (int i = 0; i < kLogs; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Local_2020%04d_%06d_%d.txt", 101 + i / 1000, i % 1000, 90000001 + i % 3);
    const std::filesystem::path file = folder / name;
    std::ofstream(file).put('\n');
    std::filesystem::last_write_time(file, now - std::chrono::minutes(kLogs - i));
  }
}

}  // namespace

int main() {
  using namespace korva;
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("korva_bench_chat_logs_" + std::to_string(::getpid()));
  std::filesystem::remove_all(scratch);
  ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
  const std::filesystem::path full = scratch / "Chatlogs";
  const std::filesystem::path empty = scratch / "empty";
  fill_folder(full);
  std::filesystem::create_directories(empty);

  bench::start_headless_gui();
  std::unique_ptr<bench::HeadlessShell> shell = bench::headless_shell((scratch / "bench-pilot.korva").string());
  if (!shell) return 1;
  App& app = shell->app;
  auto frame = [&] { shell->frame(); };

  std::printf("ROOT chat-log card with %d Local logs, CPU time\n", kLogs);
  // The follower's read from a fresh cursor: the listing, then the newest log opened.
  const auto follower_listing = [](const std::filesystem::path& folder) {
    ChatLogCursor cursor;
    (void)poll_local_chat_log(cursor, folder);
    return cursor.listing;
  };
  const bench::Stats listing = bench::time_each(20, [&] { (void)follower_listing(full); });
  std::printf("  one read of the folder     mean %.4f ms  p50 %.4f ms  p99 %.4f ms  (each frame's cost before)\n",
              listing.mean_ms, listing.p50_ms, listing.p99_ms);

  // As the running follower leaves it: its folder and its last listing of it.
  app.current_tab = Tab::Root;
  app.log_read = true;
  root_part(app).log_section_open = true;
  constexpr int kFrames = 2000;
  auto measure = [&](const std::filesystem::path& folder, const char* label) {
    app.log_dir = folder.string();
    app.log_follow_dir = app.log_dir;
    app.log_listing = follower_listing(folder);
    app.log_followed = FollowedLog{app.log_listing->newest, "Ria Ashdown"};
    for (int i = 0; i < 60; ++i) frame();
    const bench::Stats s = bench::time_each(kFrames, frame);
    std::printf("  %-26s mean %.4f ms  p50 %.4f ms  p99 %.4f ms\n", label, s.mean_ms, s.p50_ms, s.p99_ms);
    return s;
  };
  const bench::Stats with_logs = measure(full, "ROOT frame, 20,000 logs");
  const bench::Stats without = measure(empty, "ROOT frame, empty folder");
  std::printf("  the folder's cost per frame: %.4f ms (p50 %.4f ms; target < 0.1 ms)\n",
              with_logs.mean_ms - without.mean_ms, with_logs.p50_ms - without.p50_ms);
  ImGui::DestroyContext();
  std::filesystem::remove_all(scratch);
  return 0;
}
