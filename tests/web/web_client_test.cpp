/*
 * Drives the web client's blocking calls against the local HTTPS server and compares both the
 * replies and the requests that arrived there. Each fixture test installs its handler with serve()
 * first, which also empties the request list, so the counts below start from that call. Failures
 * are checked by their full error text and by how many requests went out, which shows that nothing
 * was repeated. The user agent and Retry-After tests call their functions directly and need no
 * server.
 */
#include "web/web_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "api_stand_in.h"
#include "korva/web_settings.h"
#include "web_fixture.h"

namespace korva {
namespace {

using test::SeenRequest;

// The base already ends in /latest, so the "/nothing/" appended to it reaches the handler as
// /latest/nothing/.
const std::string api = std::string(web_api_base);

class WebClientTest : public test::WebTest {};

TEST_F(WebClientTest, GetAndPostCarryTheirHeaders) {
  server().serve([](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.method == "POST" ? "{\"posted\":1}" : "[1]", "application/json");
  });
  const std::string agent = user_agent_for(settings::kContact);
  EXPECT_EQ(web_client().user_agent, agent);

  WebReply got = web_get(api + "/universe/system_kills/");
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.body, "[1]");
  WebReply posted = web_post_json(api + "/universe/ids/", "[\"abc\"]");
  ASSERT_TRUE(posted.ok) << posted.error;
  EXPECT_EQ(posted.body, "{\"posted\":1}");

  const std::vector<SeenRequest> seen = server().requests();
  // An ASSERT, since the lines below index both elements and must not run on a shorter list.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].line(), "GET esi.evetech.net/latest/universe/system_kills/");
  EXPECT_EQ(seen[0].user_agent, agent);
  EXPECT_EQ(seen[0].accept, "application/json");
  EXPECT_EQ(seen[1].line(), "POST esi.evetech.net/latest/universe/ids/");
  EXPECT_EQ(seen[1].user_agent, agent);
  // Checked through the flag because a missing header and an empty one both read as an empty
  // string.
  EXPECT_FALSE(seen[1].has_accept);
  EXPECT_EQ(seen[1].content_type, "application/json");
  EXPECT_EQ(seen[1].body, "[\"abc\"]");
  for (const test::SeenRequest& r : seen) EXPECT_EQ(r.compatibility_date, web_compatibility_date) << r.line();

  // The image server is not the API: no schema date for it.
  ASSERT_TRUE(web_get(std::string(portrait_server_base) + "/characters/1/portrait?size=256").ok);
  // The portrait request is the last one recorded; a header that was not sent reads as "".
  EXPECT_EQ(server().requests().back().compatibility_date, "");
}

// A build with no real contact sends none, rather than an address nobody reads.
TEST(UserAgent, NamesTheContactOnlyWhenThereIsOne) {
  EXPECT_EQ(user_agent_for("ops@example.org"), "KORVA-DB/0.35 (Tarnwell Studio; contact: ops@example.org)");
  // Without a contact the separator and label go too, not just the address.
  EXPECT_EQ(user_agent_for(""), "KORVA-DB/0.35 (Tarnwell Studio)");
  EXPECT_NE(std::string_view(settings::kContact), "korva-db@tarnwell.example") << "the placeholder is never sent";
}

TEST_F(WebClientTest, StatusFailuresNameTheAddressAndAnyRedirect) {
  server().serve([](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/latest/moved/") {
      res.status = 302;
      res.set_header("Location", "https://esi.evetech.net/latest/gone/");
    } else {
      res.status = req.path == "/latest/broken/" ? 503 : 404;
      res.set_content("{\"error\":\"not here\"}", "application/json");
    }
  });
  // The error names the address that finally answered. After a redirect the one first asked
  // follows in brackets, so /moved/ is reported as /gone/ with its origin.
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {"/nothing/", api + "/nothing/: status code 404"},
      {"/broken/", api + "/broken/: status code 503"},
      {"/moved/", api + "/gone/: status code 404 (redirected from " + api + "/moved/)"},
  };
  for (const Case& c : cases) {
    WebReply got = web_get(api + c.path);
    EXPECT_FALSE(got.ok) << c.path;
    // The server did send a JSON body with the status, but a failed reply does not pass it on.
    EXPECT_TRUE(got.body.empty()) << c.path;
    EXPECT_EQ(got.error, c.error);
  }
  // One request each for /nothing/ and /broken/ and two for /moved/ make 4; a retry of the 503
  // would make it 5.
  EXPECT_EQ(server().requests().size(), 4u);  // the redirect is followed once, nothing is repeated
}

TEST_F(WebClientTest, LongGetBodyIsCutAtTheLimitWithoutAnError) {
  std::string big(1'500'000, '\0');
  // A repeating alphabet rather than one letter, so that a lost or doubled piece shifts the text
  // and fails the comparison, unless its length is a multiple of 26.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  // The handler refers to `big` and stays installed after this test returns, so the next test has
  // to install its own before it sends anything.
  server().serve([&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "application/json"); });
  WebReply got = web_get(api + "/big/");
  ASSERT_TRUE(got.ok) << got.error;
  // 1,048,576 bytes is 1 MiB, so the last 451,424 of the 1,500,000 are dropped and the reply still
  // counts as ok.
  ASSERT_EQ(got.body.size(), 1'048'576u);
  EXPECT_EQ(got.body, big.substr(0, 1'048'576));
  // The name look-up's reply is a few hundred bytes: one past 64 KiB is refused with
  // a short message rather than read.
  WebReply posted = web_post_json(api + "/big/", "[]");
  // A POST reply over its limit fails as a whole, unlike the GET above, which keeps the part that
  // fits.
  EXPECT_FALSE(posted.ok);
  EXPECT_TRUE(posted.body.empty());
  EXPECT_EQ(posted.error, api + "/big/: reply larger than 64 KiB, not read");
}

TEST_F(WebClientTest, RefusesPlainHttpRedirectsLongRedirectChainsAndUntrustedPeers) {
  server().serve([](const httplib::Request& req, httplib::Response& res) {
    res.status = 302;
    if (req.path == "/latest/to-plain/") {
      res.set_header("Location", "http://esi.evetech.net/latest/plain/");
    } else {
      // Each hop points to the next number, /hop/0 to /hop/1 and so on without end, so only the
      // client's own limit can stop the chain.
      const int hop = std::stoi(req.path.substr(req.path.rfind('/') + 1));
      res.set_header("Location", "https://esi.evetech.net/latest/hop/" + std::to_string(hop + 1));
    }
  });
  WebReply plain = web_get(api + "/to-plain/");
  EXPECT_FALSE(plain.ok);
  EXPECT_EQ(server().requests().size(), 1u);  // the http address is never asked
  WebReply chain = web_get(api + "/hop/0");
  EXPECT_FALSE(chain.ok);
  // The 1 is the plain-http case, still in the list because serve() was not called in between. The
  // chain adds /hop/0 to /hop/5; the redirect to /hop/6 is not followed.
  EXPECT_EQ(server().requests().size(), 1u + 6u);  // the first request and 5 redirects

  // A host the certificate does not name, and a server whose authority is unknown.
  server().serve([](const httplib::Request&, httplib::Response& res) { res.set_content("[]", "application/json"); });
  // The test network routes this name to the local server as well, so the refusal comes from the
  // certificate check and not from a failed look-up.
  WebReply wrong_host = web_get("https://wrong-host.example/latest/");
  EXPECT_FALSE(wrong_host.ok);
  test::TempDir dir;
  const auto other_ca = dir.path() / "other.pem";
  {
    // The inner block closes the stream, so the file is complete before the client reads it.
    std::ofstream out(other_ca);
    out << test::make_test_certificates({"esi.evetech.net"}).ca_pem;
  }
  // This has to follow serve(), which would point the client back at the server's own CA file. The
  // other authority has the same name but a different key, so the name alone cannot make the chain
  // pass.
  test::use_test_network(other_ca, server().port());
  WebReply unknown_ca = web_get(api + "/universe/system_kills/");
  EXPECT_FALSE(unknown_ca.ok);
  EXPECT_FALSE(unknown_ca.error.empty());
  // Covers both the wrong host and the unknown authority, since the list was last emptied before
  // the first of them. Both fail in the TLS handshake, before a request is sent.
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(WebClientTest, AReplyThatStallsFailsAfterTheReadLimit) {
  // The handler waits up to 10 s, well past the 1 s read limit, so the client gives up first.
  // TearDown releases the stall, which frees the worker for later tests.
  server().serve([](const httplib::Request&, httplib::Response&) { server().stall(); }, /*read_stall_ms=*/1000);
  // The text names the read limit: the request's overall deadline did not end it.
  WebReply got = web_get(api + "/slow/");
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.error, api + "/slow/: read timed out (nothing received for 1 s)");
  // A timed-out request is not sent again.
  EXPECT_EQ(server().requests().size(), 1u);
}

TEST_F(WebClientTest, ThreadsShareOneClient) {
  server().serve([](const httplib::Request& req, httplib::Response& res) { res.set_content(req.path, "text/plain"); });
  std::vector<std::thread> threads;
  // Both vectors have their full size before the threads start. Each thread writes only its own
  // element, so nothing is reallocated and no lock is needed.
  std::vector<WebReply> replies(4);
  std::vector<const WebClient*> clients(4);
  for (int i = 0; i < 4; ++i) {
    // `i` is captured by value because the loop changes it while earlier threads may still be
    // reading theirs.
    threads.emplace_back([&, i] {
      clients[i] = &web_client();
      replies[i] = web_get(api + "/t/" + std::to_string(i));
    });
  }
  // Joined before any check, as an ASSERT that returned early would destroy running threads and
  // end the process.
  for (auto& t : threads) t.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(clients[i], clients[0]);
    ASSERT_TRUE(replies[i].ok) << replies[i].error;
    EXPECT_EQ(replies[i].body, "/latest/t/" + std::to_string(i));
  }
}

// Every request asks for a compressed answer; the body comes decoded, in either
// coding, and the body limit counts the decoded bytes.
TEST_F(WebClientTest, CompressedAnswersAreReadDecoded) {
  // One repeated character shrinks to a tiny fraction of its size. A limit counted on the received
  // bytes would never cut it, so the cut checked below shows that decoded bytes are counted.
  const std::string big(1'500'000, '7');
  server().serve([&](const httplib::Request& req, httplib::Response& res) {
    if (req.path.ends_with("/gzip/")) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content(test::gzipped("[1,2,3]"), "application/json; charset=utf-8");
    } else if (req.path.ends_with("/big/")) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content(test::gzipped(big), "application/json; charset=utf-8");
    } else {
      res.set_content("[4,5,6]", "application/json");  // the server's own choice of coding
    }
  });
  EXPECT_EQ(web_get(api + "/gzip/").body, "[1,2,3]");
  EXPECT_EQ(web_get(api + "/own/").body, "[4,5,6]");
  const WebReply cut = web_get(api + "/big/");
  EXPECT_TRUE(cut.ok) << cut.error;
  EXPECT_EQ(cut.body, big.substr(0, web_client().get_body_limit));
  // Only the presence of gzip is checked; the client may offer other codings beside it.
  for (const SeenRequest& r : server().requests()) EXPECT_NE(r.accept_encoding.find("gzip"), std::string::npos);
}

TEST(RetryAfter, SecondsOrAnHttpDate) {
  const double now = 1'797'420'000;  // Wed, 16 Dec 2026 11:20:00 GMT
  // An unreadable or empty value gives nullopt, not 0, so "no wait was named" stays distinct from
  // "retry now". A date is measured from the answer's Date where there is one: 11:21:00 against
  // 11:20:50 gives 10 s, although `now` is 11:20:00.
  const struct {
    const char* value;
    const char* date;
    std::optional<double> want;
  } cases[] = {
      {"120", "", 120.0},
      {"0", "", 0.0},
      {"Wed, 16 Dec 2026 11:20:30 GMT", "Wed, 16 Dec 2026 11:20:00 GMT", 30.0},
      {"Wed, 16 Dec 2026 11:21:00 GMT", "Wed, 16 Dec 2026 11:20:50 GMT", 10.0},  // from the answer's Date
      {"Wed, 16 Dec 2026 11:21:00 GMT", "", 60.0},                              // else from now
      {"Wed, 16 Dec 2026 11:19:00 GMT", "", 0.0},                               // already past
      {"31536000", "", web_longest_wait},                                       // a year: held to a day
      {"Thu, 16 Dec 2027 11:20:00 GMT", "Wed, 16 Dec 2026 11:20:00 GMT", web_longest_wait},
      {"soon", "", std::nullopt},
      {"", "", std::nullopt},
  };
  // Exact comparison of doubles works here because the waits are whole seconds, which a double
  // holds without rounding.
  for (const auto& c : cases) EXPECT_EQ(read_retry_after(c.value, c.date, now), c.want) << c.value;
}

}  // namespace
}  // namespace korva
