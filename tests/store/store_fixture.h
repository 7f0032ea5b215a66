// A fresh data folder for every store test: XDG_DATA_HOME points into a scratch
// folder, the shared slot starts empty and the restart only counts.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "store/store_record.h"
#include "support/paths.h"

namespace korva::test {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path data_dir() const { return tmp_.path() / "xdg" / "korva-db"; }
  std::filesystem::path pilot_file() const { return data_dir() / "pilot.korva"; }
  const std::filesystem::path& scratch() const { return tmp_.path(); }

  static int restarts;

 private:
  TempDir tmp_;
};

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void write_text(const std::filesystem::path& path, std::string_view text);
std::string read_text(const std::filesystem::path& path);

// The names in a folder, sorted.
std::vector<std::string> folder_names(const std::filesystem::path& dir);
// Paths of the copies set aside beside `file` with the given suffix word.
std::vector<std::filesystem::path> set_aside_copies(const std::filesystem::path& file, std::string_view suffix);

// A record with something in every field.
Store sample_store();
// The pilot file this run read at start, holding the sample record, as the program
// has it after starting.
void start_with_sample();
// A sync tool's way: `bytes` written beside `file`, then renamed over it.
void rename_over(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// A pilot file's bytes for a record (or a record's JSON text), as another computer or
// another KORVA-DB writes them: nothing in this process remembers them.
std::vector<std::uint8_t> pilot_bytes_of(const Store& record);
std::vector<std::uint8_t> pilot_bytes_of_json(std::string_view json);

// One zstd frame of `blocks` run-length blocks of `block` bytes each (at most 128 KiB)
// and, when `tail` is not 0, one more of `tail` bytes: 4 bytes a block, with no
// content size in its header, so 131 KB of it unpack to 4 GiB.
std::vector<std::uint8_t> run_length_frame(std::uint32_t blocks, std::uint32_t block = 128 * 1024,
                                           std::uint32_t tail = 0);

// The disk under the pilot files (names ending ".korva"), as the test wants it:
// while closed, every write of a pilot file waits at the start until the gate
// opens; while slow, each waits the delay first. Counts the writes that reached
// it and notes the thread each came on. One gate at a time; it opens and goes
// away with the object.
//
// A write held longer than kHangLimit goes on by itself and is counted as forced,
// so a test whose own thread would wait at a closed gate fails instead of hanging.
inline constexpr std::chrono::minutes kHangLimit{2};

class DiskGate {
 public:
  DiskGate();
  ~DiskGate();
  DiskGate(const DiskGate&) = delete;
  DiskGate& operator=(const DiskGate&) = delete;

  void close();
  void open();
  bool closed() const;
  void slow(std::chrono::milliseconds delay);
  int arrived() const;  // writes that have reached the gate so far
  int forced() const;   // writes that went on only because kHangLimit passed
  // The threads the writes came on, in the order they reached the gate.
  std::vector<std::thread::id> writers() const;
  // Until `count` writes have reached the gate; false after `limit` (a hang).
  bool wait_for_arrivals(int count, std::chrono::milliseconds limit = kHangLimit) const;
};

}  // namespace korva::test
