#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <system_error>

namespace korva {

InstanceLock::~InstanceLock() { release(); }

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_), file_(std::move(other.file_)) {
  other.fd_ = -1;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    file_ = std::move(other.file_);
    other.fd_ = -1;
  }
  return *this;
}

void InstanceLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor lets go of the lock
  fd_ = -1;
}

namespace {

pid_t read_holder(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

std::filesystem::path exe_of(const std::string& proc) {
  std::error_code ec;
  auto path = std::filesystem::read_symlink(proc, ec);
  return ec ? std::filesystem::path() : path;
}

}  // namespace

LockAttempt take_instance_lock(const std::filesystem::path& file) {
  LockAttempt attempt;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    attempt.error = errno;
    return attempt;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    attempt.error = errno;
    if (attempt.error == EWOULDBLOCK) {
      attempt.result = LockTake::HeldElsewhere;
      attempt.holder = read_holder(fd);
    }
    ::close(fd);
    return attempt;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  attempt.result = LockTake::Taken;
  attempt.lock.fd_ = fd;
  attempt.lock.file_ = file;
  return attempt;
}

namespace {

volatile std::sig_atomic_t g_come_forward = 0;
void on_come_forward(int) { g_come_forward = 1; }

}  // namespace

void listen_for_come_forward() {
  struct sigaction action {};
  action.sa_handler = on_come_forward;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, nullptr);
}

bool take_come_forward_request() {
  if (g_come_forward == 0) return false;
  g_come_forward = 0;
  return true;
}

bool ask_to_come_forward(pid_t pid) {
  if (pid <= 0 || pid == ::getpid()) return false;
  const auto mine = exe_of("/proc/self/exe");
  if (mine.empty() || exe_of("/proc/" + std::to_string(pid) + "/exe") != mine) return false;
  return ::kill(pid, SIGUSR1) == 0;
}

}  // namespace korva
