/*
 * Pins down the JSON text of the pilot record from both sides: what the writer produces, byte for
 * byte where it matters, and which documents the reader takes or refuses. Most tests send a record
 * or a literal text through write_store_json and read_store_json and compare the resulting Store;
 * a refused document comes back as an empty optional. The tests share no state, and the two tables
 * near the end belong together, as the accepted cases show how lenient the reader is and the
 * rejected ones where that stops.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "store/store_json.h"
#include "store_fixture.h"

namespace korva {
namespace {

using test::sample_store;

// The order matters beyond looks: the reader also takes the record as a plain array, where a value
// is known by its position alone.
TEST(StoreJson, EmptyRecordIsWrittenCompactInKeyOrder) {
  EXPECT_EQ(write_store_json(Store{}),
            R"({"character":null,"journal":[],"notes":{},"last_mission":"","location":"","prices":{},)"
            R"("feeds":{},"kills_now":{},"kills_prev":{},"kills_avg":{},"market":0,"log_read":false,"log_dir":"",)"
            R"("web_cache":{},"price_times":{},"price_rounds":{},"record_id":""})");
}

// The web answers' part came later: files written before it (object or array form)
// read with it empty; its entries take any of their keys and only their own types.
TEST(StoreJson, FilesWithoutTheWebAnswersReadWithThemEmpty) {
  const char* older_object =
      R"({"character":null,"journal":[],"notes":{},"last_mission":"m","location":"","prices":{"34":5},)"
      R"("feeds":{},"kills_now":{},"kills_prev":{},"kills_avg":{},"market":2,"log_read":false,"log_dir":""})";
  // The thirteen values stand in the same order as the keys of the object above, ending at
  // log_dir; the parts after it are simply absent.
  const char* older_array = R"([null,[],{},"m","",{"34":5},{},{},{},{},2,false,""])";
  for (const char* text : {older_object, older_array}) {
    const std::optional<Store> s = read_store_json(text);
    ASSERT_TRUE(s) << text;
    EXPECT_EQ(s->last_mission, "m");
    EXPECT_EQ(s->market, 2u);
    EXPECT_EQ(s->prices.at(34), 5.0);
    EXPECT_TRUE(s->web_cache.empty());
    EXPECT_TRUE(s->price_times.empty());
    EXPECT_TRUE(s->price_rounds.empty());
  }
  const std::optional<Store> partial =
      read_store_json(R"({"web_cache":{"https://x/a":{"etag":"\"1\""},"https://x/b":{}},"price_times":{"34":1.5},)"
                      R"("price_rounds":{"10000002":{"complete":true,"at":7.5},"10000043":{}}})");
  ASSERT_TRUE(partial);
  // Keys left out of an entry keep their defaults, so an entry with only an etag reads with both
  // times 0 and {} reads as a default entry.
  EXPECT_EQ(partial->web_cache.at("https://x/a"), (WebCacheEntry{0, "\"1\"", 0}));
  EXPECT_EQ(partial->web_cache.at("https://x/b"), WebCacheEntry{});
  EXPECT_EQ(partial->price_times.at(34), 1.5);
  EXPECT_EQ(partial->price_rounds.at(10000002), (PriceRoundMark{true, 7.5}));
  EXPECT_EQ(partial->price_rounds.at(10000043), PriceRoundMark{});
  // A wrong type anywhere inside refuses the whole document rather than dropping the entry. A web
  // answer must be an object, although journal entries and characters may also be arrays.
  for (const char* bad : {R"({"web_cache":{"u":{"expires":"soon"}}})", R"({"web_cache":{"u":[1,"e",2,3]}})",
                          R"({"web_cache":[]})", R"({"price_times":{"x":1}})",
                          R"({"price_rounds":{"10000002":{"complete":1}}})"}) {
    EXPECT_FALSE(read_store_json(bad)) << bad;
  }
}

// A price round's mark keeps the orders of its book; a mark written before them
// reads as none (no complete round to hold the next book against).
TEST(StoreJson, ARoundMarkKeepsTheOrdersOfItsBook) {
  Store s;
  s.price_rounds[10000002] = PriceRoundMark{true, 7.5, 3000};
  const std::string json = write_store_json(s);
  EXPECT_NE(json.find(R"("price_rounds":{"10000002":{"complete":true,"at":7.5,"orders":3000}})"), std::string::npos)
      << json;
  const std::optional<Store> back = read_store_json(json);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->price_rounds, s.price_rounds);
  // The same mark without its last key has to read with orders 0, not fail.
  const std::optional<Store> older = read_store_json(R"({"price_rounds":{"10000002":{"complete":true,"at":7.5}}})");
  ASSERT_TRUE(older);
  EXPECT_EQ(older->price_rounds.at(10000002), (PriceRoundMark{true, 7.5, 0}));
  // The count of orders must be a whole number, not negative and not quoted.
  for (const char* bad : {R"({"price_rounds":{"10000002":{"orders":-1}}})", R"({"price_rounds":{"1":{"orders":"9"}}})",
                          R"({"price_rounds":{"10000002":{"orders":1.5}}})"}) {
    EXPECT_FALSE(read_store_json(bad)) << bad;
  }
}

TEST(StoreJson, ProfileAndEntryKeysInDeclarationOrder) {
  Store s;
  // A default profile shows each key with its empty value, so a key that was renamed, moved or
  // left out breaks the match.
  s.character = CharProfile{};
  s.character->portrait = {0, 255};
  s.journal = {{"Bio", "t", "b", true, "s"}};
  const std::string json = write_store_json(s);
  EXPECT_NE(json.find(R"("character":{"id":0,"name":"","birthday":"","race_id":0,"bloodline_id":0,)"
                      R"("corporation_id":0,"corp_name":"","start_corp":"","start_corp_desc":"",)"
                      R"("start_corp_faction":0,"bio":"","portrait":[0,255]})"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("journal":[{"kind":"Bio","title":"t","body":"b","confirmed":true,"stamp":"s"}])"),
            std::string::npos)
      << json;
}

// Pieces written apart, at any cut and appended to what is already there, join to
// the whole text; the portrait's table writes every byte value as its digits.
TEST(StoreJson, PiecesJoinToTheWholeText) {
  // One portrait byte for each possible value, so the expected list runs 0,1,2 up to 255.
  Store s = sample_store();
  s.character->portrait.resize(256);
  std::string every;
  for (unsigned v = 0; v < 256; ++v) {
    s.character->portrait[v] = static_cast<std::uint8_t>(v);
    every += (v ? "," : "") + std::to_string(v);
  }
  const std::string whole = write_store_json(s);
  EXPECT_NE(whole.find("\"portrait\":[" + every + "]"), std::string::npos);
  // The range is half open, from the first index up to but not including the second. Cuts at 0 and
  // at kStoreFieldCount leave one piece without fields, and the braces must still appear exactly
  // once.
  for (std::size_t cut = 0; cut <= kStoreFieldCount; ++cut) {
    // The "x" already present shows that pieces are appended. It also means commas must follow
    // from the field index: first is not empty before its first field, while second starts empty
    // in the middle of the record.
    std::string first = "x", second;
    write_store_fields(first, s, 0, cut);
    write_store_fields(second, s, cut, kStoreFieldCount);
    EXPECT_EQ(first + second, "x" + whole) << "cut at " << cut;
  }
  std::string one;
  // The finest split, one field per call into the same string.
  for (std::size_t k = 0; k < kStoreFieldCount; ++k) write_store_fields(one, s, k, k + 1);
  EXPECT_EQ(one, whole);
  s.character->portrait.clear();
  EXPECT_NE(write_store_json(s).find("\"portrait\":[]"), std::string::npos);
}

TEST(StoreJson, RecordsReadBackEqual) {
  Store big = sample_store();
  // A portrait of 512 KiB, so that a long array is read back as well as the short one in the
  // sample.
  big.character->portrait.resize(524288);
  for (std::size_t i = 0; i < big.character->portrait.size(); ++i) {
    // The cast keeps the low byte: i = 8 gives 255 and i = 9 gives 286, stored as 30. As 31 is
    // odd, any 256 bytes in a row hold every value once.
    big.character->portrait[i] = static_cast<std::uint8_t>(i * 31 + 7);
  }
  Store no_character = sample_store();
  no_character.character.reset();
  for (const Store& s : {Store{}, sample_store(), big, no_character}) {
    const std::string json = write_store_json(s);
    const auto back = read_store_json(json);
    // The message is cut to 200 characters because the large record's text would flood the output.
    ASSERT_TRUE(back.has_value()) << json.substr(0, 200);
    EXPECT_TRUE(*back == s);
  }
}

// Values the record should never hold are written in a form that reads back, so
// one bad value never makes the whole pilot file unreadable.
TEST(StoreJson, UnwritableValuesAreRepairedSoTheFileStaysReadable) {
  Store s;
  // The literal is split because "d" is a hex digit and would otherwise be read as part of the
  // escape.
  s.log_dir = "/tmp/bad\xff" "dir";
  // A lead byte whose second byte is missing, this time in a key, so keys need the same repair as
  // values.
  s.notes["k\xc3"] = "v";
  s.prices[1] = std::numeric_limits<double>::quiet_NaN();
  s.prices[2] = -std::numeric_limits<double>::infinity();
  s.kills_avg[3] = {std::numeric_limits<double>::infinity(), 1};
  const auto back = read_store_json(write_store_json(s));
  ASSERT_TRUE(back.has_value());
  // The bad byte becomes U+FFFD, which is EF BF BD in UTF-8; the text around it is kept.
  EXPECT_EQ(back->log_dir, "/tmp/bad\xEF\xBF\xBD" "dir");
  EXPECT_EQ(back->notes.count("k\xEF\xBF\xBD"), 1u);
  // JSON has no form for these numbers: NaN becomes 0, and an infinity becomes the largest finite
  // double of the same sign.
  EXPECT_EQ(back->prices.at(1), 0.0);
  EXPECT_EQ(back->prices.at(2), -std::numeric_limits<double>::max());
  EXPECT_EQ(back->kills_avg.at(3).mean, std::numeric_limits<double>::max());
}

// A document and a test of the record it reads as; the check looks only at the parts its case is
// about.
struct Accepted {
  const char* json;
  std::function<bool(const Store&)> check;
};

// Missing parts take their defaults and unknown keys do not stop the reading. In the maps a
// repeated key is allowed and the later value wins, as with price 34 ending at -2.25. A character
// needs its id and name and a journal entry its kind, title and body; the rest may be absent.
TEST(StoreJson, AcceptedDocuments) {
  const auto empty = [](const Store& s) { return s == Store{}; };
  const Accepted cases[] = {
      {"{}", empty},
      {"[]", empty},
      {"[null,[]]", empty},
      {" \t\r\n{ } \n", empty},
      {R"({"market":7})", [](const Store& s) { return s.market == 7; }},
      {R"({"prices":{"34":5}})", [](const Store& s) { return s.prices.at(34) == 5.0; }},
      {R"({"prices":{"34":1.5e2,"34":-2.25}})", [](const Store& s) { return s.prices.size() == 1 && s.prices.at(34) == -2.25; }},
      {R"({"prices":{"18446744073709551615":1}})", [](const Store& s) { return s.prices.count(18446744073709551615ull) == 1; }},
      {R"({"extra":{"deep":[1,{"x":null}]},"location":"Amarr","more":true})",
       [](const Store& s) { return s.location == "Amarr"; }},
      {R"({"journal":[{"kind":"k","title":"t","body":"b","extra":[1,2]}]})",
       [](const Store& s) {
         // An unknown key in an entry is not lost: its raw text, key included, is kept in the last
         // field.
         return s.journal.size() == 1 && s.journal[0] == JournalEntry{"k", "t", "b", false, "", R"("extra":[1,2])"};
       }},
      {R"({"journal":[["k","t","b"],["k2","t2","b2",true,"st"]]})",
       [](const Store& s) { return s.journal.size() == 2 && s.journal[1].confirmed && s.journal[1].stamp == "st"; }},
      {R"({"character":{"name":"Ava","id":5}})",
       [](const Store& s) { return s.character && s.character->name == "Ava" && s.character->birthday.empty(); }},
      {R"({"character":[5,"Ava"]})", [](const Store& s) { return s.character && s.character->id == 5; }},
      {R"({"character":null})", [](const Store& s) { return !s.character; }},
      {R"({"kills_avg":{"1":[1.5,2]},"kills_now":{"1":[1,2,3]}})",
       [](const Store& s) {
         // Kill figures are read by position from plain arrays; the object form is among the
         // rejected documents.
         return s.kills_avg.at(1) == KillAverage{1.5, 2} && s.kills_now.at(1) == KillCounts{1, 2, 3};
       }},
      {R"({"feeds":{"fw_systems":{"1":2},"fw_systems":{"3":4}}})",
       [](const Store& s) { return s.feeds.size() == 1 && s.feeds.at("fw_systems").at(3) == 4; }},
      {R"({"notes":{"a":"1","a":"2","b\u00e9":"x"}})",
       [](const Store& s) { return s.notes.size() == 2 && s.notes.at("a") == "2" && s.notes.count("b\xC3\xA9"); }},
      {R"({"log_read":true,"log_dir":"C:\\logs"})", [](const Store& s) { return s.log_read && s.log_dir == "C:\\logs"; }},
  };
  for (const auto& c : cases) {
    const auto s = read_store_json(c.json);
    // Has to stop the test on failure, since the next line dereferences the result.
    ASSERT_TRUE(s.has_value()) << c.json;
    EXPECT_TRUE(c.check(*s)) << c.json;
  }
}

// Integer fields refuse 1.0 and 1e3 even though the values are whole. Map keys are plain digits up
// to 18446744073709551615, so one more is refused, as are a blank, a sign or an empty key. Unlike
// in the maps, a repeated key is an error in the record itself and in a journal entry. Invalid
// UTF-8 is refused on reading, although the writer repairs it.
TEST(StoreJson, RejectedDocuments) {
  const char* cases[] = {
      R"({"market":-1})",
      R"({"market":1.5})",
      R"({"market":1e3})",
      R"({"market":1.0})",
      R"({"market":"1"})",
      R"({"market":null})",
      R"({"character":{"id":1,"name":"A","race_id":4294967296}})",
      R"({"character":{"id":1,"name":"A","portrait":[1,256]}})",
      R"({"character":{"id":1,"name":"A","portrait":[-1]}})",
      R"({"character":{"id":1}})",
      R"({"character":[1]})",
      R"({"character":{"id":1,"name":"A","birthday":null}})",
      R"({"prices":{"34":null}})",
      R"({"prices":{"34":"5"}})",
      R"({"prices":{" 34":5}})",
      R"({"prices":{"3a":5}})",
      R"({"prices":{"-3":5}})",
      R"({"prices":{"":5}})",
      R"({"prices":{"18446744073709551616":5}})",
      R"({"kills_now":{"1":[1,2]}})",
      R"({"kills_now":{"1":[1,2,3,4]}})",
      R"({"kills_now":{"1":{"npc_kills":1,"ship_kills":2,"pod_kills":3}}})",
      R"({"kills_prev":{"1":[1,2,-3]}})",
      R"({"kills_avg":{"1":[1.5]}})",
      R"({"kills_avg":{"1":[1.5,2.5]}})",
      R"({"kills_avg":{"1":[null,2]}})",
      R"({"feeds":{"fw_systems":{"1":1.0}}})",
      R"({"feeds":{"fw_systems":[1,2]}})",
      R"({"journal":[{"kind":"k","title":"t"}]})",
      R"({"journal":[["k","t"]]})",
      R"({"journal":[["k","t","b",false,"s","extra"]]})",
      R"({"journal":[],"journal":[]})",
      R"({"journal":[{"kind":"k","kind":"k","title":"t","body":"b"}]})",
      R"({"notes":{"a":1}})",
      R"({"notes":[]})",
      R"({"last_mission":null})",
      R"({"log_read":"true"})",
      R"({"log_read":1})",
      R"([null,[],{},"","",{},{},{},{},{},0,false,"",1])",
      R"({} x)",
      R"({}{})",
      R"({"location":"a")",
      "",
      "null",
      "{\"location\":\"\xff\"}",
  };
  // The document is printed on failure, as the loop runs on through the remaining cases.
  for (const char* c : cases) EXPECT_FALSE(read_store_json(c).has_value()) << c;
}

}  // namespace
}  // namespace korva
