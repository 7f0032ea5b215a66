#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "store/store_location.h"
#include "store_fixture.h"

namespace korva {
namespace {

class StoreLocation : public test::StoreTest {};

TEST_F(StoreLocation, DefaultPathCreatesThePrivateDataFolder) {
  EXPECT_FALSE(std::filesystem::exists(data_dir()));
  EXPECT_EQ(pilot_store_path(), pilot_file());
  struct stat st {};
  ASSERT_EQ(::stat(data_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(default_pilot_store_path(), pilot_file());
  EXPECT_EQ(store_location_path(), data_dir() / "store_location.txt");
}

TEST_F(StoreLocation, LocationFileCases) {
  const std::string custom = (scratch() / "moved" / "pilot.korva").string();
  struct Case {
    std::string text;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {custom, custom},
      {"  \n" + custom + " \r\n\t", custom},
      {"\xE2\x80\x83" + custom + "\xE3\x80\x80", custom},  // Unicode spaces count as white space
      {"", pilot_file()},
      {" \n\t ", pilot_file()},
      {"relative/pilot.korva", pilot_file()},
      {"./pilot.korva", pilot_file()},
      {"/tmp/bad\xff.korva", pilot_file()},
  };
  for (const auto& c : cases) {
    test::write_text(data_dir() / "store_location.txt", c.text);
    EXPECT_EQ(pilot_store_path(), c.expected) << c.text;
  }
  std::filesystem::remove(data_dir() / "store_location.txt");
  EXPECT_EQ(pilot_store_path(), pilot_file());
}

TEST_F(StoreLocation, SetLocationWritesTheWholeTextAtomically) {
  const auto custom = scratch() / "moved" / "pilot.korva";
  ASSERT_TRUE(set_pilot_store_location(custom));
  EXPECT_EQ(test::read_text(store_location_path()), custom.string());
  EXPECT_EQ(pilot_store_path(), custom);
  ASSERT_TRUE(set_pilot_store_location(default_pilot_store_path()));
  EXPECT_EQ(test::read_text(store_location_path()), pilot_file().string());
  EXPECT_EQ(test::folder_names(data_dir()), std::vector<std::string>{"store_location.txt"});
  EXPECT_FALSE(std::filesystem::exists(custom));  // nothing moved or saved
}

TEST_F(StoreLocation, TempFileNames) {
  const std::pair<std::filesystem::path, std::filesystem::path> cases[] = {
      {"/d/pilot.korva", "/d/pilot.korva.tmp"},
      {"/d/pilot", "/d/pilot.korva.tmp"},
      {"/d/data.bin", "/d/data.korva.tmp"},
      {"/d.x/pilot", "/d.x/pilot.korva.tmp"},
  };
  for (const auto& [pilot, temp] : cases) EXPECT_EQ(temp_store_path(pilot), temp) << pilot;
}

TEST_F(StoreLocation, DataFolderFollowsTheEnvironment) {
  ::setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
  EXPECT_EQ(app_data_dir(), scratch() / "home" / ".local" / "share" / "korva-db");
  EXPECT_TRUE(find_data_folder().found);

  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(scratch());
  const DataFolder fallback = find_data_folder();
  EXPECT_FALSE(fallback.found);
  EXPECT_EQ(fallback.dir, std::filesystem::path(".") / "korva-db");
  EXPECT_TRUE(std::filesystem::is_directory(scratch() / "korva-db"));
  std::filesystem::current_path(old_cwd);
}

}  // namespace
}  // namespace korva
