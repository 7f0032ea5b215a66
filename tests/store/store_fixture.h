// A fresh data folder for every store test: XDG_DATA_HOME points into a scratch
// folder, the shared slot starts empty and the restart only counts.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

}  // namespace korva::test
