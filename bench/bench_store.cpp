// Save and load of a large pilot record: kill statistics and map feeds for 8,000
// systems, 1,000 journal entries and a 256 KB portrait; and what a keystroke's save
// costs the interface thread when the journal holds 5,000 entries, and how long its
// write waits while the saver takes the record.
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "store/pilot_store.h"
#include "store/store_envelope.h"
#include "store/store_files.h"
#include "store/store_json.h"
#include "store/store_location.h"

using namespace korva;

namespace {

Store large_store(int entries = 1000) {
  Store s;
  CharProfile p;
  p.id = 2112625428;
  p.name = "Bench Pilot";
  p.bio = std::string(4000, 'b');
  p.portrait.resize(256 * 1024);
  std::uint32_t x = 1;
  for (auto& b : p.portrait) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 24);  // like a compressed image: no redundancy
  }
  s.character = p;
  for (int i = 0; i < entries; ++i) {
    s.journal.push_back({"Combat", "Entry " + std::to_string(i), std::string(300, 'j'), i % 2 == 0,
                         "STARDATE 06/01/127.14:05"});
  }
  for (int i = 0; i < 300; ++i) s.notes["mission_" + std::to_string(i)] = std::string(120, 'n');
  for (std::uint64_t t = 0; t < 600; ++t) s.prices[34 + t] = 1234.56 + static_cast<double>(t) * 0.37;
  for (std::uint64_t i = 0; i < 8000; ++i) {
    const std::uint64_t id = 30000001 + i;
    const auto k = static_cast<std::uint32_t>(i);
    s.kills_now[id] = {k % 97, k % 13, k % 5};
    s.kills_prev[id] = {k % 89, k % 11, k % 3};
    s.kills_avg[id] = {static_cast<double>(k % 17) / 3.0, k % 40};
    s.feeds["system_jumps"][id] = k % 500;
    s.feeds["fw_systems"][id] = 500001 + k % 4;
  }
  s.location = "Jita";
  s.log_dir = "/home/pilot/Documents/EVE/logs/Chatlogs";
  return s;
}

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Figures {
  double wall = 0, cpu = 0, fastest_cpu = 0;  // medians, and the fastest processor time
};

Figures summarise(std::vector<double> wall, std::vector<double> cpu) {
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  return {wall[wall.size() / 2], cpu[cpu.size() / 2], cpu.front()};
}

void print(const char* what, const Figures& f) {
  std::printf("%-28s wall %8.2f ms   cpu %8.2f ms   (fastest: cpu %.2f ms)\n", what, f.wall, f.cpu, f.fastest_cpu);
}

// Wall and processor times of this thread over timed calls, in milliseconds.
struct Samples {
  std::vector<double> wall, cpu;

  template <class F>
  void time(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = thread_cpu_ms();
    f();
    cpu.push_back(thread_cpu_ms() - c0);
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  Figures figures() const { return summarise(wall, cpu); }
};

// The machine's load over the last minute, as /proc/loadavg says it (-1: unknown).
double load_average() {
  double load = -1;
  if (std::FILE* f = std::fopen("/proc/loadavg", "re")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

void measure(const char* what, int runs, const std::function<void()>& f) {
  Samples samples;
  for (int i = 0; i < runs; ++i) samples.time(f);
  print(what, samples.figures());
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/bench_store_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  setenv("XDG_DATA_HOME", tmpl, 1);

  const Store record = large_store();
  const std::string json = write_store_json(record);
  StoreKey key;
  build_store_key(key);
  const auto sealed = seal_store_envelope(json, key);
  std::printf("record: %zu bytes of JSON, %zu bytes on disk\n", json.size(), sealed.size());
  {
    auto guard = lock_shared_store();
    guard.slot() = record;
  }
  const auto target = std::filesystem::path(tmpl) / "probe.korva";
  constexpr int kRuns = 60;

  // The save as it was: JSON, compression and cipher one after the other on the
  // calling thread, then the atomic write.
  const auto single = [&] {
    const std::string text = write_store_json(record);
    StoreKey k;
    build_store_key(k);
    const auto bytes = seal_store_envelope(text, k);
    write_file_atomically(target, temp_store_path(target), bytes);
  };
  // What a save costs the thread that asks for it (the interface thread): the ask;
  // the saver takes what changed in the record itself. Each round also waits,
  // untimed, until the saver has written it, so the single-threaded save beside it
  // has the machine to itself.
  Samples single_save, asked, written;
  for (int i = 0; i < kRuns; ++i) {
    single_save.time(single);
    asked.time([] { save_pilot_store(true); });
    written.time(wait_for_pilot_saves);
    written.wall.back() += asked.wall.back();
    written.cpu.back() += asked.cpu.back();
  }
  const Figures single_figures = single_save.figures();
  const Figures asked_figures = asked.figures();
  std::printf("interface thread per save: wall %.2f ms (target <= 2 ms) against %.2f ms for the single-threaded "
              "save (%.3fx)\n",
              asked_figures.wall, single_figures.wall, asked_figures.wall / single_figures.wall);
  print("single-threaded save", single_figures);
  print("save_pilot_store", asked_figures);
  std::printf("  (the calling thread's part: the ask; the saver takes the record's changes and does the rest)\n");
  print("  asked until on disk", written.figures());
  std::printf("  (the whole save on the saver: JSON, zstd, cipher, write, fsync, rename, folder fsync)\n");

  // Saves asked for faster than the disk takes them, a frame apart: each one still
  // only asks, while the saver writes the one before.
  Samples busy;
  for (int i = 0; i < kRuns; ++i) {
    busy.time([] { save_pilot_store(true); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  wait_for_pilot_saves();
  print("  asked during a save", busy.figures());
  std::printf("  (slowest of those: wall %.2f ms)\n", *std::max_element(busy.wall.begin(), busy.wall.end()));

  measure("write_store_json", kRuns, [&] { (void)write_store_json(record); });
  measure("compress + encrypt", kRuns, [&] { (void)seal_store_envelope(json, key); });
  measure("atomic write", kRuns, [&] { write_file_atomically(target, temp_store_path(target), sealed); });
  // The same write with the check every save makes: only the file this run last
  // wrote there is replaced (it is: the quick look, the swap, then the bytes of the
  // file swapped out read and their digest compared), and the mark of the new file
  // (its digest) is taken.
  {
    TargetCheck check{.expected = std::nullopt, .keep_as = kOtherSuffix};
    check.expected = write_file_atomically(target, temp_store_path(target), sealed, &check).written;
    measure("atomic write, checked", kRuns, [&] {
      check.expected = write_file_atomically(target, temp_store_path(target), sealed, &check).written;
    });
    // A save with nothing of the player's: the file's bytes are compared before the
    // swap too, as nothing may go over another file.
    check.replace_other = false;
    measure("  nothing of the player's", kRuns, [&] {
      check.expected = write_file_atomically(target, temp_store_path(target), sealed, &check).written;
    });
  }
  // What is found there is something else (a sync tool renamed another save over
  // it): kept aside, or, with nothing of the player's, left as it is.
  {
    const auto other = std::filesystem::path(tmpl) / "other.korva";
    const auto synced = std::filesystem::path(tmpl) / "sync.tmp";
    TargetCheck check{.expected = std::nullopt, .keep_as = kOtherSuffix};
    Samples kept, left;
    for (int i = 0; i < kRuns; ++i) {
      check.replace_other = true;
      check.expected = write_file_atomically(other, temp_store_path(other), sealed, &check).written;
      std::vector<std::uint8_t> theirs = sealed;
      theirs[theirs.size() / 2] ^= 1;
      write_file_atomically(synced, temp_store_path(synced), theirs);
      std::filesystem::rename(synced, other);  // a sync tool's rename
      check.replace_other = false;
      left.time([&] { write_file_atomically(other, temp_store_path(other), sealed, &check); });
      check.replace_other = true;
      kept.time([&] { check.expected = write_file_atomically(other, temp_store_path(other), sealed, &check).written; });
    }
    print("atomic write, another kept", kept.figures());
    print("  another left as it is", left.figures());
  }
  measure("digest of the file (mark)", kRuns, [&] { (void)digest_of(sealed); });
  measure("decrypt + decompress", kRuns, [&] { (void)open_store_envelope(sealed, key); });
  measure("read_store_json", kRuns, [&] { (void)read_store_json(json); });
  measure("load_pilot_store", kRuns, [] { (void)load_pilot_store(); });
  std::printf("  (of which the mark of the file read, for knowing it again: the digest above; the record's\n"
              "   identity is read with the record and made once, by the first save, from 16 random bytes)\n");
  measure("record identity made", kRuns, [] {
    Store fresh;
    give_record_identity(fresh);
  });

  // A keystroke in a 5,000-entry journal, as the JOURNAL tab makes it: the view's
  // journal, one character longer in one entry, assigned into the record under the
  // store lock, then a save asked for. First what the interface thread spends on it,
  // the saver writing each one untimed before the next.
  {
    auto guard = lock_shared_store();
    guard.slot() = large_store(5000);
  }
  save_pilot_store_and_wait(true);
  std::vector<JournalEntry> view_journal = lock_shared_store().record().journal;
  int typed = 0;
  const auto keystroke = [&] {
    view_journal[2500].body += static_cast<char>('a' + typed++ % 26);
    {
      auto guard = lock_shared_store();
      guard.record().journal = view_journal;
      store_dirty.store(true, std::memory_order_release);
    }
    save_pilot_store(true);
  };
  Samples keystrokes;
  for (int i = 0; i < kRuns; ++i) {
    keystrokes.time(keystroke);
    wait_for_pilot_saves();
  }
  print("keystroke save, 5,000 entries", keystrokes.figures());
  std::printf("  (the interface thread's part: the journal assigned and the ask; the saver writes it)\n");

  // Then how long a keystroke's write waits for the store lock while the saver takes
  // the record for a save: the longest wait of a write during a save, the median and
  // worst over the saves, with the machine's load beside them (busier processors
  // stretch the saver's hold). Right after the ask, where the saver has woken and
  // compares and copies, a write waits the longest; then keys a frame apart, as a
  // player types, each asking its save while the saver writes the one before.
  {
    const auto timed_write = [&] {
      view_journal[2500].body += 'x';
      const auto t0 = std::chrono::steady_clock::now();
      auto guard = lock_shared_store();
      const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      guard.record().journal = view_journal;
      store_dirty.store(true, std::memory_order_release);
      return waited;
    };
    const auto say = [](const char* what, std::vector<double> waits, double load_before) {
      std::sort(waits.begin(), waits.end());
      std::printf("%s: wait median %.3f ms, worst %.3f ms; load %.2f before, %.2f after\n", what,
                  waits[waits.size() / 2], waits.back(), load_before, load_average());
    };
    std::printf("a write during a save of 5,000 entries (target: median < 2 ms, worst < a frame, 16.7 ms, on a "
                "quiet machine)\n");
    double load = load_average();
    std::vector<double> waits;
    for (int i = 0; i < 4 * kRuns; ++i) {
      keystroke();
      std::this_thread::sleep_for(std::chrono::microseconds(100 + i % 5 * 100));
      waits.push_back(timed_write());
      save_pilot_store(true);
      wait_for_pilot_saves();
    }
    say("  right after the ask", waits, load);
    load = load_average();
    waits.clear();
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < 4 * kRuns; ++i) {
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
      waits.push_back(timed_write());
      save_pilot_store(true);
    }
    wait_for_pilot_saves();
    say("  keys a frame apart", waits, load);
  }

  stop_pilot_saver();
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
  return 0;
}
