/*
 * Runs the character import against a local HTTPS server that plays both the web API and the image
 * host, and tests its helpers for the lookup body, the lookup reply and the portrait on their own.
 * The import tests put canned replies into a map, often full_pilot() with a few entries swapped,
 * and hand it to serve(). They then run the import and compare three things: the outcome, the
 * requests the server logged, and what the shared store and the pilot file hold. The same
 * constants serve as reply keys and as expected log lines, so both must keep one format.
 */
#include "feeds/character_import.h"
#include "web/web_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "store/pilot_store.h"
#include "store/store_location.h"
#include "web_fixture.h"

namespace korva {
namespace {

using test::jpeg_header;
using test::png_header;

// Quotes, backslashes and control characters are escaped, while valid UTF-8 passes through as it
// is. A byte that is not UTF-8 becomes U+FFFD (EF BF BD) instead of failing the call. The space
// after \xff in the last input matters: a hex escape takes every hex digit that follows, so it
// would swallow the b of "byte".
TEST(NameLookupBody, IsAJsonArrayOfTheEscapedName) {
  EXPECT_EQ(name_lookup_body("abc"), R"(["abc"])");
  EXPECT_EQ(name_lookup_body("a\"b\\c\n\x01"), R"(["a\"b\\c\n\u0001"])");
  EXPECT_EQ(name_lookup_body("Åsa Ödin"), "[\"Åsa Ödin\"]");
  EXPECT_EQ(name_lookup_body("bad \xff byte"), "[\"bad \xEF\xBF\xBD byte\"]");
}

// Only the first entry of "characters" counts: when it has no usable id the lookup fails, even if
// the second entry has one. An id of 0 is accepted; a negative number or a string is not. A failed
// lookup leaves the id at 0.
TEST(NameLookup, TakesTheFirstCharacterId) {
  const struct {
    const char* body;
    bool ok;
    std::uint64_t id;
  } cases[] = {
      {R"({"characters":[{"id":2112625428,"name":"X"},{"id":5}]})", true, 2112625428},
      {R"({"characters":[{"id":0}]})", true, 0},
      {R"({"corporations":[{"id":5}]})", false, 0},
      {R"({"characters":[]})", false, 0},
      {R"({"characters":[{"id":-5}]})", false, 0},
      {R"({"characters":[{"id":"5"}]})", false, 0},
      {R"({"characters":[{"name":"X"},{"id":5}]})", false, 0},
      {R"({"characters":{"id":5}})", false, 0},
      {R"([{"id":5}])", false, 0},
  };
  for (const auto& c : cases) {
    const NameLookup got = read_name_lookup(c.body, "Kiri Vance");
    EXPECT_EQ(got.ok, c.ok) << c.body;
    EXPECT_EQ(got.id, c.id) << c.body;
    if (!c.ok) { EXPECT_EQ(got.error, "no character named \"Kiri Vance\"") << c.body; }
  }
  // Broken JSON gets another message than a missing character. What follows the prefix is the
  // parser's own wording, so only the start is compared.
  const NameLookup broken = read_name_lookup("{\"characters\":", "Kiri Vance");
  EXPECT_EQ(broken.error.rfind("Failed to read JSON: ", 0), 0u) << broken.error;
}

// The byte limit is inclusive: a file of exactly portrait_byte_limit bytes is kept, one byte more
// is not. Headers cut short must be refused too: a PNG's width lies in bytes 16 to 19 and its
// height in 20 to 23, so the first 20 bytes end just before the height.
TEST(Portrait, OnlySmallPngOrJpegFilesAreKept) {
  std::string jpeg_with_fill = jpeg_header(300, 200);
  // Offset 2 is just behind the two-byte start marker FF D8, so the extra FF bytes stand before
  // the next marker.
  jpeg_with_fill.insert(2, "\xff\xff");  // fill bytes before a marker are allowed
  const struct {
    std::string bytes;
    bool kept;
  } cases[] = {
      {png_header(256, 256), true},
      {png_header(512, 512), true},
      {png_header(1, 1), true},
      {png_header(256, 256, portrait_byte_limit), true},
      {jpeg_header(300, 200), true},
      {jpeg_header(512, 512, 0xC2), true},  // progressive
      {jpeg_with_fill, true},
      {png_header(256, 256, portrait_byte_limit + 1), false},
      {png_header(513, 200), true},  // its pixel size is judged when shown
      {png_header(200, 513), true},
      {png_header(20000, 20000), false},  // the decoder itself refuses a picture this large
      {png_header(0, 256), false},
      {jpeg_header(513, 200), true},
      {jpeg_header(65535, 65535), true},
      {jpeg_header(256, 256, 0xC3), false},  // a frame kind the decoder does not read
      {jpeg_header(256, 256, 0xDA), false},  // scan data before any frame header
      {jpeg_header(256, 256).substr(0, 24), false},
      {png_header(256, 256).substr(0, 20), false},
      {"GIF89a" + std::string(64, '\0'), false},
      {std::string("\xff\xd8", 2), false},
      {std::string("\xff\xd8\xff", 3), false},
      {"", false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(portrait_acceptable(cases[i].bytes), cases[i].kept) << i;
  // Width and height differ on purpose, so a swap would show: a PNG stores its width first, a JPEG
  // its height.
  const auto png = image_dimensions(png_header(300, 200));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 300u);
  EXPECT_EQ(png->height, 200u);
  const auto jpeg = image_dimensions(jpeg_header(300, 200));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 300u);
  EXPECT_EQ(jpeg->height, 200u);
}

// A stand-in of the game's web API for one pilot; `replies` maps "METHOD target" to
// a status and body, anything else is a 404.
struct Reply {
  int status = 200;
  std::string body;
};
using Replies = std::map<std::string, Reply>;

// The map is taken by value and moved into the handler, which answers requests long after the
// caller's map may be gone. Tests that serve several times compare exact request counts after each
// run, so a new call has to start with an empty request log.
void serve(test::TestWebServer& server, Replies replies) {
  server.serve([replies = std::move(replies)](const httplib::Request& req, httplib::Response& res) {
    // The key is the method, a space, then host and target without a scheme. The host tells the
    // API from the image server, and the target includes the query, so "?size=256" has to match to
    // the letter.
    auto it = replies.find(req.method + " " + req.get_header_value("Host") + req.target);
    if (it == replies.end()) {
      res.status = 404;
      return;
    }
    res.status = it->second.status;
    // Every body goes out as JSON, the portrait too, so the import has to judge a picture by its
    // bytes and not by the declared type.
    res.set_content(it->second.body, "application/json");
  });
}

// Must stay above the constants built from it: objects at namespace scope in one file are
// initialised in the order they are defined.
const std::string api = "esi.evetech.net/latest";
const std::string ids = "POST " + api + "/universe/ids/";
const std::string character = "GET " + api + "/characters/2112000001/";
const std::string history = "GET " + api + "/characters/2112000001/corporationhistory/";
const std::string start_corp = "GET " + api + "/corporations/1000044/";
const std::string current_corp = "GET " + api + "/corporations/98000001/";
const std::string portrait = "GET images.evetech.net/characters/2112000001/portrait?size=256";

// Some values are chosen to show a conversion. The race id 4294967298 is 2^32 + 2, so 2 is left of
// it; the birthday carries a time of day that must be cut off; and the lookup lists a second id,
// 7, that must be ignored. The history puts the starting corporation last.
Replies full_pilot() {
  return {
      {ids, {200, R"({"characters":[{"id":2112000001,"name":"Kiri Vance"},{"id":7}]})"}},
      {character, {200, R"({"name":"Kiri Vance","birthday":"2010-05-03T12:00:00Z","race_id":4294967298,
                          "bloodline_id":11,"corporation_id":98000001,"description":"<b>Pilot</b>"})"}},
      {history, {200, R"([{"corporation_id":98000001},{"corporation_id":1000044}])"}},
      {start_corp, {200, R"({"name":"School of Applied Knowledge","description":"A school.","faction_id":500001})"}},
      {current_corp, {200, R"({"name":"Tarn Holdings"})"}},
      {portrait, {200, png_header(256, 256)}},
  };
}

class CharacterImportTest : public test::WebTest {};

// Copies the character while the guard holds the store's lock, so the caller compares it without
// the lock. Empty when no store has been loaded.
std::optional<CharProfile> stored_character() {
  auto guard = lock_shared_store();
  if (!guard.slot()) return std::nullopt;
  return guard.slot()->character;
}

TEST_F(CharacterImportTest, ReadsEverythingInOrderThenStoresAndSaves) {
  serve(server(), full_pilot());
  auto [tx, rx] = make_channel<ImportOutcome>();
  // The sender is moved into the import, so the channel closes only when the import lets go of it.
  // The test can then insist on exactly one outcome.
  ASSERT_TRUE(spawn_character_import("Kiri Vance", std::move(tx)));
  bool closed = false;
  const std::vector<ImportOutcome> got = test::drain(rx, &closed);
  EXPECT_TRUE(closed);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(got[0].ok) << got[0].error;
  const CharProfile& p = got[0].profile;
  EXPECT_EQ(p.id, 2112000001u);
  EXPECT_EQ(p.name, "Kiri Vance");
  EXPECT_EQ(p.birthday, "2010-05-03");
  EXPECT_EQ(p.race_id, 2u);  // the low 32 bits
  EXPECT_EQ(p.bloodline_id, 11u);
  EXPECT_EQ(p.corporation_id, 98000001u);
  EXPECT_EQ(p.corp_name, "Tarn Holdings");
  EXPECT_EQ(p.start_corp, "School of Applied Knowledge");
  EXPECT_EQ(p.start_corp_desc, "A school.");
  EXPECT_EQ(p.start_corp_faction, 500001u);
  EXPECT_EQ(p.bio, "<b>Pilot</b>");
  const std::string png = png_header(256, 256);
  EXPECT_EQ(std::string(p.portrait.begin(), p.portrait.end()), png);

  // The order follows from what each step needs: the lookup gives the character id, the last
  // history entry names the starting corporation, and the character's reply names the current one.
  EXPECT_EQ(server().request_lines(),
            (std::vector<std::string>{ids, character, history, start_corp, current_corp, portrait}));
  const std::vector<test::SeenRequest> seen = server().requests();
  EXPECT_EQ(seen[0].body, R"(["Kiri Vance"])");
  EXPECT_EQ(seen[0].content_type, "application/json");
  // The lookup POST sends no Accept header, while the GETs after it do, which is why the loop
  // starts at 1.
  EXPECT_FALSE(seen[0].has_accept);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].accept, "application/json") << seen[i].line();
  for (const auto& s : seen) EXPECT_EQ(s.user_agent, web_client().user_agent);

  // Stored and saved before the message was sent.
  EXPECT_EQ(stored_character(), p);
  // Reads the file back from disk, since the check above proves only the copy in memory.
  const Store on_disk = load_pilot_file(pilot_store_path());
  EXPECT_EQ(on_disk.character, p);
}

// The starting corporation's faction in either schema: the one of the date every
// request carries (enlisted_faction_id), and the older one (faction_id).
TEST_F(CharacterImportTest, TheStartingFactionIsReadInEitherSchema) {
  // The newer field wins when both are present, and with neither the faction is 0.
  const struct {
    const char* corp;
    std::uint64_t faction;
  } cases[] = {
      {R"({"name":"School","enlisted_faction_id":500001})", 500001},
      {R"({"name":"School","faction_id":500004})", 500004},
      {R"({"name":"School","enlisted_faction_id":500002,"faction_id":500004})", 500002},
      {R"({"name":"School"})", 0},
  };
  for (const auto& c : cases) {
    Replies replies = full_pilot();
    replies[start_corp] = {200, c.corp};
    serve(server(), replies);
    const ImportOutcome got = import_character("Kiri Vance");
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.profile.start_corp_faction, c.faction) << c.corp;
  }
  // The compatibility date belongs to the API host alone; the image server's request must carry
  // none, which the log shows as an empty text.
  for (const test::SeenRequest& r : server().requests()) {
    const bool api_request = r.host == "esi.evetech.net";
    EXPECT_EQ(r.compatibility_date, api_request ? web_compatibility_date : "") << r.line();
  }
}

// Lookup and character reply are the two steps the import cannot do without, and a failure there
// stops it at once: one request when the lookup fails, two when the character does. Unreadable
// JSON is worded differently in the two steps, with "Failed to read JSON" for the lookup and the
// parser's bare text for the character.
TEST_F(CharacterImportTest, FailuresBeforeTheProfileExistBecomeOneErrorText) {
  const std::string base{web_api_base};
  struct Case {
    std::string step;
    Reply reply;
    std::string error;  // a prefix when it ends with "*"
    std::size_t requests;
  } cases[] = {
      {ids, {500, "{}"}, base + "/universe/ids/: status code 500", 1},
      {ids, {200, "<html>"}, "Failed to read JSON: *", 1},
      {ids, {200, "{}"}, "no character named \"Kiri Vance\"", 1},
      {ids, {200, R"({"characters":[]})"}, "no character named \"Kiri Vance\"", 1},
      {character, {404, "{}"}, base + "/characters/2112000001/: status code 404", 2},
      {character, {200, "{\"name\":"}, "[json.exception.parse_error*", 2},
  };
  for (const Case& c : cases) {
    Replies replies = full_pilot();
    replies[c.step] = c.reply;
    serve(server(), replies);
    auto [tx, rx] = make_channel<ImportOutcome>();
    // Runs on the calling thread, so every request and any store are over when it returns.
    run_character_import("Kiri Vance", std::move(tx));
    const std::vector<ImportOutcome> got = test::drain(rx);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].ok);
    // The star is cut off before comparing; it only marks texts that end in the parser's wording.
    if (c.error.back() == '*') {
      EXPECT_EQ(got[0].error.rfind(c.error.substr(0, c.error.size() - 1), 0), 0u) << got[0].error;
    } else {
      EXPECT_EQ(got[0].error, c.error);
    }
    EXPECT_EQ(server().requests().size(), c.requests) << c.error;
    EXPECT_FALSE(lock_shared_store().slot().has_value()) << "the store is not touched";
  }
}

TEST_F(CharacterImportTest, LaterFailuresOnlyLeaveFieldsEmpty) {
  Replies replies = full_pilot();
  // No name, and each other field but the birthday is unusable: an id of 0, a negative number, and
  // a number where a text belongs.
  replies[character] = {200, R"({"birthday":"2010-05-03","corporation_id":0,"race_id":-1,"description":7})"};
  replies[history] = {200, "[]"};
  replies[portrait] = {200, png_header(513, 200)};
  serve(server(), replies);
  auto [tx, rx] = make_channel<ImportOutcome>();
  { auto gone = std::move(rx); }  // nobody waits: the profile is still stored and saved
  run_character_import("Kiri Vance", std::move(tx));
  // Neither corporation is asked for: the current one has the id 0, and an empty history names no
  // starting one.
  EXPECT_EQ(server().request_lines(), (std::vector<std::string>{ids, character, history, portrait}));
  const std::optional<CharProfile> p = stored_character();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "Kiri Vance");  // the typed name
  EXPECT_EQ(p->birthday, "2010-05-03");
  // The -1 must become 0 and not wrap round to 4294967295.
  EXPECT_EQ(p->race_id, 0u);
  EXPECT_EQ(p->corporation_id, 0u);
  EXPECT_TRUE(p->corp_name.empty());
  EXPECT_TRUE(p->start_corp.empty());
  EXPECT_EQ(p->start_corp_faction, 0u);
  EXPECT_TRUE(p->bio.empty());
  // Kept: the JOURNAL rejects a picture this size when it shows it.
  EXPECT_EQ(std::string(p->portrait.begin(), p->portrait.end()), png_header(513, 200));
  EXPECT_EQ(load_pilot_file(pilot_store_path()).character, p);

  // A history whose reply fails, and portraits too big or of another kind.
  for (const std::string& picture : {png_header(64, 64, 600'000), "GIF89a" + std::string(40, 'x')}) {
    replies = full_pilot();
    // Without a history there is no starting corporation to ask for, but the current one is still
    // fetched, as its id comes from the character's reply.
    replies[history] = {500, ""};
    replies[portrait] = {200, picture};
    serve(server(), replies);
    auto [tx2, rx2] = make_channel<ImportOutcome>();
    run_character_import("Kiri Vance", std::move(tx2));
    const std::vector<ImportOutcome> got = test::drain(rx2);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_TRUE(got[0].ok);
    EXPECT_TRUE(got[0].profile.start_corp.empty());
    EXPECT_EQ(got[0].profile.corp_name, "Tarn Holdings");
    EXPECT_TRUE(got[0].profile.portrait.empty());
    EXPECT_EQ(server().request_lines(), (std::vector<std::string>{ids, character, history, current_corp, portrait}));
  }
}

// A runaway or broken name-lookup reply never ends up whole in the message: one
// past 64 KiB is not read at all, and the JSON reader's words quote at most a short
// excerpt of what it read.
TEST_F(CharacterImportTest, RunawayRepliesGiveShortMessages) {
  // The first body is far past the 65,536 bytes allowed and is refused unread. The other two, of
  // about 60,000 and 30,000 bytes, stay below it and reach the parser, so there it is the message
  // that has to be kept short.
  const std::string base{web_api_base};
  const struct {
    const char* what;
    std::string body;
    std::string starts;
  } cases[] = {
      {"16 MiB", std::string(16 * 1024 * 1024, 'x'), base + "/universe/ids/: reply larger than 64 KiB, not read"},
      {"an endless string", "{\"characters\":\"" + std::string(60'000, 'a'), "Failed to read JSON: "},
      {"a long name in a broken reply", "{\"x\":\"" + std::string(30'000, 'b') + "\" ]", "Failed to read JSON: "},
  };
  for (const auto& c : cases) {
    Replies replies = full_pilot();
    replies[ids] = {200, c.body};
    serve(server(), replies);
    const ImportOutcome got = import_character("Kiri Vance");
    EXPECT_FALSE(got.ok) << c.what;
    EXPECT_TRUE(got.error.starts_with(c.starts)) << c.what << ": " << got.error.substr(0, 200);
    EXPECT_LE(got.error.size(), 400u) << c.what;
  }
}

// A server that sends its reply a byte at a time ends the import by the request's
// deadline, with a message that says so.
TEST_F(CharacterImportTest, ATricklingImportEndsByItsDeadline) {
  WebTestNetwork limits;
  limits.deadline_ms = 1500;
  server().serve(
      [](const httplib::Request&, httplib::Response& res) {
        // The provider never reports its end, so the reply would go on for good. A byte every 100
        // ms keeps the connection busy, so a limit on silence alone would not end it; at 1500 ms
        // about 15 bytes have arrived. Once the client has hung up the write fails, and returning
        // that stops the provider.
        res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          return sink.write("{", 1);
        });
      },
      limits);
  // The text names the deadline: the trickle was cut by it, not by the server.
  auto [tx, rx] = make_channel<ImportOutcome>();
  ASSERT_TRUE(spawn_character_import("Kiri Vance", std::move(tx)));
  const std::vector<ImportOutcome> got = test::drain(rx);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].error, std::string(web_api_base) + "/universe/ids/: no complete answer within 1500 ms");
  EXPECT_FALSE(lock_shared_store().slot().has_value());
}

// Called off: it asks nothing more, stores nothing, sends nothing.
TEST_F(CharacterImportTest, ACancelledImportStoresNothing) {
  serve(server(), full_pilot());
  const ImportCancel cancel = make_import_cancel();
  // Called off before the run starts, so not even the lookup may go out. The receiver sees the
  // channel close without a message.
  cancel_character_import(cancel);
  auto [tx, rx] = make_channel<ImportOutcome>();
  run_character_import("Kiri Vance", std::move(tx), cancel);
  bool closed = false;
  EXPECT_TRUE(test::drain(rx, &closed).empty());
  EXPECT_TRUE(closed);
  EXPECT_TRUE(server().requests().empty());
  EXPECT_FALSE(lock_shared_store().slot().has_value());
}

TEST_F(CharacterImportTest, TheTypedNameTravelsOnlyAsAJsonString) {
  // Holds what could break out of a JSON string or alter a path: a quote, a bracket, slashes with
  // dots, a backslash and a newline.
  const std::string name = "Ax\"] /../x\\ \n";
  // No replies at all, so the lookup gets a 404 and the import ends after the one request under
  // test.
  serve(server(), {});
  auto [tx, rx] = make_channel<ImportOutcome>();
  run_character_import(name, std::move(tx));
  const std::vector<ImportOutcome> got = test::drain(rx);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].error, std::string(web_api_base) + "/universe/ids/: status code 404");
  const auto seen = server().requests();
  ASSERT_EQ(seen.size(), 1u);
  // The request line is the same as for a plain name, so nothing of the typed text reached the
  // path.
  EXPECT_EQ(seen[0].line(), ids);
  EXPECT_EQ(seen[0].body, R"(["Ax\"] /../x\\ \n"])");
}

}  // namespace
}  // namespace korva
