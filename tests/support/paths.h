// Where tests find the source tree, the build tree, the pack tool and a scratch folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace korva::test {

std::filesystem::path source_dir();
std::filesystem::path binary_dir();
std::filesystem::path pack_tool();
std::string pack_key_hex();

// A fresh, empty folder for one test, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// What this process has read so far, in bytes (every read and pread counted, the
// system's own count), or nothing where the system does not say.
std::optional<std::uint64_t> bytes_read_by_process();

}  // namespace korva::test
