// The restart after TRY AGAIN or an erase: the program at its own path starts again,
// also once that file was replaced while the program ran (an upgrade), and it is
// given the restart's note and no other.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/restart.h"
#include "support/paths.h"

namespace korva {
namespace {

constexpr const char* kMarkerVariable = "KORVA_TEST_RESTART_MARKER";
constexpr const char* kNoteVariable = "KORVA_TEST_RESTART_WITH";
constexpr const char* kThisTest = "Restart.StartsTheFileNowAtTheProgramsPathAfterAnUpgrade";

// In the copy the test starts: its own file is replaced by a script that writes down
// the note it was given, as an upgrade replaces the program's file, and then it
// restarts with the note it was told to leave.
[[noreturn]] void replace_self_and_restart(const std::filesystem::path& marker, const char* note) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path script = self.string() + ".new";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"${" << kRestartNoteVariable << "-none}\" > '"
                        << marker.string() << ".new' && mv '" << marker.string() << ".new' '" << marker.string()
                        << "'\n";
  ::chmod(script.c_str(), 0755);
  std::filesystem::rename(script, self);
  restart_program(note != nullptr ? note : "");
}

// The running file replaced under it: /proc/self/exe then reads "<path> (deleted)",
// and what starts is the file now at <path>. It is given the note of this restart;
// one the restarting process was given itself goes no further.
TEST(Restart, StartsTheFileNowAtTheProgramsPathAfterAnUpgrade) {
  if (const char* marker = std::getenv(kMarkerVariable)) replace_self_and_restart(marker, std::getenv(kNoteVariable));
  const struct {
    const char* note;  // what the restart leaves; empty: nothing
    const char* seen;  // what the new process finds
  } cases[] = {{"read-changed", "read-changed"}, {"", "none"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    test::TempDir dir;
    const std::filesystem::path copy = dir.path() / "korva-db";
    const std::filesystem::path marker = dir.path() / "restarted";
    std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe"), copy);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv(kMarkerVariable, marker.c_str(), 1);
      ::setenv(kNoteVariable, c.note, 1);
      ::setenv(kRestartNoteVariable, "given-to-the-restarting-process", 1);
      const std::string filter = std::string("--gtest_filter=") + kThisTest;
      ::execl(copy.c_str(), copy.c_str(), filter.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 127) GTEST_SKIP() << "programs cannot be started from " << dir.path();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The restarted program runs on its own: waited for as long as a hang would take.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(marker)) << "the file now at the program's path started";
    std::ifstream in(marker);
    const std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, c.seen);
  }
}

// The note is the new process's alone: taken out of its environment, so that no
// program it starts in turn (a folder chooser, a file manager the player may start
// KORVA-DB from) inherits it, and told once.
TEST(Restart, TheNoteIsTakenOutOfTheEnvironmentOnce) {
  ::setenv(kRestartNoteVariable, "read-changed", 1);
  EXPECT_EQ(restart_note(), "read-changed");
  EXPECT_EQ(std::getenv(kRestartNoteVariable), nullptr);
  EXPECT_EQ(restart_note(), "") << "told once";
}

}  // namespace
}  // namespace korva
