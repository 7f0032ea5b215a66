/*
 * Writes loose files into the test's data folder, runs import_older_files() over them and compares
 * the Store it returns. The tests go from no files at all, through a full set, to single malformed
 * files, which may blank only the part they feed. The last test goes through load_pilot_store()
 * instead, where the older files count only while no pilot file is there.
 */
#include <gtest/gtest.h>

#include <functional>

#include "store/older_files.h"
#include "store/pilot_store.h"
#include "store_fixture.h"

namespace korva {
namespace {

class StoreOlderFiles : public test::StoreTest {};

TEST_F(StoreOlderFiles, EmptyFolderGivesTheEmptyRecord) {
  EXPECT_TRUE(import_older_files() == Store{});
}

TEST_F(StoreOlderFiles, EveryFileGoesToItsPart) {
  const std::pair<const char*, const char*> files[] = {
      {"character.json", R"([5,"Ava","2015-03-24"])"},
      {"journal.json", R"([{"kind":"Bio","title":"t","body":"b"},["k","t2","b2",true]])"},
      {"notes.json", R"({"m1":"note","m1#0":"pocket"})"},
      {"last_mission", "m1\n"},
      {"prices.json", R"({"34":5,"35":1.25})"},
      {"kills_state.json", R"([{"1":[1,2,3]},{"1":[4,5,6]},{"1":[2.5,3]}])"},
      {"fw_systems.json", R"({"30002813":500001})"},
      {"system_jumps.json", R"({"30000142":77})"},
      {"chatlog.json", R"({"enabled":true,"dir":"/logs"})"},
  };
  for (const auto& [name, text] : files) test::write_text(data_dir() / name, text);
  // Taken before the import runs, so the loop at the end can show that every file kept its bytes.
  std::vector<std::vector<std::uint8_t>> before;
  for (const auto& [name, text] : files) before.push_back(test::read_bytes(data_dir() / name));

  Store want;
  want.character = CharProfile{};
  want.character->id = 5;
  want.character->name = "Ava";
  want.character->birthday = "2015-03-24";
  // An entry may be an object or an array in the order kind, title, body, flag. Members the file
  // leaves out come back as false and empty text.
  want.journal = {{"Bio", "t", "b", false, ""}, {"k", "t2", "b2", true, ""}};
  want.notes = {{"m1", "note"}, {"m1#0", "pocket"}};
  // The text is taken whole, trailing newline included.
  want.last_mission = "m1\n";
  // 1.25 and 2.5 have exact binary forms, so comparing whole records with == is sound here.
  want.prices = {{34, 5.0}, {35, 1.25}};
  // Position in the array decides the part: first now, then previous, then averages.
  want.kills_now = {{1, {1, 2, 3}}};
  want.kills_prev = {{1, {4, 5, 6}}};
  want.kills_avg = {{1, {2.5, 3}}};
  // Feeds are keyed by file name without .json.
  want.feeds["fw_systems"] = {{30002813, 500001}};
  want.feeds["system_jumps"] = {{30000142, 77}};
  want.log_read = true;
  want.log_dir = "/logs";
  EXPECT_TRUE(import_older_files() == want);

  // The import only reads.
  for (std::size_t i = 0; i < std::size(files); ++i) {
    EXPECT_EQ(test::read_bytes(data_dir() / files[i].first), before[i]) << files[i].first;
  }
  EXPECT_EQ(test::folder_names(data_dir()).size(), std::size(files));
}

struct OneFile {
  const char* name;
  const char* text;
  std::function<bool(const Store&)> check;
};

TEST_F(StoreOlderFiles, BadFilesLeaveOnlyTheirOwnPartEmpty) {
  // The three kill parts stand or fall together: in the case whose second map holds the short row
  // [4,5], the valid first map is dropped too.
  const auto no_kills = [](const Store& s) {
    return s.kills_now.empty() && s.kills_prev.empty() && s.kills_avg.empty();
  };
  // Most parts are all or nothing: the number in {"a":"b","c":2} also costs the good note "a". An
  // object in chatlog.json is read member by member instead, so "enabled":"true" leaves log_read
  // false while dir is still kept.
  const OneFile cases[] = {
      {"character.json", "null", [](const Store& s) { return !s.character; }},
      {"character.json", R"({"id":5})", [](const Store& s) { return !s.character; }},
      {"character.json", R"({"id":5,"name":"A"} x)", [](const Store& s) { return !s.character; }},
      {"journal.json", R"([{"kind":"k","title":"t"}])", [](const Store& s) { return s.journal.empty(); }},
      {"notes.json", R"({"a":"b","c":2})", [](const Store& s) { return s.notes.empty(); }},
      {"notes.json", "{\"a\":\"\xff\"}", [](const Store& s) { return s.notes.empty(); }},
      {"last_mission", "bad\xff", [](const Store& s) { return s.last_mission.empty(); }},
      {"prices.json", R"({"34":null})", [](const Store& s) { return s.prices.empty(); }},
      {"kills_state.json", R"([{"1":[1,2,3]},{"1":[4,5,6]}])", no_kills},
      {"kills_state.json", R"([{},{},{},{}])", no_kills},
      {"kills_state.json", R"({"now":{}})", no_kills},
      {"kills_state.json", R"([{"1":[1,2,3]},{"1":[4,5]},{}])", no_kills},
      {"fw_systems.json", R"({"1":-2})", [](const Store& s) { return s.feeds.empty(); }},
      {"chatlog.json", R"([true,"/logs"])", [](const Store& s) { return !s.log_read && s.log_dir.empty(); }},
      {"chatlog.json", R"({"enabled":"true","dir":"/logs"})",
       [](const Store& s) { return !s.log_read && s.log_dir == "/logs"; }},
      {"chatlog.json", R"({"dir":"/logs"})", [](const Store& s) { return !s.log_read && s.log_dir == "/logs"; }},
      {"chatlog.json", R"({"enabled":true,"dir":7})", [](const Store& s) { return s.log_read && s.log_dir.empty(); }},
      {"chatlog.json", R"({"enabled":true} {})", [](const Store& s) { return !s.log_read; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.text);
    // Otherwise a file from the previous case would still be imported.
    std::filesystem::remove_all(data_dir());
    // A valid neighbour that must survive. It is written first so that a notes.json case
    // overwrites it, which is why the last check skips those cases.
    test::write_text(data_dir() / "notes.json", R"({"kept":"yes"})");
    test::write_text(data_dir() / c.name, c.text);
    const Store s = import_older_files();
    EXPECT_TRUE(c.check(s));
    if (std::string_view(c.name) != "notes.json") { EXPECT_EQ(s.notes.at("kept"), "yes"); }
  }
}

TEST_F(StoreOlderFiles, GoodKillStateFillsAllThreeAndOneFeedGivesOneEntry) {
  // An empty map in the middle is valid, unlike a missing one.
  test::write_text(data_dir() / "kills_state.json", R"([{"7":[1,1,1]},{},{"7":[1,1]}])");
  test::write_text(data_dir() / "system_jumps.json", R"({"30000142":12})");
  const Store s = import_older_files();
  EXPECT_EQ(s.kills_now.size(), 1u);
  EXPECT_EQ(s.kills_avg.at(7), (KillAverage{1.0, 1}));
  // A feed without a file gets no entry, not even an empty one.
  ASSERT_EQ(s.feeds.size(), 1u);
  EXPECT_EQ(s.feeds.at("system_jumps").at(30000142), 12u);
}

TEST_F(StoreOlderFiles, AReadablePilotFileKeepsThemOut) {
  test::write_text(data_dir() / "last_mission", "m1");
  {
    auto guard = lock_shared_store();
    // Setting the slot directly makes the saved record empty, so a later "m1" can come only from
    // the loose file.
    guard.slot() = Store{};
  }
  save_pilot_store_and_wait(true);
  EXPECT_TRUE(load_pilot_store().last_mission.empty());
  // With the pilot file gone, the same load falls back to the older files.
  std::filesystem::remove(pilot_file());
  EXPECT_EQ(load_pilot_store().last_mission, "m1");
}

}  // namespace
}  // namespace korva
