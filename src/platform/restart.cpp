#include "platform/restart.h"

#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace korva {
namespace {

// The path of the running executable, empty when it cannot be found. A file replaced
// while the program ran (an upgrade) reads as "<path> (deleted)": the file now at
// <path> is the program to start.
std::string own_executable() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<std::size_t>(n));
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted) && ::access(path.c_str(), X_OK) != 0) path.resize(path.size() - kDeleted.size());
  return path;
}

// This process's environment for the new one: without the note this one was given,
// with `note` when there is one.
std::vector<std::string> environment_with(std::string_view note) {
  const std::string prefix = std::string(kRestartNoteVariable) + "=";
  std::vector<std::string> out;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    if (!std::string_view(*entry).starts_with(prefix)) out.emplace_back(*entry);
  if (!note.empty()) out.push_back(prefix + std::string(note));
  return out;
}

void start_detached(const std::string& exe, std::string_view note) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  // The new process gets standard input, output and error and nothing else of ours.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
  std::vector<std::string> env = environment_with(note);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

void restart_program(std::string_view note) {
  const std::string exe = own_executable();
  if (!exe.empty()) start_detached(exe, note);
  ::_exit(0);
}

namespace {

// The note taken from the environment and not yet asked for.
std::string& taken_note() {
  static auto* note = new std::string;
  return *note;
}

}  // namespace

void take_restart_note() {
  const char* note = std::getenv(kRestartNoteVariable);
  if (note == nullptr) return;
  taken_note() = note;
  ::unsetenv(kRestartNoteVariable);
}

std::string restart_note() {
  take_restart_note();
  return std::exchange(taken_note(), std::string());
}

}  // namespace korva
