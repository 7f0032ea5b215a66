#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "text/colour.h"
#include "text/number_format.h"
#include "text/text_format.h"

namespace korva {
namespace {

TEST(NumberFormat, ThousandsSeparators) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {999999, "999,999"},
      {1234567, "1,234,567"},
      {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_thousands(value), text) << value;
}

TEST(NumberFormat, IskLetterIsChosenBeforeRounding) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0.00 ISK"},
      {950.0, "950.00 ISK"},
      {1.005, "1.00 ISK"},  // the double is just below 1.005
      {999.999, "1000.00 ISK"},
      {1000.0, "1.00k ISK"},
      {-2500.0, "-2.50k ISK"},
      {999999.0, "1000.00k ISK"},
      {1234567.0, "1.23M ISK"},
      {1500000.0, "1.50M ISK"},
      {999999999.0, "1000.00M ISK"},
      {1e9, "1.00B ISK"},
      {2.5e12, "2500.00B ISK"},
      {0.005, "0.01 ISK"},  // the double is just above 0.005
      {-0.001, "-0.00 ISK"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_isk_compact(value), text) << value;
}

TEST(NumberFormat, PriceRowPieces) {
  EXPECT_EQ(split_isk_price(950.0), (IskPriceParts{"950.00", ""}));
  EXPECT_EQ(split_isk_price(1500000.0), (IskPriceParts{"1.50", "M"}));
  EXPECT_EQ(split_isk_price(-2500.0), (IskPriceParts{"-2.50", "k"}));
  EXPECT_EQ(split_isk_price(3.2e9), (IskPriceParts{"3.20", "B"}));
}

TEST(TextFormat, TruncateCountsCharactersNotBytes) {
  std::string thirty_two_byte;  // 30 characters of two bytes each
  for (int i = 0; i < 30; ++i) thirty_two_byte += "\xC3\xA9";
  std::string kept22;
  for (int i = 0; i < 22; ++i) kept22 += "\xC3\xA9";

  struct Case {
    std::string in;
    std::size_t max;
    std::string out;
  };
  const Case cases[] = {
      {"Angel Extravaganza", 24, "Angel Extravaganza"},
      {"123456789012345678901234", 24, "123456789012345678901234"},
      {"1234567890123456789012345", 24, "1234567890123456789012.."},
      {thirty_two_byte, 24, kept22 + ".."},
      {thirty_two_byte, 30, thirty_two_byte},
      {"\xF0\x9F\x9A\x80\xF0\x9F\x9A\x80\xF0\x9F\x9A\x80", 2, ".."},
      {"", 20, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(truncate_chars(c.in, c.max), c.out) << c.in;
}

TEST(TextFormat, NamesThatReadAlikeOnceCutKeepTheirLastWords) {
  using List = std::vector<std::string_view>;
  struct Case {
    List names;
    std::size_t max;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      // Names that stay apart once cut are cut as truncate_chars cuts them.
      {{"Damage Control II", "Large Auxiliary Nano Pump I", "Small Shield Booster II"},
       26,
       {"Damage Control II", "Large Auxiliary Nano Pum..", "Small Shield Booster II"}},
      // T1 beside T2: the meta level stays.
      {{"Drone Navigation Computer I", "Drone Navigation Computer II"},
       26,
       {"Drone Navigation Compu.. I", "Drone Navigation Comp.. II"}},
      // One last word is not enough: as many as tell them apart.
      {{"Omnidirectional Tracking Enhancer I", "Omnidirectional Tracking Link I", "Omnidirectional Tracking Enhancer II",
        "Omnidirectional Tracking Link II"},
       26,
       {"Omnidirection.. Enhancer I", "Omnidirectional T.. Link I", "Omnidirectio.. Enhancer II",
        "Omnidirectional.. Link II"}},
      // A label that sets two names apart is not one another group already took: the
      // Medium pair cannot end in "Ammatar Navy.. Neutralizer" as the Heavy pair does.
      {{"Ammatar Navy Medium Energy Neutralizer", "Ammatar Navy Heavy Energy Neutralizer",
        "Ammatar Navy Medium Energy Nosferatu", "Ammatar Navy Heavy Energy Nosferatu"},
       26,
       {"Ammat.. Energy Neutralizer", "Ammatar Navy.. Neutralizer", "Ammatar.. Energy Nosferatu",
        "Ammatar Navy H.. Nosferatu"}},
      // Nor one that a name of the list reads as unchanged.
      {{"Sensor Booster Array Unit I", "Sensor Booster Array Unit II", "Sensor Booster Array U.. I"},
       26,
       {"Sensor Booster Ar.. Unit I", "Sensor Booster A.. Unit II", "Sensor Booster Array U.. I"}},
      // A short name among them keeps itself; characters, not bytes, are counted.
      {{"Ærø Navigation Computer I", "Ærø Navigation Computer II", "Ærø"}, 20, {"Ærø Navigation C.. I", "Ærø Navigation.. II", "Ærø"}},
      // The same name twice is one name with one label.
      {{"Twin Twin Twin Twin Twin", "Twin Twin Twin Twin Twin"}, 10, {"Twin Twi..", "Twin Twi.."}},
      // A last word that leaves too little room: pieces of both ends.
      {{"Abcdefghijkl Longlastword1", "Abcdefghijkl Longlastword2"}, 12, {"Abcde..word1", "Abcde..word2"}},
      // A cut that no other cut shares still may not read like a whole name of the list.
      {{"Large Trimark Armor Pump I", "Large Trimark Armor Pump II"},
       26,
       {"Large Trimark Armor Pump I", "Large Trimark Armor P.. II"}},
      // Where no run of last words sets them apart, a cut in the middle keeps the words
      // that do, each cut short, and reads as its own name only.
      {{"Standup M-Set Advanced Component Manufacturing Material Efficiency I",
        "Standup M-Set Advanced Component Manufacturing Material Efficiency II",
        "Standup M-Set Advanced Component Manufacturing Time Efficiency I",
        "Standup M-Set Advanced Large Ship Manufacturing Material Efficiency I"},
       26,
       {"Standu..Compon..Materi.. I", "Standup.. II", "Standup..Time.. I", "Standup M-Set Advanced L.."}},
      // A single word too long to cut apart ends in a number rather than read alike.
      {{"Abcdefghijklmnopqrstuvwxyz1", "Abcdefghijklmnopqrstuvwxyz2"}, 12, {"Abcdefg.. #1", "Abcdefg.. #2"}},
      {{}, 26, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncate_apart(c.names, c.max), c.out) << (c.names.empty() ? "" : c.names.front());
    for (std::size_t i = 0; i < c.names.size(); ++i)
      EXPECT_EQ(truncate_apart(c.names[i], c.names, c.max), c.out[i]) << c.names[i];
  }
  // No label runs past its limit of characters.
  for (const Case& c : cases)
    for (const std::string& label : truncate_apart(c.names, c.max)) {
      std::size_t chars = 0;
      for (unsigned char byte : label) chars += (byte & 0xC0) != 0x80;
      EXPECT_LE(chars, c.max) << label;
    }
}

TEST(TextFormat, SentencesAndTheLongTextRule) {
  EXPECT_EQ(split_sentences("One. Two! Three? Four."), "One.\nTwo!\nThree?\nFour.");
  // A mark already followed by a line feed, or at the end, is left alone.
  EXPECT_EQ(split_sentences("One.\nTwo. Three."), "One.\nTwo.\nThree.");
  EXPECT_EQ(split_sentences("No marks here"), "No marks here");

  // Five sentences padded to an exact byte length.
  auto five = [](std::size_t bytes) {
    std::string s = "S1. S2. S3. S4. S5 ";
    s.append(bytes - s.size() - 1, 'x');
    s += '.';
    EXPECT_EQ(s.size(), bytes);
    return s;
  };
  const std::string tail = std::string(259 - 20, 'x') + ".";
  EXPECT_EQ(split_sentences(five(259)), "S1.\nS2.\nS3.\nS4.\nS5 " + tail);
  EXPECT_EQ(split_sentences(five(260)), "S1.\nS2.\nS3.\n\nS4.\nS5 x" + tail);

  // Line feeds that were in the text count as lines; a trailing one gives an empty
  // last piece, which is still counted.
  std::string six = "a\nb\nc\nd\ne\nf\n";
  six += std::string(260 - six.size(), ' ');
  six.back() = '\n';
  const std::string out = split_sentences(six);
  EXPECT_EQ(out.substr(0, 14), "a\nb\nc\n\nd\ne\nf\n\n");
}

TEST(TextFormat, Slugs) {
  const std::pair<const char*, const char*> slugs[] = {
      {"Sansha's Nation", "sansha_s_nation"},
      {"  Blood  Raiders ", "blood_raiders"},
      {"\xC3\x89lan 9", "lan_9"},
      {"Caldari Navy Hookbill", "caldari_navy_hookbill"},
      {"!!!", ""},
      {"\xC3\xA9\xC3\xA8", ""},
      {"", ""},
      {"ORE-Mk2__", "ore_mk2"},
  };
  for (const auto& [in, out] : slugs) EXPECT_EQ(slugify(in), out) << in;

  const std::pair<const char*, const char*> faction_slugs[] = {
      {"Mordu's Legion", "mordus_legion"},
      {"Servant Sisters of EVE", "servant_sisters_of_eve"},
      {"Sansha\xE2\x80\x99s  Nation", "sansha\xE2\x80\x99s__nation"},  // only U+0027 is removed
      {"\xC3\x89QUILIBRIUM", "\xC3\xA9quilibrium"},
  };
  for (const auto& [in, out] : faction_slugs) EXPECT_EQ(slugify_faction(in), out) << in;
}

TEST(Colour, PremultipliedFiguresBecomeStraightAlpha) {
  EXPECT_EQ(from_premultiplied(40, 40, 40, 80), (Colour{128, 128, 128, 80}));
  EXPECT_EQ(from_premultiplied(255, 255, 255, 255), (Colour{255, 255, 255, 255}));
  EXPECT_EQ(from_premultiplied(0, 0, 0, 0), (Colour{0, 0, 0, 0}));
  EXPECT_EQ(from_premultiplied(200, 0, 0, 100), (Colour{255, 0, 0, 100}));  // out-of-range channel saturates
  EXPECT_EQ(to_imu32(rgb(1, 2, 3)), IM_COL32(1, 2, 3, 255));
}

}  // namespace
}  // namespace korva
