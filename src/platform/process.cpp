/*
 * Finds executables and starts them with posix_spawn, either collecting their output or leaving
 * them to run. run_program and launch_program share spawn, which uses the path as given and does
 * no PATH search, so a bare name goes through find_program first. The pid spawn returns has to be
 * reaped once: run_program does so itself after the output has ended, launch_program hands the
 * wait to a detached thread.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

extern char** environ;

namespace korva {
namespace {

bool is_executable_file(const std::filesystem::path& path) {
  // The regular-file test is needed because a folder with search permission passes X_OK too. stat
  // follows symbolic links, so a link to an executable counts.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// posix_spawn's argument vector: the program's path, then the arguments, then null.
std::vector<char*> argument_vector(std::string& program, std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  // These pointers lead into the caller's strings, which must stay alive and unchanged until
  // posix_spawn has returned.
  argv.push_back(program.data());
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// File actions that put the child's standard input and error on /dev/null and its
// standard output on `stdout_fd` (or /dev/null when it is negative).
class StreamActions {
 public:
  explicit StreamActions(int stdout_fd) {
    ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
    if (!ok_) return;
    // The duplicate on descriptor 1 does not carry close-on-exec, so it outlives the exec while
    // the pipe's own descriptors close.
    ok_ = ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0 &&
          ::posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) == 0 &&
          (stdout_fd >= 0 ? ::posix_spawn_file_actions_adddup2(&actions_, stdout_fd, 1) == 0
                          : ::posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) == 0);
  }
  ~StreamActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  // A copy would destroy the same actions twice.
  StreamActions(const StreamActions&) = delete;
  StreamActions& operator=(const StreamActions&) = delete;
  bool ok() const { return ok_; }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

std::optional<pid_t> spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           int stdout_fd) {
  StreamActions actions(stdout_fd);
  if (!actions.ok()) return std::nullopt;
  std::string path = program.string();
  // Copied because argv takes pointers to non-const char.
  std::vector<std::string> args = arguments;
  std::vector<char*> argv = argument_vector(path, args);
  pid_t pid = -1;
  if (::posix_spawn(&pid, path.c_str(), actions.get(), nullptr, argv.data(), environ) != 0) return std::nullopt;
  return pid;
}

int wait_for_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // An exit with 3 gives 3; an end by signal gives -1, as a failed wait does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<std::filesystem::path> find_program(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::filesystem::path path(name);
    if (is_executable_file(path)) return path;
    return std::nullopt;
  }
  const char* search = std::getenv("PATH");
  if (!search) return std::nullopt;
  std::string_view rest(search);
  while (true) {
    std::size_t colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    if (!folder.empty()) {
      std::filesystem::path candidate = std::filesystem::path(folder) / name;
      if (is_executable_file(candidate)) return candidate;
    }
    // Tested after the lookup, since the last entry has no colon behind it: "/a::/b" tries /a,
    // skips the empty entry, tries /b and stops.
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::optional<ProgramOutput> run_program(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments,
                                         std::size_t max_output_bytes, const ChildWatch& watch) {
  int pipe_fds[2];
  // Close-on-exec keeps a child started meanwhile by another thread from inheriting the writing
  // end and holding off the end of the output.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  // Our writing end is closed next, whether or not this worked; while it stayed open, read would
  // never report the end.
  std::optional<pid_t> pid = spawn(program, arguments, pipe_fds[1]);
  ::close(pipe_fds[1]);
  if (!pid) {
    ::close(pipe_fds[0]);
    return std::nullopt;
  }
  if (watch) watch(*pid, true);
  ProgramOutput out;
  char buffer[4096];
  while (true) {
    ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Never wraps, as no more than the limit is ever kept. With a limit of 5000, two reads of 4096
    // keep 4096 and then 904; later reads keep nothing but still empty the pipe, so the child does
    // not block on it.
    std::size_t room = max_output_bytes - out.standard_output.size();
    out.standard_output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
  ::close(pipe_fds[0]);
  if (watch) watch(*pid, false);
  // Waiting before the pipe is drained could hang: a child blocked on a full pipe never exits.
  out.exit_code = wait_for_exit(*pid);
  return out;
}

bool launch_program(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::optional<pid_t> pid = spawn(program, arguments, -1);
  if (!pid) return false;
  try {
    // The pid is captured by value because the thread outlives this call.
    std::thread([child = *pid] { wait_for_exit(child); }).detach();
  } catch (const std::system_error&) {
    // No thread for the reaper: the child still runs; it stays a zombie once it ends.
  }
  return true;
}

}  // namespace korva
