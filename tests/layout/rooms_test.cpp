// The source tree is the architecture: every folder of src/ is a room standing on a
// floor, and a file includes only from its own room or from a floor below. Read from
// the code's own #include lines, resolved as the compiler resolves them, so a new
// include that climbs (by a relative path or through an include folder), a new folder
// without a floor or a folder grown past a newcomer's reading fails here with its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "layout/house.h"
#include "support/paths.h"

namespace korva {
namespace {

using layout::Tree;

const Tree& the_tree() {
  static const Tree tree = layout::read_tree(test::source_dir());
  return tree;
}

std::string listed(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults) text += "\n  " + fault;
  return text;
}

TEST(Rooms, TheTreeIsReadWithTheLibrarysIncludeFolders) {
  ASSERT_GT(the_tree().files.size(), 100u) << "the source tree was not found";
  EXPECT_NE(std::find(the_tree().include_dirs.begin(), the_tree().include_dirs.end(), "src"),
            the_tree().include_dirs.end())
      << "src/ is no longer among the library's include folders: the includes cannot be resolved";
}

TEST(Rooms, EveryIncludePointsDownAFloor) {
  EXPECT_EQ(listed(layout::rooms_without_a_floor(the_tree())), "");
  EXPECT_EQ(listed(layout::climbing_includes(the_tree())), "");
}

TEST(Rooms, NoFolderHoldsMoreThanANewcomerReadsInOneSitting) {
  EXPECT_EQ(listed(layout::crowded_folders(the_tree())), "");
}

// The environment, process start and file watching are the platform's: a room above
// asks it, so that what the program reads of the machine is in one place.
TEST(Rooms, OnlyThePlatformAsksTheOperatingSystem) {
  EXPECT_EQ(listed(layout::system_calls_outside_platform(the_tree())), "");
}

TEST(Rooms, ColoursComeFromTheTheme) { EXPECT_EQ(listed(layout::written_out_colours(the_tree())), ""); }

// The shell names the tabs' arms in its dispatcher table and nowhere else; what it
// needs of a tab beyond drawing it goes through the hooks the arm returns.
TEST(Rooms, TheShellReachesTheTabsOnlyThroughItsTable) {
  EXPECT_EQ(listed(layout::shell_naming_tab_arms(the_tree())), "");
}

TEST(Rooms, ReadmeAndArchitectureNameEveryRoom) {
  EXPECT_EQ(listed(layout::rooms_missing_from_the_pages(the_tree())), "");
}

// Printed for whoever reshapes the house, never asserted.
TEST(Rooms, Figures) {
  const layout::Figures f = layout::figures_of(the_tree());
  std::cout << "rooms " << f.rooms << ", floors " << f.floors << ", arrows " << f.arrows << " (" << f.arrows_up
            << " not pointing down), circles " << f.circles << ", largest folder " << f.largest_folder << " ("
            << f.largest_folder_files << " files)\n";
}

}  // namespace
}  // namespace korva
