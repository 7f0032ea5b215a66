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

// Saves generations first, first + 1, ... for ever, writing each finished number
// to `out`.
[[noreturn]] void save_forever(std::uint32_t first, int out) {
  Store record = generation(first);
  for (std::uint32_t n = first;; ++n) {
    record.location = "gen " + std::to_string(n);
    lock_shared_store().slot() = record;
    save_pilot_store(true);
    if (::write(out, &n, sizeof n) != sizeof n) ::_exit(1);
  }
}

// Waits (bounded) for the first finished save and returns its number.
bool first_report(int in, std::uint32_t& n) {
  pollfd p{in, POLLIN, 0};
  return ::poll(&p, 1, 20000) == 1 && ::read(in, &n, sizeof n) == sizeof n;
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
    std::uint32_t done = 0;
    const bool started = first_report(fds[0], done);
    // A random moment in one of the next few saves.
    ::usleep(std::uniform_int_distribution<int>(0, 25000)(rng));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::uint32_t n = 0;
    while (::read(fds[0], &n, sizeof n) == sizeof n) done = n;  // the writer is gone: EOF ends this
    ::close(fds[0]);

    const Store loaded = load_pilot_store();
    ASSERT_EQ(loaded.location.rfind("gen ", 0), 0u) << loaded.location;
    const auto gen = static_cast<std::uint32_t>(std::stoul(loaded.location.substr(4)));
    EXPECT_TRUE(gen == done || gen == done + 1) << gen << " after " << done;
    EXPECT_TRUE(loaded == generation(gen));
    EXPECT_TRUE(test::set_aside_copies(pilot_file(), "unreadable").empty());
  }
}

}  // namespace
}  // namespace korva
