// The web client: every request to the game's web API and its image server goes
// through here, on the background job threads only (a request can block for many
// seconds). HTTPS only, with the server's certificate and host name always
// verified; HTTP/1.1; connect time-out 10 s; a request fails when nothing moves for
// 20 s while reading or 10 s while writing; no overall time-out; at most 5
// redirects, https only; never a retry. A GET body is cut at 1 MiB without an
// error.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

inline constexpr std::string_view web_api_base = "https://esi.evetech.net/latest";
inline constexpr std::string_view portrait_server_base = "https://images.evetech.net";

// The process-wide client settings, built once on first use (together with the
// library's global set-up) and only read afterwards, from any thread.
struct WebClient {
  std::string user_agent;
  long connect_timeout_ms = 10'000;
  long read_stall_ms = 20'000;
  long write_stall_ms = 10'000;
  long max_redirects = 5;
  std::size_t get_body_limit = 1'048'576;
  // The name-lookup POST reads its reply whole; this only keeps a runaway reply
  // from taking all memory (a reply cut here fails to read as JSON).
  std::size_t post_body_limit = 16 * 1'048'576;
};

const WebClient& web_client();

// The outcome of one request: the body, or the error text of the failure (a
// transport failure in the library's words, or the address with ": status code N"
// and, after a redirect, " (redirected from <first address>)").
struct WebReply {
  bool ok = false;
  std::string body;
  std::string error;
};

// GET with "User-Agent" and "Accept: application/json".
WebReply web_get(const std::string& url);

// POST of a JSON body with "User-Agent" and "Content-Type: application/json" (no
// "Accept"); the reply is read whole.
WebReply web_post_json(const std::string& url, const std::string& json_body);

// For tests only: a private certificate authority, a connect-to mapping of the real
// hosts onto local ports, and shorter stall limits. While set, every connection
// must go to a loopback address and no proxy is used. The product never calls it.
struct WebTestNetwork {
  std::string ca_file;
  std::vector<std::string> connect_to;  // "host:443:127.0.0.1:port"
  long read_stall_ms = 20'000;
  long write_stall_ms = 10'000;
};
void set_web_test_network(const WebTestNetwork& network);

}  // namespace korva
