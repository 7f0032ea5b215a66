// The web client: every request to the game's web API and its image server goes
// through here, on the background job threads only (a request can block for many
// seconds). HTTPS only, with the server's certificate and host name always
// verified; HTTP/2 where the server offers it, else HTTP/1.1 with keep-alive.
//
// One pool serves every job: a single network thread drives one transfer pool, so
// connections, name look-ups and TLS sessions are made once and reused by every
// request of every job, whatever thread asked. Every request first passes the
// process-wide error gate (web_gate.h): while the API's error budget is spent
// nothing is sent, and only a few requests are out at once; a route held by a 429
// (an API route group, or the image server's route) sends nothing until its
// Retry-After. Every answer is asked compressed.
//
// Limits of one request: connect time-out 10 s; it fails when nothing moves for
// 20 s while reading or 10 s while writing, when it moves under 100 bytes a second
// for 20 s, or when it is not complete within 60 s; at most 5 redirects, https
// only; never a retry. A GET body is cut at 1 MiB without an error; the name
// look-up's reply fails past 64 KiB.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

inline constexpr std::string_view web_api_base = "https://esi.evetech.net/latest";
inline constexpr std::string_view portrait_server_base = "https://images.evetech.net";
// The schema date every API request is answered in (X-Compatibility-Date): the
// answers keep the shape this program reads when the API changes its routes.
inline constexpr std::string_view web_compatibility_date = "2026-07-21";

// The User-Agent: the product, and the contact address when the build has one.
std::string user_agent_for(std::string_view contact);

// The process-wide client settings, built once on first use (together with the
// library's global set-up and the network thread) and only read afterwards.
struct WebClient {
  std::string user_agent;
  long connect_timeout_ms = 10'000;
  long read_stall_ms = 20'000;
  long write_stall_ms = 10'000;
  long deadline_ms = 60'000;   // a request not complete by then fails
  long low_speed_bytes = 100;  // a request moving slower than this a second ...
  long low_speed_secs = 20;    // ... for this long fails
  long max_redirects = 5;
  std::size_t get_body_limit = 1'048'576;
  // The name look-up's reply is a few hundred bytes; one past this is refused
  // rather than read (and never quoted whole in a message).
  std::size_t post_body_limit = 64 * 1024;
};

const WebClient& web_client();

// The headers of an answer that the callers read.
struct WebAnswerHeaders {
  std::string expires{};  // HTTP date texts, as sent
  std::string date{};
  std::string etag{};
  std::string last_modified{};
};

// Why a request was not answered now although nothing failed: the client chose to
// wait, or the API told it to.
enum class WebWait : std::uint8_t {
  None,
  RateReserve,  // its route group's rate limit is nearly spent: the reserve is kept
  RateLimited,  // a 429: the group (or the image server's route) waits for its Retry-After
  ErrorLimit,   // the API's error limit is reached (or a 420): nothing is asked on any route
};

// Why a secure connection could not be made. A proxy or antivirus program that
// inspects HTTPS shows its own certificate, which does not verify; so does any
// certificate read by a clock that is far off.
enum class WebTls : std::uint8_t {
  None,
  Refused,      // the server's certificate did not verify
  NotYetValid,  // ... because it is not valid yet by this machine's clock
  Handshake,    // the secure connection could not be set up at all
};

// The outcome of one request.
struct WebReply {
  bool ok = false;            // a body came (status below 300), or "not modified"
  bool not_modified = false;  // status 304 to a conditional request: the held answer stands
  bool held_back = false;     // never sent: the error gate or its route group's rate limit holds it
  double held_until = 0;      // web clock seconds; also set after an answer that shut the gate (420)
                              // or held its route group (429)
  WebWait wait = WebWait::None;  // held back, or answered 420 or 429: why it waits until held_until
  WebTls tls = WebTls::None;     // a transport failure of the secure connection: what went wrong
  long status = 0;            // 0 when no answer came
  std::string body;
  // The failure in words: the address and ": status code N" (with " (redirected
  // from <first address>)" after a redirect), a time limit, or the library's words.
  std::string error;
  WebAnswerHeaders headers;
  std::string pages;  // X-Pages: how many pages a paged answer has
};

// The longest wait an answer can ask of this program, a day: as long as its own
// longest pause (an answer is good for a day at most, and a sweep never waits
// longer). A Retry-After, an error limit's reset or a rate limit's window past it
// is held to it, so a wrong header never freezes a feed for the run.
inline constexpr double web_longest_wait = 86400.0;

// A Retry-After value in seconds: either form HTTP gives it (delta-seconds, or an
// HTTP date, counted from the answer's Date, else from `now`), at most
// web_longest_wait; none when it is neither.
std::optional<double> read_retry_after(std::string_view value, std::string_view date, double now);

// GET with "User-Agent" and "Accept: application/json" (and, to the API,
// "X-Compatibility-Date"); with an entity tag, also "If-None-Match" (a
// conditional request).
WebReply web_get(const std::string& url, std::string_view if_none_match = {});

// POST of a JSON body with "User-Agent" and "Content-Type: application/json" (no
// "Accept").
WebReply web_post_json(const std::string& url, const std::string& json_body);

// Counts since the start of the process, for tests and measurements.
struct WebStats {
  std::uint64_t sent = 0;          // requests handed to the network
  std::uint64_t connections = 0;   // connections opened for them
  std::uint64_t held_back = 0;     // requests the gate or a rate limit kept from going out
  std::uint64_t rate_limited = 0;  // 429 answers
  std::uint64_t error_answers = 0; // answers with status 400 or more
  std::uint64_t not_modified = 0;  // 304 answers
};
WebStats web_stats();

// For tests only: a private certificate authority, a connect-to mapping of the real
// hosts onto local ports, and shorter limits. While set, every connection must go
// to a loopback address and no proxy is used. The product never calls it.
struct WebTestNetwork {
  std::string ca_file;
  std::vector<std::string> connect_to;  // "host:443:127.0.0.1:port"
  long read_stall_ms = 20'000;
  long write_stall_ms = 10'000;
  long deadline_ms = 60'000;
  long low_speed_secs = 20;
};
void set_web_test_network(const WebTestNetwork& network);

}  // namespace korva
