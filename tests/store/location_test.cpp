#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/user_folders.h"
#include "store/pilot_store.h"
#include "store/store_claim.h"
#include "store/store_files.h"
#include "store/store_location.h"
#include "store/store_operations.h"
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

const std::string kBom = "\xEF\xBB\xBF";
const std::string kNotFull = "which is not a full path (one that starts with / or ~/)";

// Each case is read as a start reads it: what stands at the place is looked at too.
TEST_F(StoreLocation, LocationFileCases) {
  const std::string custom = (scratch() / "moved" / "pilot.korva").string();
  const std::filesystem::path folder = scratch() / "home" / "Sync";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(data_dir());
  std::filesystem::create_directory_symlink(folder, pilot_file());  // "Default" chosen, then a link put there
  const std::optional<std::filesystem::path> home = home_folder();
  ASSERT_TRUE(home && home->is_absolute());
  struct Case {
    std::string text;
    std::filesystem::path expected;
    std::string unused;  // why it was not used: empty when it was (or names nothing)
  };
  const Case cases[] = {
      {custom, custom, ""},
      {"  \n" + custom + " \r\n\t", custom, ""},
      {"\xE2\x80\x83" + custom + "\xE3\x80\x80", custom, ""},  // Unicode spaces count as white space
      {custom + "\n/somewhere/else.korva\n", custom, ""},            // the first line is the path
      {custom + "\r\n/somewhere/else.korva", custom, ""},
      {"", pilot_file(), ""},
      {" \n\t ", pilot_file(), ""},
      {"~/Sync/pilot.korva", *home / "Sync" / "pilot.korva", ""},  // the home folder, as LOCAL DATA reads it
      // A byte-order mark first, as several editors write it, and their CR LF ends.
      {kBom + custom, custom, ""},
      {kBom + custom + "\r\n", custom, ""},
      {kBom + " " + custom + "\r\n/somewhere/else.korva\r\n", custom, ""},
      {kBom + "~/Sync/pilot.korva\r\n", *home / "Sync" / "pilot.korva", ""},
      {kBom, pilot_file(), ""},
      {kBom + "\r\n", pilot_file(), ""},
      {custom + "\r", custom, ""},
      // A relative path is never used: it names another file from a launcher than
      // from a terminal.
      {"relative/pilot.korva", pilot_file(), "it names relative/pilot.korva, " + kNotFull},
      {"./pilot.korva\r\n", pilot_file(), "it names ./pilot.korva, " + kNotFull},
      {kBom + "pilot.korva\r\n", pilot_file(), "it names pilot.korva, " + kNotFull},
      {"~other/pilot.korva", pilot_file(), "it names ~other/pilot.korva, " + kNotFull},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" + custom, pilot_file(), "it names \xEF\xBB\xBF" + custom + ", " + kNotFull},
      {"/tmp/bad\xff.korva", pilot_file(), "it is not valid UTF-8 text"},
      // A NUL byte ends a path where the system reads it: the file named would be
      // another than the one the text shows.
      {custom + std::string(1, '\0') + "/pilot.korva", pilot_file(), "it holds a NUL byte, which no path holds"},
      {std::string(1, '\0') + custom, pilot_file(), "it holds a NUL byte, which no path holds"},
      {"/dev/null", pilot_file(), "it names /dev/null, which lies in /dev, which holds only the system's own entries"},
      {"/proc/self/status\n", pilot_file(),
       "it names /proc/self/status, which lies in /proc, which holds only the system's own entries"},
      {"/sys/kernel/x.korva", pilot_file(),
       "it names /sys/kernel/x.korva, which lies in /sys, which holds only the system's own entries"},
      {folder.string(), pilot_file(), "it names " + folder.string() + ", which is a folder, not a file"},
      {pilot_file().string(), pilot_file(), ""},  // the default place, whatever stands there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    forget_location_readings_for_tests();
    test::write_text(data_dir() / "store_location.txt", c.text);
    EXPECT_EQ(pilot_store_path(), c.expected);
    const LocationRead read = last_store_location();
    EXPECT_EQ(read.unused, c.unused);
    EXPECT_EQ(read.file, store_location_path());
  }
  std::filesystem::remove(data_dir() / "store_location.txt");
  EXPECT_EQ(pilot_store_path(), pilot_file());
  EXPECT_TRUE(last_store_location().unused.empty());
  EXPECT_FALSE(std::filesystem::exists("/dev/null.lock"));

  // A place taken at start stays the place: a folder that appears there later makes
  // the saves fail there rather than go elsewhere.
  forget_location_readings_for_tests();
  test::write_text(data_dir() / "store_location.txt", custom);
  EXPECT_EQ(pilot_store_path(), custom);
  std::filesystem::create_directories(custom);
  EXPECT_EQ(pilot_store_path(), custom);
}

// What a relative path or a byte-order mark would have named under the working
// folder is never made there: a start claims, reads and saves at the default place.
TEST_F(StoreLocation, ALocationFileNeverMakesFoldersUnderTheWorkingFolder) {
  const std::filesystem::path working = scratch() / "working";
  std::filesystem::create_directories(working);
  struct BackAfter {  // the working folder comes back whatever ends the test
    std::filesystem::path before = std::filesystem::current_path();
    ~BackAfter() { std::filesystem::current_path(before); }
  } back;
  std::filesystem::current_path(working);
  for (const std::string& text : {std::string("moved/pilot.korva\r\n"), kBom + "moved/pilot.korva"}) {
    SCOPED_TRACE(text);
    reset_shared_store_for_tests();
    test::write_text(data_dir() / "store_location.txt", text);
    ASSERT_EQ(claim_local_data().result, Claim::Claimed);
    lock_shared_store().record() = test::sample_store();
    store_dirty = true;
    save_pilot_store_and_wait(false);
    release_local_data();
    EXPECT_FALSE(last_store_location().unused.empty());
    EXPECT_EQ(last_store_location().pilot, pilot_file());
    EXPECT_TRUE(load_pilot_file(pilot_file()) == test::sample_store());
  }
  EXPECT_TRUE(test::folder_names(working).empty());
}

// A location file that cannot be read, or is no file, is not used either, and says why.
TEST_F(StoreLocation, AnUnreadableLocationFileIsNamedAndTheDefaultUsed) {
  std::filesystem::create_directories(data_dir() / "store_location.txt");
  EXPECT_EQ(pilot_store_path(), pilot_file());
  EXPECT_EQ(last_store_location().unused, "it is a folder or a device, not a file");
  std::filesystem::remove(data_dir() / "store_location.txt");
  test::write_text(data_dir() / "store_location.txt", "/somewhere/pilot.korva");
  set_read_hook([](const std::filesystem::path& p) { return p.filename() == "store_location.txt" ? EACCES : 0; });
  EXPECT_EQ(pilot_store_path(), pilot_file());
  EXPECT_EQ(last_store_location().unused, "it cannot be read (permission denied)");
  set_read_hook(nullptr);
  // Far more than any path: not read at all (every save reads the file again).
  const std::string custom = (scratch() / "moved" / "pilot.korva").string();
  test::write_text(data_dir() / "store_location.txt", custom + "\n" + std::string(kMaxLocationFileBytes, 'x'));
  EXPECT_EQ(pilot_store_path(), pilot_file());
  EXPECT_EQ(last_store_location().unused, "it is far too large");
  test::write_text(data_dir() / "store_location.txt", custom + "\n" + std::string(kMaxLocationFileBytes - custom.size() - 1, 'x'));
  EXPECT_EQ(pilot_store_path(), custom) << "up to the bound it is read";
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

// A data folder whose path the location file cannot hold as it is (not UTF-8, a line
// break in it): Default leaves the location file blank, which names the default
// place, so the next start reads the record there; a move to such a place elsewhere
// is refused before anything is written, and the location file never names a path
// that reads back as another.
TEST_F(StoreLocation, APlaceTheLocationFileCannotNameIsNeverWrittenAsAnother) {
  for (const std::string& odd : {std::string("bad\xff"), std::string("two\nlines"), std::string("cr\rhere")}) {
    SCOPED_TRACE(odd);
    reset_shared_store_for_tests();
    ::setenv("XDG_DATA_HOME", (scratch() / odd / "xdg").c_str(), 1);
    const std::filesystem::path home_pilot = default_pilot_store_path();
    const std::filesystem::path custom = scratch() / "moved" / "pilot.korva";
    std::filesystem::remove(custom);
    lock_shared_store().slot() = test::sample_store();
    std::string why;
    ASSERT_TRUE(move_pilot_store(custom, &why)) << why;
    ASSERT_TRUE(move_pilot_store(home_pilot, &why)) << why;
    EXPECT_EQ(test::read_text(store_location_path()), "");
    forget_location_readings_for_tests();
    EXPECT_EQ(pilot_store_path(), home_pilot);
    EXPECT_EQ(last_store_location().unused, "");
    EXPECT_TRUE(load_pilot_file(pilot_store_path()) == test::sample_store());

    // Elsewhere such a place is refused: the record stays where it is, and so does the
    // location file.
    const std::filesystem::path unnamed = scratch() / odd / "usb" / "pilot.korva";
    EXPECT_FALSE(move_pilot_store(unnamed, &why));
    EXPECT_NE(why.find("store_location.txt cannot name it"), std::string::npos) << why;
    EXPECT_FALSE(std::filesystem::exists(unnamed.parent_path()));
    EXPECT_FALSE(set_pilot_store_location(unnamed));
    EXPECT_EQ(test::read_text(store_location_path()), "");
    EXPECT_EQ(location_text_of(unnamed), std::nullopt);
  }
  ::setenv("XDG_DATA_HOME", (scratch() / "xdg").c_str(), 1);
  EXPECT_EQ(location_text_of(scratch() / "plain" / "pilot.korva"), (scratch() / "plain" / "pilot.korva").string());
  EXPECT_EQ(location_text_of("relative/pilot.korva"), std::nullopt);
  EXPECT_EQ(location_text_of("/a/pilot.korva "), std::nullopt);
  EXPECT_EQ(location_text_of("/a/\xE3\x80\x80pilot.korva"), "/a/\xE3\x80\x80pilot.korva");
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
