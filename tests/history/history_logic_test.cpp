// The timeline's pure parts as tables: the subnet note split, the age palette and
// colours at a lower opacity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/history/history_logic.h"

namespace korva {
namespace {

// Checks four pure functions against fixed inputs, with the input printed when a table row fails.
// A note is split off only at the last pair of line feeds, and only if what follows, once trimmed,
// begins with "The Subnet" in that exact case. If not, the main part keeps the whole text, blanks
// included. Trimming covers the no-break and ideographic spaces as well as ASCII blanks.
TEST(SplitSubnetNote, OnlyATrailingParagraphThatBeginsWithTheSubnet) {
  struct Case {
    std::string text;
    std::string main;
    std::string note;
  };
  const std::vector<Case> cases = {
      {"First.\n\nThe Subnet says so.", "First.", "The Subnet says so."},
      {"First.  \n\n \n The Subnet says so.\n\n", "First.  \n\n \n The Subnet says so.\n\n", ""},  // last pair ends it
      {"First. \t\n\n\n  The Subnet says so. \n", "First.", "The Subnet says so."},
      {"First.\n\nthe subnet says so.", "First.\n\nthe subnet says so.", ""},
      {"The Subnet first.\n\nSecond.", "The Subnet first.\n\nSecond.", ""},
      {"One.\n\nThe Subnet two.\n\nThe Subnet three.", "One.\n\nThe Subnet two.", "The Subnet three."},
      {"No pair.\nThe Subnet here.", "No pair.\nThe Subnet here.", ""},
      {"\n\nThe Subnet alone.", "", "The Subnet alone."},
      {"First.\n\n\xE3\x80\x80The Subnet wide space.\xC2\xA0", "First.", "The Subnet wide space."},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const SubnetSplit split = split_subnet_note(c.text);
    EXPECT_EQ(split.main, c.main) << c.text;
    EXPECT_EQ(split.note, c.note) << c.text;
  }
}

// The number of pieces is the number of line feeds plus one, so a final line feed yields an empty
// last piece and an empty text yields one empty piece, not none.
TEST(SplitLines, EveryLineFeedSplitsAndCarriageReturnsStay) {
  EXPECT_EQ(split_lines("a\nb"), (std::vector<std::string_view>{"a", "b"}));
  EXPECT_EQ(split_lines("a\n"), (std::vector<std::string_view>{"a", ""}));
  EXPECT_EQ(split_lines("a\n\nb\r"), (std::vector<std::string_view>{"a", "", "b\r"}));
  EXPECT_EQ(split_lines(""), (std::vector<std::string_view>{""}));
}

TEST(AgePalette, ExactNamesElseTheNeutralRow) {
  struct Case {
    const char* age;
    AgeColours colours;
  };
  // Names are neither trimmed nor case-folded: "new eden" and "Dark Age " with its trailing space
  // both get the neutral colours.
  const std::vector<Case> cases = {
      {"Empyrean Age", {rgb(10, 32, 38), rgb(90, 200, 210)}}, {"Jovian Age", {rgb(12, 32, 26), rgb(90, 190, 150)}},
      {"Gate Age", {rgb(26, 34, 48), rgb(140, 165, 200)}},    {"New Eden", {rgb(46, 22, 26), rgb(210, 130, 140)}},
      {"Eden Age", {rgb(26, 28, 34), rgb(140, 150, 165)}},    {"Dark Age", {rgb(38, 30, 12), rgb(215, 170, 70)}},
      {"new eden", {rgb(26, 26, 26), rgb(220, 220, 220)}},    {"Dark Age ", {rgb(26, 26, 26), rgb(220, 220, 220)}},
      {"", {rgb(26, 26, 26), rgb(220, 220, 220)}},
  };
  for (const Case& c : cases) EXPECT_EQ(age_palette(c.age), c.colours) << c.age;
}

TEST(ScaleColour, PremultipliedChannelsAndAlphaScaledTogether) {
  // Each channel is scaled and rounded to nearest: at 55 percent, 90 gives 49.5 and so 50, 210
  // gives 115.5 and so 116, and alpha 255 gives 140.25 and so 140.
  EXPECT_EQ(scale_colour(rgb(90, 200, 210), 55), from_premultiplied(50, 110, 116, 140));
  EXPECT_EQ(scale_colour(rgb(150, 220, 160), 78), from_premultiplied(117, 172, 125, 199));
  EXPECT_EQ(scale_colour(rgb(90, 200, 210), 100), rgb(90, 200, 210));
  EXPECT_EQ(scale_colour(rgb(90, 200, 210), 0).a, 0);
}

}  // namespace
}  // namespace korva
