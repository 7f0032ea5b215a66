#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>

#include "store/pilot_store.h"
#include "store_fixture.h"

namespace korva {
namespace {

class StoreCrashSafety : public test::StoreTest {};

// Generation n of the record: big enough that a save takes a while; it differs
// from the others in its location.
Store generation(std::uint32_t n) {
  static const Store base = [] {
    Store s = test::sample_store();
    s.character->portrait.resize(32 * 1024);
    std::uint32_t x = 1;
    for (auto& b : s.character->portrait) {
      x = x * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(x >> 24);
    }
    for (std::uint32_t i = 0; i < 300; ++i) s.kills_now[i] = {i, 2 * i, 3 * i};
    return s;
  }();
  Store s = base;
  s.location = "gen " + std::to_string(n);
  return s;
}

// A report from the saving child: a generation asked for, or one known to be on disk.
constexpr std::uint32_t kOnDisk = 0x80000000u;

// Asks for saves of generations first, first + 1, ... for ever through the saver
// thread, writing each number to `out` once asked for; every fourth save waits
// until it is on disk and says so.
[[noreturn]] void save_forever(std::uint32_t first, int out) {
  Store record = generation(first);
  for (std::uint32_t n = first;; ++n) {
    record.location = "gen " + std::to_string(n);
    lock_shared_store().slot() = record;
    const bool wait = n % 4 == 0;
    if (wait) {
      save_pilot_store_and_wait(true);
    } else {
      save_pilot_store(true);
    }
    const std::uint32_t report = wait ? (n | kOnDisk) : n;
    if (::write(out, &report, sizeof report) != sizeof report) ::_exit(1);
  }
}

// Waits (bounded) for the first save known to be on disk.
bool first_on_disk(int in, std::uint32_t& asked, std::uint32_t& on_disk) {
  pollfd p{in, POLLIN, 0};
  std::uint32_t r = 0;
  while (::poll(&p, 1, 20000) == 1 && ::read(in, &r, sizeof r) == sizeof r) {
    asked = r & ~kOnDisk;
    if ((r & kOnDisk) != 0) {
      on_disk = asked;
      return true;
    }
  }
  return false;
}

TEST_F(StoreCrashSafety, KilledSavesLeaveTheOldOrTheNewRecord) {
  std::mt19937 rng(12345);
  constexpr int kKills = 40;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::uint32_t first = static_cast<std::uint32_t>(round) * 1000000u + 1;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      save_forever(first, fds[1]);
    }
    ::close(fds[1]);
    std::uint32_t asked = 0, on_disk = 0;
    const bool started = first_on_disk(fds[0], asked, on_disk);
    // A random moment in one of the next few saves.
    ::usleep(std::uniform_int_distribution<int>(0, 25000)(rng));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::uint32_t r = 0;
    while (::read(fds[0], &r, sizeof r) == sizeof r) {  // the writer is gone: EOF ends this
      asked = r & ~kOnDisk;
      if ((r & kOnDisk) != 0) on_disk = asked;
    }
    ::close(fds[0]);

    // A whole record, one that was asked for, and no older than the last one known
    // to be on disk (the child may have asked for one more before it could say so).
    const Store loaded = load_pilot_store();
    ASSERT_EQ(loaded.location.rfind("gen ", 0), 0u) << loaded.location;
    const auto gen = static_cast<std::uint32_t>(std::stoul(loaded.location.substr(4)));
    EXPECT_TRUE(gen >= on_disk && gen <= asked + 1) << gen << " with " << on_disk << " on disk, " << asked << " asked";
    EXPECT_TRUE(loaded == generation(gen));
    EXPECT_TRUE(test::set_aside_copies(pilot_file(), "unreadable").empty());
  }
}

}  // namespace
}  // namespace korva
