#include "feeds/web_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "korva/web_settings.h"

namespace korva {
namespace {

using Clock = std::chrono::steady_clock;

WebClient build_web_client() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  WebClient client;
  client.user_agent = std::string("KORVA-DB/0.35 (Tarnwell Studio; contact: ") + settings::kContact + ")";
  return client;
}

// Process-wide state is made once and never destroyed: a detached job thread may
// still be making a request while the process exits.
struct TestNetworkSlot {
  std::mutex mutex;
  std::optional<WebTestNetwork> network;
};

TestNetworkSlot& test_network_slot() {
  static TestNetworkSlot* slot = new TestNetworkSlot;
  return *slot;
}

std::optional<WebTestNetwork> current_test_network() {
  TestNetworkSlot& slot = test_network_slot();
  std::lock_guard lock(slot.mutex);
  return slot.network;
}

enum class Stall { None, Read, Write };

// What one request collects while it runs.
struct Transfer {
  CURL* handle = nullptr;
  std::string body;
  std::size_t limit = 0;
  bool cut = false;
  long read_stall_ms = 0;
  long write_stall_ms = 0;
  bool connected = false;
  Clock::time_point last_move;
  curl_off_t last_down = 0;
  curl_off_t last_up = 0;
  Stall stall = Stall::None;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t len = size * count;
  const std::size_t room = t->limit - t->body.size();
  if (len <= room) {
    t->body.append(data, len);
    return len;
  }
  // Keep what fits and stop reading: the rest is neither read nor reported.
  t->body.append(data, room);
  t->cut = true;
  return 0;
}

// The stall clock starts once the TLS handshake is done (the connect time-out
// covers what comes before) and restarts with every byte moved either way.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t up_total, curl_off_t up) {
  auto* t = static_cast<Transfer*>(user);
  const auto now = Clock::now();
  if (!t->connected) {
    curl_off_t handshake_done = 0;
    curl_easy_getinfo(t->handle, CURLINFO_APPCONNECT_TIME_T, &handshake_done);
    if (handshake_done == 0) return 0;
    t->connected = true;
    t->last_move = now;
    t->last_down = down;
    t->last_up = up;
    return 0;
  }
  if (down != t->last_down || up != t->last_up) {
    t->last_move = now;
    t->last_down = down;
    t->last_up = up;
    return 0;
  }
  const bool writing = up_total > 0 && up < up_total;
  const long limit_ms = writing ? t->write_stall_ms : t->read_stall_ms;
  if (now - t->last_move >= std::chrono::milliseconds(limit_ms)) {
    t->stall = writing ? Stall::Write : Stall::Read;
    return 1;
  }
  return 0;
}

bool is_loopback(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
  }
  return false;
}

// Under the test network nothing may leave the machine.
curl_socket_t open_loopback_only(void*, curlsocktype, curl_sockaddr* address) {
  if (!is_loopback(&address->addr)) return CURL_SOCKET_BAD;
  return socket(address->family, address->socktype, address->protocol);
}

std::string duration_text(long ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

void append(SlistPtr& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown) {
    list.release();
    list.reset(grown);
  }
}

SlistPtr request_headers(bool post) {
  SlistPtr headers;
  if (post) {
    append(headers, "Content-Type: application/json");
    append(headers, "Accept:");  // drops the library's own "Accept: */*"
    append(headers, "Expect:");
  } else {
    append(headers, "Accept: application/json");
  }
  return headers;
}

void set_request_options(CURL* h, const WebClient& client, const std::string& url, const std::string* post_body,
                         curl_slist* headers, Transfer& t, char* error_buffer) {
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, client.max_redirects);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, client.connect_timeout_ms);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, client.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  if (post_body) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, post_body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post_body->size()));
  }
}

void set_test_network_options(CURL* h, const WebTestNetwork& test, SlistPtr& connect_to) {
  for (const std::string& line : test.connect_to) append(connect_to, line);
  curl_easy_setopt(h, CURLOPT_CAINFO, test.ca_file.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect_to.get());
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_loopback_only);
}

std::string failure_text(CURL* h, CURLcode code, const std::string& url, const Transfer& t, const char* error_buffer) {
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    long redirects = 0;
    char* effective = nullptr;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirects);
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
    std::string text = (effective ? std::string(effective) : url) + ": status code " + std::to_string(status);
    if (redirects > 0) text += " (redirected from " + url + ")";
    return text;
  }
  if (t.stall == Stall::Read) {
    return url + ": read timed out (nothing received for " + duration_text(t.read_stall_ms) + ")";
  }
  if (t.stall == Stall::Write) {
    return url + ": write timed out (nothing sent for " + duration_text(t.write_stall_ms) + ")";
  }
  return url + ": " + (error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(code)));
}

WebReply perform(const std::string& url, const std::string* post_body) {
  const WebClient& client = web_client();
  const std::optional<WebTestNetwork> test = current_test_network();
  WebReply reply;
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    reply.error = url + ": could not set up the request";
    return reply;
  }
  Transfer t;
  t.handle = curl.get();
  t.limit = post_body ? client.post_body_limit : client.get_body_limit;
  t.read_stall_ms = test ? test->read_stall_ms : client.read_stall_ms;
  t.write_stall_ms = test ? test->write_stall_ms : client.write_stall_ms;
  char error_buffer[CURL_ERROR_SIZE] = {};
  SlistPtr headers = request_headers(post_body != nullptr);
  SlistPtr connect_to;
  set_request_options(curl.get(), client, url, post_body, headers.get(), t, error_buffer);
  if (test) set_test_network_options(curl.get(), *test, connect_to);

  const CURLcode code = curl_easy_perform(curl.get());
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && t.cut)) {
    reply.ok = true;
    reply.body = std::move(t.body);
  } else {
    reply.error = failure_text(curl.get(), code, url, t, error_buffer);
  }
  return reply;
}

}  // namespace

const WebClient& web_client() {
  static const WebClient* client = new WebClient(build_web_client());
  return *client;
}

WebReply web_get(const std::string& url) { return perform(url, nullptr); }

WebReply web_post_json(const std::string& url, const std::string& json_body) { return perform(url, &json_body); }

void set_web_test_network(const WebTestNetwork& network) {
  TestNetworkSlot& slot = test_network_slot();
  std::lock_guard lock(slot.mutex);
  slot.network = network;
}

}  // namespace korva
