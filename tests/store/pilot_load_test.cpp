// The start's reading of the pilot file where it is still being written, or missing
// from a place the player chose: nothing is judged damaged before it stood still,
// nothing is made where a drive is not connected, and no empty record replaces one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>

#include "store/pilot_store.h"
#include "store/still_file.h"
#include "store/store_claim.h"
#include "store/store_files.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "store_fixture.h"

namespace korva {
namespace {

using test::read_bytes;
using test::sample_store;
using test::set_aside_copies;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The watch's clock in these tests: its sleep moves it on at once, and a writer may
// take its next step at each sleep; every read of a pilot file is noted with the
// clock's time and may let a writer step too.
struct Watch {
  steady_clock::time_point now{};
  int sleeps = 0;
  std::function<void()> at_sleep;
  std::vector<steady_clock::time_point> reads;
  std::function<void(int)> at_read;  // with the number of the read, from 1
};
Watch& watch() {
  static Watch w;
  return w;
}
const StillClock watch_clock{.now = [] { return watch().now; },
                             .sleep = [](milliseconds step) {
                               watch().now += step;
                               ++watch().sleeps;
                               if (watch().at_sleep) watch().at_sleep();
                             }};
int note_read(const std::filesystem::path& path) {
  if (path.extension() != ".korva") return 0;
  watch().reads.push_back(watch().now);
  if (watch().at_read) watch().at_read(static_cast<int>(watch().reads.size()));
  return 0;
}

class PilotLoad : public test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    watch() = Watch{};
    set_still_clock_for_tests(&watch_clock);
    set_read_hook(note_read);
  }
  void TearDown() override {
    release_local_data();
    set_read_hook(nullptr);
    watch() = Watch{};
    StoreTest::TearDown();
  }
};

void append(const std::filesystem::path& path, const Bytes& bytes) {
  Bytes now = read_bytes(path);
  now.insert(now.end(), bytes.begin(), bytes.end());
  test::write_bytes(path, now);
}

// An in-place download still running at the start: the load reads the whole file
// once it stands still, never sets it aside, and a save then writes that record.
TEST_F(PilotLoad, AFileStillBeingWrittenIsReadOnceItStandsStill) {
  const Bytes whole = test::pilot_bytes_of(sample_store());
  const std::size_t half = whole.size() / 2;
  const struct {
    const char* what;
    Bytes at_start;
    std::function<void()> writer_at_sleep;
    std::function<void(int)> writer_at_read;
  } cases[] = {
      {"the second half written after the first read", Bytes(whole.begin(), whole.begin() + half), nullptr,
       [&](int read) {
         if (read == 2) append(pilot_file(), Bytes(whole.begin() + half, whole.end()));
       }},
      {"0 bytes at first, then the whole file", Bytes{}, nullptr,
       [&](int read) {
         if (read == 2) test::write_bytes(pilot_file(), whole);
       }},
      {"written in pieces while it is watched", Bytes(whole.begin(), whole.begin() + 100),
       [&] {
         // A piece every third look, for longer than the file must stand still.
         const std::size_t at = read_bytes(pilot_file()).size();
         if (watch().sleeps % 3 == 0 && at < whole.size())
           append(pilot_file(), Bytes(whole.begin() + at, whole.begin() + std::min(whole.size(), at + 64)));
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_shared_store_for_tests();
    watch() = Watch{.at_sleep = c.writer_at_sleep, .at_read = c.writer_at_read};
    test::write_bytes(pilot_file(), c.at_start);
    EXPECT_TRUE(load_shared_pilot_store() == sample_store());
    watch().at_sleep = nullptr;
    EXPECT_EQ(pilot_file_status().state, PilotRead::Read);
    EXPECT_FALSE(pilot_file_on_hold());
    EXPECT_TRUE(set_aside_copies(pilot_file(), "unreadable").empty());
    EXPECT_EQ(read_bytes(pilot_file()), whole);
    // Read again only once it had stood still since its last change.
    ASSERT_GE(watch().reads.size(), 2u);
    EXPECT_GE(watch().reads.back() - watch().reads.front(), kStillFor);
    save_pilot_store_and_wait(true);
    EXPECT_TRUE(load_pilot_file(pilot_file()) == sample_store()) << "replaced by another record";
  }
  // A file that opens at once is read once and never watched.
  reset_shared_store_for_tests();
  watch() = Watch{};
  EXPECT_TRUE(load_shared_pilot_store() == sample_store());
  EXPECT_EQ(watch().reads.size(), 1u);
  EXPECT_EQ(watch().sleeps, 0);
}

// A file that does not open is judged only once it has stood still: then it is left
// where it is and held, in the data folder as at a place of the player's (no wait
// tells a paused download from a damaged file); one that keeps changing is held like
// a disk error (saves wait), and read again it is judged by how long it has looked as
// it does, without any wait.
TEST_F(PilotLoad, AFileThatDoesNotOpenIsJudgedOnlyOnceItStoodStill) {
  const Bytes damaged(300, 0x5a);
  const std::filesystem::path chosen = scratch() / "Sync" / "pilot.korva";
  for (const bool at_chosen_place : {false, true}) {
    SCOPED_TRACE(at_chosen_place ? "at a place of the player's" : "in the data folder");
    reset_shared_store_for_tests();
    watch() = Watch{};
    const std::filesystem::path file = at_chosen_place ? chosen : pilot_file();
    if (at_chosen_place) ASSERT_TRUE(set_pilot_store_location(chosen));
    test::write_bytes(file, damaged);
    EXPECT_TRUE(load_shared_pilot_store() == Store{});
    ASSERT_EQ(watch().reads.size(), 2u);
    EXPECT_GE(watch().reads[1] - watch().reads[0], kStillFor);
    const PilotFileStatus held = pilot_file_status();
    EXPECT_EQ(held.state, PilotRead::CannotRead);
    EXPECT_TRUE(held.does_not_open);
    EXPECT_FALSE(held.not_pilot_file || held.cannot_set_aside || held.still_changing);
    EXPECT_TRUE(pilot_file_on_hold());
    EXPECT_EQ(read_bytes(file), damaged);
    EXPECT_TRUE(set_aside_copies(file, "unreadable").empty());
    std::filesystem::remove(file);
    std::filesystem::remove(store_location_path());
  }

  // Never still while watched: held, left as it is, nothing saved over it.
  reset_shared_store_for_tests();
  Bytes growing = damaged;
  watch() = Watch{.at_sleep = [&] {
    growing.push_back(0x17);
    test::write_bytes(pilot_file(), growing);
  }};
  test::write_bytes(pilot_file(), growing);
  EXPECT_TRUE(load_shared_pilot_store() == Store{});
  watch().at_sleep = nullptr;
  const PilotFileStatus held = pilot_file_status();
  EXPECT_EQ(held.state, PilotRead::CannotRead);
  EXPECT_TRUE(held.still_changing);
  EXPECT_FALSE(held.not_pilot_file || held.cannot_set_aside);
  EXPECT_TRUE(pilot_file_on_hold());
  EXPECT_GE(watch().now - steady_clock::time_point{}, kStillWatchAtMost);
  EXPECT_TRUE(set_aside_copies(pilot_file(), "unreadable").empty());
  lock_shared_store().record().notes["typed"] = "a note";
  store_dirty = true;
  save_pilot_store_and_wait(false);
  EXPECT_EQ(last_save_outcome()->fault, SaveFault::NotRead);
  EXPECT_EQ(read_bytes(pilot_file()), growing);

  // Read again at once: it has not stood still long enough, and nothing waits.
  const int sleeps = watch().sleeps;
  retry_pilot_file_read();
  EXPECT_EQ(watch().sleeps, sleeps);
  EXPECT_TRUE(pilot_file_on_hold());
  EXPECT_TRUE(pilot_file_status().still_changing);
  // Read again once it stood still, and still does not open: held as one that does
  // not open, left where it is.
  watch().now += kStillFor;
  retry_pilot_file_read();
  EXPECT_EQ(watch().sleeps, sleeps);
  EXPECT_TRUE(pilot_file_status().does_not_open);
  EXPECT_TRUE(pilot_file_on_hold());
  EXPECT_EQ(restarts, 0);
  EXPECT_TRUE(set_aside_copies(pilot_file(), "unreadable").empty());
  EXPECT_EQ(read_bytes(pilot_file()), growing);

  // Held while it changed, and whole when read again: read, and the program restarts on it.
  reset_shared_store_for_tests();
  test::write_bytes(pilot_file(), growing);
  watch() = Watch{.at_sleep = [&] {
    growing.push_back(0x17);
    test::write_bytes(pilot_file(), growing);
  }};
  EXPECT_TRUE(load_shared_pilot_store() == Store{});
  watch().at_sleep = nullptr;
  ASSERT_TRUE(pilot_file_status().still_changing);
  test::write_bytes(pilot_file(), test::pilot_bytes_of(sample_store()));
  retry_pilot_file_read();
  EXPECT_EQ(pilot_file_status().state, PilotRead::Read);
  EXPECT_EQ(restarts, 1);
}

std::atomic<int> pilot_writes_seen{0};
void count_pilot_write(const std::filesystem::path& target) {
  if (target.extension() == ".korva") ++pilot_writes_seen;
}

// A sync tool writes the pilot file in place, through the file it holds open: half of
// it when the program starts, the rest after a pause. The half stands still and does
// not open: it is left where it is and held, and nothing is written; once the rest
// has landed and stood still (as the watch on the file reports it), it is read again
// and the program restarts on the whole record, over which POWER's save writes
// nothing.
TEST_F(PilotLoad, ADownloadThatPausesIsTheRecordOnceItEnds) {
  const Bytes whole = test::pilot_bytes_of(sample_store());
  const std::size_t half = whole.size() / 2;
  for (const auto pause : {std::chrono::seconds(4), std::chrono::seconds(30)}) {
    SCOPED_TRACE(pause.count());
    reset_shared_store_for_tests();
    restarts = 0;
    watch() = Watch{};
    std::filesystem::create_directories(data_dir());
    const int writer = ::open(pilot_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, whole.data(), half), static_cast<ssize_t>(half));
    pilot_writes_seen = 0;
    set_atomic_write_hook(count_pilot_write);

    EXPECT_TRUE(load_shared_pilot_store() == Store{});
    EXPECT_TRUE(pilot_file_status().does_not_open);
    EXPECT_TRUE(pilot_file_on_hold());
    save_pilot_store_and_wait(true);  // an autosave meanwhile writes nothing
    // The rest, `pause` after the start.
    watch().now = steady_clock::time_point{} + pause;
    ASSERT_EQ(::write(writer, whole.data() + half, whole.size() - half), static_cast<ssize_t>(whole.size() - half));
    ::close(writer);
    watch().now += kStillFor;
    pilot_file_stood_still(pilot_file(), look_at(pilot_file()));
    retry_pilot_file_read();
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(lock_shared_store().record() == sample_store());
    save_pilot_store_and_wait(true);  // POWER
    set_atomic_write_hook(nullptr);
    EXPECT_EQ(read_bytes(pilot_file()), whole) << "the whole record is the pilot file";
    EXPECT_EQ(pilot_writes_seen, 0) << "nothing was written";
    EXPECT_TRUE(set_aside_copies(pilot_file(), "unreadable").empty()) << "nothing was set aside";
  }
}

// A pilot file missing from a place the player chose (a stick not plugged in, a share
// not mounted) is said and held: nothing is made there, saves wait; START AFRESH
// makes its folder and lets saves through, and TRY AGAIN reads it once it is back.
// The data folder's own place keeps its first start, and a link there its write-through.
TEST_F(PilotLoad, AMissingFileAtAChosenPlaceIsHeldAndNothingIsMadeThere) {
  const std::filesystem::path stick = scratch() / "media" / "stick";
  const std::filesystem::path on_stick = stick / "korva" / "pilot.korva";
  const struct {
    const char* what;
    bool folder_there;
    bool start_afresh;  // else: the stick comes back, TRY AGAIN
  } cases[] = {
      {"its folder missing, then started afresh there", false, true},
      {"its folder missing, then back", false, false},
      {"its folder there, the file not", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_shared_store_for_tests();
    restarts = 0;
    std::filesystem::remove_all(scratch() / "media");
    if (c.folder_there) std::filesystem::create_directories(on_stick.parent_path());
    ASSERT_TRUE(set_pilot_store_location(on_stick));
    ASSERT_EQ(claim_local_data().result, Claim::Claimed);
    EXPECT_TRUE(load_shared_pilot_store() == Store{});
    const PilotFileStatus held = pilot_file_status();
    EXPECT_EQ(held.state, PilotRead::CannotRead);
    EXPECT_TRUE(held.missing);
    EXPECT_EQ(held.folder_missing, !c.folder_there);
    EXPECT_TRUE(pilot_file_on_hold());
    const std::string folder = "its folder " + on_stick.parent_path().string();
    EXPECT_EQ(held.why, folder + (c.folder_there ? " is there, but the file is not: moved away, or not synced yet?"
                                                 : " is missing: a drive or share not connected?"));
    lock_shared_store().record().notes["typed"] = "a note";
    store_dirty = true;
    save_pilot_store_and_wait(false);
    EXPECT_EQ(last_save_outcome()->fault, SaveFault::NotRead);
    EXPECT_EQ(std::filesystem::exists(stick), c.folder_there) << "made unasked";
    if (c.start_afresh) {
      EXPECT_EQ(start_pilot_file_afresh(), std::nullopt);  // nothing to keep aside
      EXPECT_FALSE(pilot_file_on_hold());
      EXPECT_TRUE(std::filesystem::is_directory(on_stick.parent_path()));
      save_pilot_store_and_wait(true);
      EXPECT_EQ(load_pilot_file(on_stick).notes.at("typed"), "a note");
    } else {
      // Back, but its file still being copied: not judged yet, and nothing waits.
      const Bytes whole = test::pilot_bytes_of(sample_store());
      std::filesystem::create_directories(on_stick.parent_path());
      test::write_bytes(on_stick, Bytes(whole.begin(), whole.begin() + whole.size() / 2));
      retry_pilot_file_read();
      EXPECT_TRUE(pilot_file_status().still_changing);
      EXPECT_TRUE(pilot_file_on_hold());
      EXPECT_EQ(watch().sleeps, 0);
      test::write_bytes(on_stick, whole);
      retry_pilot_file_read();
      EXPECT_EQ(pilot_file_status().state, PilotRead::Read);
      EXPECT_EQ(restarts, 1);
    }
    release_local_data();
  }

  // The data folder's own place: no file yet is a first start; through a link there,
  // the first save writes where it leads.
  reset_shared_store_for_tests();
  std::filesystem::remove(store_location_path());
  std::filesystem::remove_all(scratch() / "media");
  EXPECT_TRUE(load_shared_pilot_store() == Store{});
  EXPECT_EQ(pilot_file_status().state, PilotRead::Read);
  EXPECT_FALSE(pilot_file_on_hold());
  reset_shared_store_for_tests();
  std::filesystem::create_symlink(on_stick, pilot_file());
  EXPECT_TRUE(load_shared_pilot_store() == Store{});
  EXPECT_FALSE(pilot_file_on_hold());
  lock_shared_store().record().notes["typed"] = "a note";
  save_pilot_store_and_wait(true);
  EXPECT_EQ(load_pilot_file(on_stick).notes.at("typed"), "a note");

  // The location file names the data folder's own place by another way to it (a
  // link to the folder): no file yet is still a first start there.
  reset_shared_store_for_tests();
  std::filesystem::remove(pilot_file());
  const std::filesystem::path other_way = scratch() / "data-by-a-link";
  std::filesystem::create_directory_symlink(data_dir(), other_way);
  ASSERT_TRUE(set_pilot_store_location(other_way / "pilot.korva"));
  EXPECT_TRUE(load_shared_pilot_store() == Store{});
  EXPECT_EQ(pilot_file_status().state, PilotRead::Read);
  EXPECT_FALSE(pilot_file_on_hold());
}

}  // namespace
}  // namespace korva
