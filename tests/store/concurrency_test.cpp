/*
 * Four threads add notes and ask for saves while three more set prices, the journal and kill
 * counts in the same shared store. Each kind of data has its own thread, or its own keys, so the
 * final values are known however the threads interleave.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "store/pilot_store.h"
#include "store/store_operations.h"
#include "store_fixture.h"

namespace korva {
namespace {

class StoreConcurrency : public test::StoreTest {};

// Several threads change and save the one record at once; afterwards the file
// holds every change and equals the record in memory.
TEST_F(StoreConcurrency, WritersAndSavesOnManyThreads) {
  constexpr int kWriters = 4;
  constexpr int kChanges = 60;
  std::vector<std::thread> threads;
  for (int t = 0; t < kWriters; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kChanges; ++i) {
        // Thread and step make each key unique, "t0#0" to "t3#59", so a lost update shows as fewer
        // than 4 * 60 = 240 notes.
        update_shared_store([&](Store& s) { s.notes["t" + std::to_string(t) + "#" + std::to_string(i)] = "x"; });
        save_pilot_store(i % 5 == 0);
      }
    });
  }
  threads.emplace_back([] {
    for (int i = 0; i < kChanges; ++i) store_set_prices({{34, static_cast<double>(i)}});
  });
  threads.emplace_back([] {
    for (int i = 0; i < kChanges / 4; ++i) store_set_journal({{"k", std::to_string(i), "b", false, ""}});
  });
  threads.emplace_back([] {
    for (int i = 0; i < kChanges; ++i) {
      auto guard = lock_shared_store();
      guard.record().kills_now[7] = {static_cast<std::uint32_t>(i), 0, 0};
      // Marked by hand, with the guard still held, because this change bypasses
      // update_shared_store.
      store_dirty.store(true, std::memory_order_release);
    }
  });
  for (auto& th : threads) th.join();
  // Must follow the joins, so none of these threads changes the record before the comparison.
  save_pilot_store_and_wait(false);

  const Store on_disk = load_pilot_store();
  auto guard = lock_shared_store();
  ASSERT_TRUE(guard.slot().has_value());
  EXPECT_TRUE(on_disk == *guard.slot());
  EXPECT_EQ(on_disk.notes.size(), static_cast<std::size_t>(kWriters * kChanges));
  EXPECT_EQ(on_disk.prices.at(34), kChanges - 1);
  // 60 / 4 gives 15 rounds, so the last title is "14".
  EXPECT_EQ(on_disk.journal.at(0).title, std::to_string(kChanges / 4 - 1));
  EXPECT_EQ(on_disk.kills_now.at(7).npc_kills, static_cast<std::uint32_t>(kChanges - 1));
}

}  // namespace
}  // namespace korva
