// The lore matcher as tables: whole words, plurals and singulars, aliases, overlaps,
// case rules, non-ASCII names and lines whose lower case changes character lengths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/unicode_text.h"
#include "ui/faction_colour.h"
#include "views/history/lore_match.h"

namespace korva {
namespace {

struct Span {
  std::string text;
  std::size_t tag;
  friend bool operator==(const Span&, const Span&) = default;
};

std::ostream& operator<<(std::ostream& out, const Span& s) {
  return out << '"' << s.text << "\":" << (s.tag == kEveTag ? std::string("EVE") : std::to_string(s.tag));
}

std::vector<LoreEntity> entities(std::initializer_list<const char*> names) {
  std::vector<LoreEntity> lore;
  for (const char* name : names) lore.push_back(LoreEntity{name, "people", "", "", std::nullopt});
  return lore;
}

std::vector<std::string> lowered(const std::vector<LoreEntity>& lore) {
  std::vector<std::string> out;
  for (const LoreEntity& e : lore) out.push_back(to_lower(e.name));
  return out;
}

std::vector<Span> spans(std::string_view line, const std::vector<LoreMatch>& matches) {
  std::vector<Span> out;
  for (const LoreMatch& m : matches) out.push_back({std::string(line.substr(m.start, m.end - m.start)), m.tag});
  return out;
}

std::vector<Span> match(const std::vector<LoreEntity>& lore, std::string_view line, bool eve = false) {
  return spans(line, match_lore_line(line, lore, lowered(lore), eve).matches);
}

TEST(FindWholeWords, AcceptsWholeWordsAtEndsAndBesidePunctuation) {
  struct Case {
    const char* line;
    const char* needle;
    std::vector<std::string> found;
  };
  const std::vector<Case> cases = {
      {"amarr", "amarr", {"amarr"}},
      {"amarr rises", "amarr", {"amarr"}},
      {"the amarr", "amarr", {"amarr"}},
      {"(amarr),amarr.", "amarr", {"amarr", "amarr"}},
      {"amarr's", "amarr", {"amarr"}},
      {"amarrs", "amarr", {"amarrs"}},
      {"amarrs, too", "amarr", {"amarrs"}},
      {"amarrss", "amarr", {}},
      {"amarr2", "amarr", {}},
      {"xamarr", "amarr", {}},
      {"2amarr", "amarr", {}},
      {"amarr_x", "amarr", {"amarr"}},  // the underscore is no word character
      {"\xc3\xa9" "amarr\xc3\xa9", "amarr", {"amarr"}},  // non-ASCII bytes are boundaries
      {"amarramarr amarr", "amarr", {"amarr"}},  // a rejected occurrence is skipped whole
      {"", "amarr", {}},
      {"amar", "amarr", {}},
  };
  for (const Case& c : cases) {
    std::vector<LoreMatch> out;
    find_whole_words(c.line, c.line, c.needle, 7, out);
    std::vector<std::string> got;
    for (const LoreMatch& m : out) {
      got.push_back(std::string(c.line).substr(m.start, m.end - m.start));
      EXPECT_EQ(m.tag, 7u);
    }
    EXPECT_EQ(got, c.found) << c.line;
  }
}

TEST(FindWholeWords, BoundaryTestsReadTheLineNotTheHaystack) {
  // The haystack is a lower-cased copy; a capital S after the needle is a plural.
  const std::string line = "AMARRS and Amarr";
  const std::string lower = to_lower(line);
  std::vector<LoreMatch> out;
  find_whole_words(line, lower, "amarr", 0, out);
  EXPECT_EQ(spans(line, out), (std::vector<Span>{{"AMARRS", 0}, {"Amarr", 0}}));
}

TEST(MatchLoreLine, NamesPluralsSingularsAndAliases) {
  const auto lore = entities({"Amarr Empire", "Jovians", "Minmatar Elders", "ORE", "capsuleer"});
  struct Case {
    const char* line;
    std::vector<Span> found;
  };
  const std::vector<Case> cases = {
      {"the amarr empire's fleet", {{"amarr empire", 0}}},
      {"two amarr empires", {{"amarr empires", 0}}},
      {"amarr empire2 and xamarr empire", {}},
      {"THE AMARR EMPIRE.", {{"AMARR EMPIRE", 0}}},
      {"A Jovian and the Jovians", {{"Jovian", 1}, {"Jovians", 1}}},
      {"jove, Joves and JOVE", {{"jove", 1}, {"Joves", 1}, {"JOVE", 1}}},
      {"the construct fell", {{"the construct", 1}}},
      {"ORE mines ore and Ore", {{"ORE", 3}}},
      {"the elders met the elder", {{"the elders", 2}, {"the elder", 2}}},
      {"a pod pilot, two capsuleers", {{"pod pilot", 4}, {"capsuleers", 4}}},
      {"the empire", {{"the empire", 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(match(lore, c.line), c.found) << c.line;
  // An alias whose target entity is missing matches nothing.
  EXPECT_EQ(match(entities({"Amarr Prime"}), "the empire and an amarrian"), (std::vector<Span>{}));
  EXPECT_EQ(match(entities({"Jovian", "Amarr"}), "an amarrian"), (std::vector<Span>{{"amarrian", 1}}));
}

TEST(MatchLoreLine, AliasTargetIsTheFirstEntityOfThatName) {
  const auto lore = entities({"Amarr Prime", "Amarr", "Amarr"});
  EXPECT_EQ(match(lore, "an amarrian"), (std::vector<Span>{{"amarrian", 1}}));
}

TEST(MatchLoreLine, OverlapsKeepTheEarliestThenTheLongest) {
  const auto lore = entities({"Amarr", "Amarr Empire", "Empire Wars", "Gallente"});
  struct Case {
    const char* line;
    std::vector<Span> found;
  };
  const std::vector<Case> cases = {
      // equal starts: the longer wins whatever the lore order
      {"the Amarr Empire rose", {{"Amarr Empire", 1}}},
      // an earlier start wins over a longer later one that overlaps it
      {"Amarr Empire Wars", {{"Amarr Empire", 1}}},
      {"Empire Wars of Amarr", {{"Empire Wars", 2}, {"Amarr", 0}}},
      {"Amarr, Gallente", {{"Amarr", 0}, {"Gallente", 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(match(lore, c.line), c.found) << c.line;
}

TEST(MatchLoreLine, EqualRangesKeepTheOneFoundFirst) {
  // Two entities of one name: names are searched in lore order, so the first wins.
  EXPECT_EQ(match(entities({"Sansha", "Sansha"}), "Sansha"), (std::vector<Span>{{"Sansha", 0}}));
  // A name before its singular: "Jovians" as the name and "Jovian" + plural s give
  // the same range; the name's match was found first.
  EXPECT_EQ(match_lore_line("Jovians", entities({"Jovians"}), lowered(entities({"Jovians"})), false).matches,
            (std::vector<LoreMatch>{{0, 7, 0}}));
}

TEST(SettleOverlaps, SortsStablyAndDropsWhatStartsBeforeTheLastEnd) {
  const std::vector<LoreMatch> in = {{5, 8, 1}, {0, 3, 2}, {0, 6, 3}, {6, 9, 4}, {9, 10, 5}, {9, 10, 6}};
  EXPECT_EQ(settle_overlaps(in), (std::vector<LoreMatch>{{0, 6, 3}, {6, 9, 4}, {9, 10, 5}}));
  EXPECT_TRUE(settle_overlaps({}).empty());
}

TEST(MatchLoreLine, CaseRules) {
  struct Case {
    std::vector<LoreEntity> lore;
    const char* line;
    std::vector<Span> found;
  };
  const std::vector<Case> cases = {
      // 3 bytes or more without a lower-case letter: exact case
      {entities({"CONCORD"}), "CONCORD, Concord, concord", {{"CONCORD", 0}}},
      {entities({"CFU"}), "CFU cfu", {{"CFU", 0}}},
      // shorter than 3 bytes: any case
      {entities({"AI"}), "ai, AI and Ai", {{"ai", 0}, {"AI", 0}, {"Ai", 0}}},
      // a lower-case letter anywhere: any case
      {entities({"InterBus"}), "INTERBUS and interbus", {{"INTERBUS", 0}, {"interbus", 0}}},
      // a singular is only tried for names matched in any case and 5 bytes or more
      {entities({"SOCS"}), "SOC SOCS", {{"SOCS", 0}}},
      {entities({"ions"}), "ion ions", {{"ions", 0}}},
      {entities({"Sleepers"}), "a Sleeper", {{"Sleeper", 0}}},
      // an empty name matches nothing
      {entities({""}), "anything", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(match(c.lore, c.line), c.found) << c.line;
}

TEST(MatchLoreLine, NonAsciiNames) {
  struct Case {
    std::vector<LoreEntity> lore;
    const char* line;
    std::vector<Span> found;
  };
  const std::vector<Case> cases = {
      {entities({"Ærø Station"}), "at ÆRØ STATION today", {{"ÆRØ STATION", 0}}},
      {entities({"Ærø Station"}), "at ærø station", {{"ærø station", 0}}},
      {entities({"東京"}), "東京に", {{"東京", 0}}},  // the following non-ASCII bytes are a boundary
      {entities({"Šaron"}), "xŠaron", {}},
      {entities({"Šaron"}), "éŠaron", {{"Šaron", 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(match(c.lore, c.line), c.found) << c.line;
}

TEST(LowerKeepsLength, EveryCharacterMustKeepItsUtf8Length) {
  struct Case {
    const char* line;
    bool keeps;
  };
  const std::vector<Case> cases = {
      {"Plain ASCII", true},
      {"ÆRØ Σ", true},
      {"\xe2\x84\xaa" "elvin", false},  // KELVIN SIGN (3 bytes) lowers to k (1 byte)
      {"\xc4\xb0stanbul", false},       // I WITH DOT ABOVE (2 bytes) lowers to i + combining dot (3 bytes)
      // One character shrinks by 2 bytes and another grows by... the total may still
      // agree: KELVIN SIGN (3 -> 1) then two dotted capitals I (2 -> 3 each).
      {"\xe2\x84\xaa\xc4\xb0\xc4\xb0", false},
      {"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(lower_keeps_length(c.line, to_lower(c.line)), c.keeps) << c.line;
  // The total length agrees for the mixed line, yet the boundaries do not.
  const std::string mixed = "\xe2\x84\xaa\xc4\xb0\xc4\xb0";
  EXPECT_EQ(to_lower(mixed).size(), mixed.size());
}

TEST(MatchLoreLine, ALineThatChangesLengthMatchesNamesWithExactCaseAndNoAliases) {
  const auto lore = entities({"Amarr", "Jovians", "ab"});
  // Length changes: exact case only, no alias ("jove"), but exact names still match.
  EXPECT_EQ(match(lore, "\xc4\xb0 Amarr amarr jove Jovian"), (std::vector<Span>{{"Amarr", 0}, {"Jovian", 1}}));
  // Same total length, other boundaries: two KELVIN SIGNs (3 -> 1 byte each) and four
  // dotted capitals I (2 -> 3 each). Searched in the lower copy, "ab" would be found
  // at bytes 3..5, inside the second KELVIN SIGN; the line itself holds it at 7..9.
  const std::string line = "\xe2\x84\xaa\xe2\x84\xaa ab \xc4\xb0\xc4\xb0\xc4\xb0\xc4\xb0";
  ASSERT_EQ(to_lower(line).size(), line.size());
  EXPECT_EQ(match_lore_line(line, lore, lowered(lore), false).matches, (std::vector<LoreMatch>{{7, 9, 2}}));
}

TEST(MatchLoreLine, EveTermOncePerCallWhereAllowed) {
  const std::vector<LoreEntity> none;
  struct Case {
    const char* line;
    bool allowed;
    std::vector<Span> found;
    bool eve_found;
  };
  const std::vector<Case> cases = {
      {"EVE Online and EVE", true, {{"EVE", kEveTag}}, true},
      {"Eve and EVEN", true, {}, false},
      {"the EVEs", true, {{"EVEs", kEveTag}}, true},
      {"EVE", false, {}, false},
  };
  for (const Case& c : cases) {
    const LineMatches m = match_lore_line(c.line, none, {}, c.allowed);
    EXPECT_EQ(spans(c.line, m.matches), c.found) << c.line;
    EXPECT_EQ(m.eve_found, c.eve_found) << c.line;
  }
  // A longer entity match at the same start wins; EVE still counts as found.
  const auto lore = entities({"EVE Gate"});
  const LineMatches m = match_lore_line("EVE Gate", lore, lowered(lore), true);
  EXPECT_EQ(spans("EVE Gate", m.matches), (std::vector<Span>{{"EVE Gate", 0}}));
  EXPECT_TRUE(m.eve_found);
  // An entity that matches EVE in any case is still highlighted with the flag off.
  EXPECT_EQ(match(entities({"Eve"}), "EVE and eve"), (std::vector<Span>{{"EVE", 0}, {"eve", 0}}));
}

TEST(LoreTermStyle, ColourAndCardByColourKindAndFaction) {
  TextMap factions;
  factions.emplace("Caldari State", "The State's lore.");
  factions.emplace("Sisters", "Sisters' lore.");
  struct Case {
    LoreEntity entity;
    Colour colour;
    std::string card;
  };
  const std::vector<Case> cases = {
      {{"Amarr", "people", "Blurb.", "Amarr Empire", std::array<std::uint8_t, 3>{201, 162, 39}}, rgb(201, 162, 39),
       "Blurb."},
      {{"Sisters", "people", "", "", std::array<std::uint8_t, 3>{1, 2, 3}}, rgb(1, 2, 3), "Sisters' lore."},
      {{"Kaalakiota", "faction", "", "Caldari State", std::nullopt}, faction_colour("Caldari State"),
       "The State's lore."},
      {{"Nobody", "faction", "", "Unknown Faction", std::nullopt}, faction_colour("Unknown Faction"), ""},
      {{"Tibus Heth", "person", "", "Caldari State", std::nullopt}, rgb(226, 205, 165), ""},
      {{"Tibus Heth", "person", "A leader.", "Caldari State", std::nullopt}, rgb(226, 205, 165), "A leader."},
  };
  for (const Case& c : cases) {
    const LoreTermStyle s = lore_term_style(c.entity, factions);
    EXPECT_EQ(s.colour, c.colour) << c.entity.name;
    EXPECT_EQ(s.card, c.card) << c.entity.name;
  }
}

}  // namespace
}  // namespace korva
