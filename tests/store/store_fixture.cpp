/*
 * Gives store tests scratch storage, a clock without real waits and a disk they can hold, plus
 * helpers that build pilot files and inspect what a save left. Setup redirects the environment and
 * empties the shared slot; teardown takes out the hooks a test may have put in. Pilot-file writes
 * pass one process-wide gate record, changed by the hook on the writing thread and read or steered
 * by the test through DiskGate, under one mutex. A DiskGate has to exist before the save it is
 * meant to hold, because its constructor zeroes the counts and installs the hook.
 */
#include "store_fixture.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "store/pilot_store.h"
#include "store/store_envelope.h"
#include "store/still_file.h"
#include "store/store_files.h"
#include "store/store_json.h"
#include "store/store_operations.h"

namespace korva::test {

int StoreTest::restarts = 0;

namespace {

// The watch of a file that does not open, on a clock whose sleep moves it on at once:
// a file that stands still is judged with no real wait.
std::chrono::steady_clock::time_point instant_now = std::chrono::steady_clock::time_point{};
// Both functions share instant_now, so a sleep of 500 ms makes the next reading 500 ms later
// without any time passing.
const StillClock instant_clock{.now = [] { return instant_now; },
                               .sleep = [](std::chrono::milliseconds step) { instant_now += step; }};

}  // namespace

void StoreTest::SetUp() {
  set_still_clock_for_tests(&instant_clock);
  ::setenv("XDG_DATA_HOME", (tmp_.path() / "xdg").c_str(), 1);
  ::setenv("HOME", (tmp_.path() / "home").c_str(), 1);
  // The environment is already redirected here, so a path worked out from it after this reset lies
  // in the scratch folder.
  reset_shared_store_for_tests();
  restarts = 0;
  set_restart_function([] { ++restarts; });
}

// The hooks are set through free functions rather than held by the fixture, so one left in place
// would reach into the next test.
void StoreTest::TearDown() {
  set_read_hook(nullptr);
  set_write_fault_hook(nullptr);
  set_rename_fault_hook(nullptr);
  set_temp_written_hook(nullptr);
  set_before_replace_hook(nullptr);
  reset_shared_store_for_tests();
  set_restart_function(nullptr);
  set_still_clock_for_tests(nullptr);
}

// A file that cannot be opened gives an empty vector, the same result as an empty file.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  write_bytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string read_text(const std::filesystem::path& path) {
  const auto b = read_bytes(path);
  return std::string(b.begin(), b.end());
}

std::vector<std::string> folder_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error code form keeps a missing folder from throwing: the loop is skipped and the list
  // comes back empty.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::filesystem::path> set_aside_copies(const std::filesystem::path& file, std::string_view suffix) {
  std::vector<std::filesystem::path> found;
  // For "pilot.korva" and the suffix "unreadable" the prefix is "pilot.korva.unreadable-";
  // whatever follows the dash is accepted.
  const std::string prefix = file.filename().string() + "." + std::string(suffix) + "-";
  for (const auto& name : folder_names(file.parent_path())) {
    if (name.rfind(prefix, 0) == 0) found.push_back(file.parent_path() / name);
  }
  return found;
}

// The text is sealed as given, without being parsed here, so a test can also wrap JSON that
// write_store_json would not produce.
std::vector<std::uint8_t> pilot_bytes_of_json(std::string_view json) {
  StoreKey key;
  build_store_key(key);
  return seal_store_envelope(json, key);
}

std::vector<std::uint8_t> run_length_frame(std::uint32_t blocks, std::uint32_t block, std::uint32_t tail) {
  // The magic number, a header with no content size and a 128 KiB window.
  std::vector<std::uint8_t> frame{0x28, 0xb5, 0x2f, 0xfd, 0x00, 0x38};
  const auto add_block = [&](std::uint32_t size, bool last) {
    // The size sits above three low bits, two for the type and one for the last flag, and is
    // stored low byte first. A block of 131072 gives 0x100002, so the bytes 02 00 10 and then the
    // repeated 'a'; as the last block it starts with 03.
    const std::uint32_t header = (size << 3) | (1u << 1) | (last ? 1u : 0u);  // type 1: run-length
    frame.insert(frame.end(), {static_cast<std::uint8_t>(header), static_cast<std::uint8_t>(header >> 8),
                               static_cast<std::uint8_t>(header >> 16), 'a'});
  };
  // The last flag goes on the final block of this loop only when no tail follows; otherwise the
  // tail carries it.
  for (std::uint32_t i = 0; i < blocks; ++i) add_block(block, tail == 0 && i + 1 == blocks);
  if (tail != 0) add_block(tail, true);
  return frame;
}

std::vector<std::uint8_t> pilot_bytes_of(const Store& record) { return pilot_bytes_of_json(write_store_json(record)); }

// The values sit at the edges of their types on purpose: the largest 32-bit and 64-bit numbers,
// doubles such as 1.0 / 3.0 that need all their digits, quotes, backslashes, control characters
// and multi-byte UTF-8. A writer or reader that loses any of these fails the comparison with this
// record.
Store sample_store() {
  Store s;
  CharProfile p;
  p.id = 2112625428;
  p.name = "Ava \"Quill\" N\xC3\xB6rd";
  p.birthday = "2015-03-24";
  p.race_id = 4294967295u;
  p.bloodline_id = 7;
  p.corporation_id = 18446744073709551615ull;
  p.corp_name = "Back\\slash Corp";
  p.start_corp = "School of Applied Knowledge";
  p.start_corp_desc = "line one\nline two\ttabbed\r\x01 control";
  p.start_corp_faction = 500001;
  p.bio = "<font size=\"14\">Hello</font> \xE2\x9C\x93 \xF0\x9F\x9A\x80";
  p.portrait = {0x89, 'P', 'N', 'G', 0, 255, 128};
  s.character = p;
  s.journal = {{"Bio", "Ava - Personal Record", "bio text", true, "STARDATE 06/01/127.14:05"},
               {"Combat", "", "", false, ""}};
  s.notes = {{"angel_extravaganza_4_1", "bring \"kinetic\""}, {"angel_extravaganza_4_1#2", "warp in at 30"}};
  s.last_mission = "angel_extravaganza_4_1";
  s.location = "Jita";
  s.prices = {{34, 5.25}, {35, 1e-7}, {36, 123456789.125}, {37, 0.0}};
  s.feeds["fw_systems"] = {{30002813, 500001}, {30003067, 500002}};
  s.feeds["system_jumps"] = {{30000142, 18446744073709551615ull}};
  s.kills_now = {{30000142, {1, 2, 3}}, {30002813, {4294967295u, 0, 0}}};
  s.kills_prev = {{30000142, {5, 6, 7}}};
  s.kills_avg = {{30000142, {2.5, 2}}, {30002813, {1.0 / 3.0, 4294967295u}}};
  s.market = 7;
  s.log_read = true;
  s.log_dir = "/home/ava/Documents/EVE/logs/Chatlogs";
  s.web_cache["https://esi.evetech.net/latest/universe/system_kills/"] = {1717250000.5, "\"9a1f\"", 1717246400.25};
  s.web_cache["https://esi.evetech.net/latest/fw/systems/"] = {1717250000, "", 0};
  s.price_times = {{34, 1717246400.25}, {35, 0.0}};
  s.price_rounds = {{10000002, {true, 1717246400.25}}, {10000043, {false, 1717246500}}};
  s.record_id = "5a7e0c4b9d2f41e8a3b6c1d0e9f8a7b6";
  return s;
}

void start_with_sample() {
  lock_shared_store().slot() = sample_store();
  // The save must be finished before the slot is reset, since the load below has only the file to
  // get the record from.
  save_pilot_store_and_wait(true);
  reset_shared_store_for_tests();
  load_shared_pilot_store();
}

void rename_over(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path beside = file.string() + ".syncing";
  write_bytes(beside, bytes);
  std::filesystem::rename(beside, file);
}

namespace {

// The lock guards all the other fields. One condition variable serves both sides: writers waiting
// for the gate to open and tests waiting for arrivals.
struct Gate {
  std::mutex lock;
  std::condition_variable changed;
  bool closed = false;
  std::chrono::milliseconds delay{0};
  int arrived = 0;
  int forced = 0;
  std::vector<std::thread::id> writers;
};

Gate& gate() {
  static Gate g;
  return g;
}

void at_gate(const std::filesystem::path& target) {
  // Writes of other files pass at once and are not counted.
  if (target.extension() != ".korva") return;
  Gate& g = gate();
  std::unique_lock<std::mutex> hold(g.lock);
  ++g.arrived;
  g.writers.push_back(std::this_thread::get_id());
  // Wakes a test in wait_for_arrivals; notify_all is needed because held writers may be waiting on
  // the same variable.
  g.changed.notify_all();
  // The wait gives up the lock, so the test can read the counts or open the gate meanwhile. It
  // returns false only if the gate is still closed at the limit.
  if (!g.changed.wait_for(hold, kHangLimit, [&] { return !g.closed; })) ++g.forced;
  // Copied under the lock and slept after unlocking, so a slow write does not block the test or
  // other writers.
  const auto delay = g.delay;
  hold.unlock();
  std::this_thread::sleep_for(delay);
}

}  // namespace

DiskGate::DiskGate() {
  {
    std::lock_guard<std::mutex> hold(gate().lock);
    gate().closed = false;
    gate().delay = std::chrono::milliseconds(0);
    gate().arrived = 0;
    gate().forced = 0;
    gate().writers.clear();
  }
  // Installed after the reset, so no arrival is counted and then wiped.
  set_atomic_write_hook(at_gate);
}

DiskGate::~DiskGate() {
  // Opening comes first, or the wait below would sit behind a write held at the closed gate.
  open();
  wait_for_pilot_saves();  // nothing of this test's is left at the gate
  set_atomic_write_hook(nullptr);
}

void DiskGate::close() {
  std::lock_guard<std::mutex> hold(gate().lock);
  gate().closed = true;
}

void DiskGate::open() {
  {
    std::lock_guard<std::mutex> hold(gate().lock);
    gate().closed = false;
  }
  gate().changed.notify_all();
}

bool DiskGate::closed() const {
  std::lock_guard<std::mutex> hold(gate().lock);
  return gate().closed;
}

int DiskGate::forced() const {
  std::lock_guard<std::mutex> hold(gate().lock);
  return gate().forced;
}

std::vector<std::thread::id> DiskGate::writers() const {
  std::lock_guard<std::mutex> hold(gate().lock);
  return gate().writers;
}

// A write reads the delay when it leaves the gate, so a change also applies to writes still being
// held.
void DiskGate::slow(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> hold(gate().lock);
  gate().delay = delay;
}

int DiskGate::arrived() const {
  std::lock_guard<std::mutex> hold(gate().lock);
  return gate().arrived;
}

// The count runs from construction and never drops while the gate lives, so arrivals before the
// call satisfy it too. An arrived write may still be held.
bool DiskGate::wait_for_arrivals(int count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> hold(gate().lock);
  return gate().changed.wait_for(hold, limit, [&] { return gate().arrived >= count; });
}

}  // namespace korva::test
