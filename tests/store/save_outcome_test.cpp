// A save that cannot replace the pilot file says why, and the next save that
// writes clears it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "store_fixture.h"

namespace korva {
namespace {

// Points the store at pilot paths that cannot be written and checks the outcome each save leaves.
// Every case sets up its own obstacle; the loop saves there, reads the outcome, then goes back to
// the usual pilot file and saves again. The cases share one store and one write fault hook, so
// what a pass leaves behind is still there in the next.
class SaveOutcomeTest : public test::StoreTest {};

TEST_F(SaveOutcomeTest, EachFailureKeepsItsReasonUntilASaveWrites) {
  EXPECT_FALSE(last_save_outcome().has_value()) << "nothing before the first save";
  struct Case {
    std::string name;
    // Called inside the loop, not when the table is built, so each obstacle appears just before
    // its own save.
    std::function<std::filesystem::path()> lay_out;  // gives the pilot path to save to
    SaveFault fault;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a folder that cannot be written: it is read-only",
       [&] {
         // A nonzero errno fails the write and 0 lets it go on. The hook outlives its case, so it
         // matches by folder name and spares the save back to pilot_file().
         set_write_fault_hook([](const std::filesystem::path& target) {
           return target.parent_path().filename() == "read-only" ? EROFS : 0;
         });
         return scratch() / "read-only" / "pilot.korva";
       },
       SaveFault::TempFile, "the temporary file could not be written: the folder is read-only"},
      {"a folder that cannot be created: a file stands where it would go",
       [&] {
         test::write_text(scratch() / "blocker", "x");
         return scratch() / "blocker" / "inner" / "pilot.korva";
       },
       SaveFault::Folder, "the folder could not be created: a file stands where a folder should be"},
      {"a temporary file that cannot be made: the disk is full",
       [&] {
         set_write_fault_hook([](const std::filesystem::path& target) {
           return target.parent_path().filename() == "disk-full" ? ENOSPC : 0;
         });
         return scratch() / "disk-full" / "pilot.korva";
       },
       SaveFault::TempFile, "the temporary file could not be written: the disk is full"},
      {"a rename that fails: a folder with content holds the pilot file's name",
       [&] {
         // The parent folder exists, so the temporary file can be written and only the last step
         // fails: a file cannot be renamed over a folder.
         std::filesystem::create_directories(scratch() / "rename-blocked" / "pilot.korva" / "keep");
         return scratch() / "rename-blocked" / "pilot.korva";
       },
       SaveFault::Rename, "the temporary file could not replace the pilot file: a folder stands where the file should be"},
  };
  update_shared_store([](Store& s) { s.location = "Jita"; });
  for (const Case& c : cases) {
    const std::filesystem::path path = c.lay_out();
    ASSERT_TRUE(set_pilot_store_location(path)) << c.name;
    // From the second case on the store is clean here, so true is needed to write with nothing
    // changed.
    save_pilot_store_and_wait(true);
    const std::optional<SaveOutcome> failed = last_save_outcome();
    ASSERT_TRUE(failed.has_value()) << c.name;
    EXPECT_EQ(failed->fault, c.fault) << c.name;
    EXPECT_EQ(failed->reason, c.reason) << c.name;
    EXPECT_EQ(failed->path, path) << c.name;
    EXPECT_TRUE(store_dirty.load()) << c.name << ": the store stays dirty for the next try";

    // Back to a folder that takes the file: the warning goes with the next save.
    ASSERT_TRUE(set_pilot_store_location(pilot_file()));
    // Nothing changed since the failure; the dirty flag it left is what makes this unforced save
    // write.
    save_pilot_store_and_wait(false);
    const std::optional<SaveOutcome> written = last_save_outcome();
    ASSERT_TRUE(written.has_value()) << c.name;
    EXPECT_EQ(written->fault, SaveFault::None) << c.name;
    EXPECT_TRUE(written->reason.empty()) << c.name;
    EXPECT_EQ(load_pilot_file(pilot_file()).location, "Jita") << c.name;
    EXPECT_FALSE(store_dirty.load()) << c.name;
  }
}

}  // namespace
}  // namespace korva
