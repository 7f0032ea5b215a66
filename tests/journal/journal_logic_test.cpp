/*
 * Pins the plain rules behind the journal and the pilot sheet by calling them directly, with no
 * window or stored pilot. The journal tests build their entries in a local vector and check both
 * what a call returns and what it leaves in the list. The sheet tests check lookups by exact name
 * and what an unknown name yields.
 */
#include <gtest/gtest.h>

#include "views/journal/journal_logic.h"
#include "views/journal/pilot_sheet.h"

namespace korva {
namespace {

// A newline that ends the text opens no further line: five lines give 5 + 1 = 6 with or without
// it, while forty lines give 41 and are cut to 30.
TEST(JournalLogic, BodyFieldRowsCountLinesPlusOneWithinFiveToThirty) {
  struct Case {
    std::string body;
    int rows;
  };
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "line\n";
  const Case cases[] = {{"", 5}, {"one", 5}, {"a\nb\nc", 5}, {"a\nb\nc\nd\ne", 6}, {"a\nb\nc\nd\ne\n", 6},
                        {forty, 30}, {"\n\n\n\n\n\n", 7}};
  for (const Case& c : cases) EXPECT_EQ(body_field_rows(c.body), c.rows) << c.body;
}

TEST(JournalLogic, BioEntryIsAddedOnceAndOnlyForABiography) {
  CharProfile pilot;
  pilot.name = "Ria Vask";
  pilot.bio = "<b>Born</b> on a moon";
  std::vector<JournalEntry> journal{JournalEntry{"Personal Log", "t", "b", true, "s"}};
  ASSERT_TRUE(add_bio_entry(journal, pilot, "STARDATE 1"));
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal.front(), (JournalEntry{"Bio", "Ria Vask - Personal Record", pilot.bio, true, "STARDATE 1"}));
  EXPECT_FALSE(add_bio_entry(journal, pilot, "STARDATE 2"));  // one Bio per journal
  EXPECT_EQ(journal.size(), 2u);

  std::vector<JournalEntry> other_case{JournalEntry{"bio", "", "", true, ""}};
  EXPECT_TRUE(add_bio_entry(other_case, pilot, "x"));  // the kind matches exactly
  CharProfile silent = pilot;
  silent.bio.clear();
  std::vector<JournalEntry> empty;
  EXPECT_FALSE(add_bio_entry(empty, silent, "x"));
  EXPECT_TRUE(empty.empty());
}

TEST(JournalLogic, RemoveEntryIgnoresPositionsOutsideTheList) {
  std::vector<JournalEntry> journal{report_entry("Combat Report"), report_entry("Status Report"),
                                    report_entry("Personal Log")};
  EXPECT_FALSE(remove_entry(journal, std::nullopt));
  // The index equal to the size, 3 here, is the first one outside the list.
  EXPECT_FALSE(remove_entry(journal, 3));
  EXPECT_TRUE(remove_entry(journal, 1));
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[1].kind, "Personal Log");
  JournalEntry entry = report_entry("Status Report");
  EXPECT_FALSE(entry.confirmed);
  confirm_entry(entry, "STARDATE 06/01/127.14:05");
  EXPECT_TRUE(entry.confirmed);
  EXPECT_EQ(entry.stamp, "STARDATE 06/01/127.14:05");
}

TEST(PilotSheetRules, ColoursAndFactionNames) {
  EXPECT_EQ(bloodline_colour("Deteis"), rgb(120, 190, 235));
  EXPECT_EQ(bloodline_colour("Nakva"), rgb(200, 70, 45));
  // Case counts: a name not spelt exactly gets the same grey as an empty one.
  EXPECT_EQ(bloodline_colour("deteis"), rgb(110, 110, 110));
  EXPECT_EQ(bloodline_colour(""), rgb(110, 110, 110));
  EXPECT_EQ(militia_faction("Tribal Liberation Force"), "Minmatar Republic");
  EXPECT_EQ(militia_faction("24th Imperial Crusade"), "Amarr Empire");
  EXPECT_EQ(militia_faction("Some Corp"), "");
  EXPECT_EQ(race_faction_name("Caldari"), "Caldari State");
  // An unknown race comes back as given, whereas an unknown militia corporation gives an empty
  // string.
  EXPECT_EQ(race_faction_name("Jove"), "Jove");
  NamedDescMap races;
  races["1"] = NamedDesc{"Caldari", "d", ""};
  EXPECT_EQ(named_desc_or_empty(races, 1).n, "Caldari");
  EXPECT_TRUE(named_desc_or_empty(races, 2).n.empty());
}

}  // namespace
}  // namespace korva
