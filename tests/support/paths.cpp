/*
 * Hands out paths and a key fixed at compile time, makes scratch folders, and reads the process's
 * own read count.
 */
#include "support/paths.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

namespace korva::test {

std::filesystem::path source_dir() { return KORVA_SOURCE_DIR; }
std::filesystem::path binary_dir() { return KORVA_BINARY_DIR; }
std::filesystem::path pack_tool() { return KORVA_PACK_TOOL; }
std::string pack_key_hex() { return KORVA_PACK_KEY_HEX; }

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const char* root = std::getenv("KORVA_TEST_TMP");
  std::filesystem::path base = root ? root : std::filesystem::temp_directory_path().string();
  // The process id keeps parallel test processes apart, the counter the folders within one:
  // process 41 makes t41_0, then t41_1.
  path_ = base / ("t" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code a failed removal does not throw, which in a destructor would end the
  // program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::optional<std::uint64_t> bytes_read_by_process() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return std::nullopt;
}

}  // namespace korva::test
