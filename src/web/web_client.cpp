/*
 * Sends GETs and JSON POSTs over HTTPS and turns the outcome into a WebReply. perform, on the
 * asking thread, first passes the route group's budget, then the error gate, sets up a Transfer
 * with its curl handle and gives it to the pool, whose one detached thread drives the transfers.
 * The callbacks fill the Transfer there while the asking thread sleeps until finish sets `done`.
 * The answer's signals then go back to the gate and the budget: an admission to either must be
 * matched by one leave, also when nothing was sent.
 */
#include "web/web_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <ctime>
#include <thread>

#include "korva/web_settings.h"
#include "web/web_budget.h"
#include "web/web_clock.h"
#include "web/web_gate.h"

namespace korva {
namespace {

using Clock = std::chrono::steady_clock;

// The tallies behind web_stats. Increments are relaxed because no other data depends on their
// order, so a reading taken while requests run may mix slightly different moments.
struct Counters {
  std::atomic<std::uint64_t> sent{0};
  std::atomic<std::uint64_t> connections{0};
  std::atomic<std::uint64_t> held_back{0};
  std::atomic<std::uint64_t> error_answers{0};
  std::atomic<std::uint64_t> not_modified{0};
  std::atomic<std::uint64_t> rate_limited{0};
};

Counters& counters() {
  static Counters* c = new Counters;
  return *c;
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

// Hands out a copy made under the lock, so a request keeps one set of test settings from start to
// end even if they are replaced meanwhile.
std::optional<WebTestNetwork> current_test_network() {
  TestNetworkSlot& slot = test_network_slot();
  std::lock_guard lock(slot.mutex);
  return slot.network;
}

// Which side stood still when on_progress ended a transfer. curl itself reports just an abort by
// callback, so this is what lets transport_failure_text name the cause.
enum class Stall { None, Read, Write };

struct SlistDeleter {
  void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// curl returns the head of the list, or null when it could not grow it, in which case the old list
// stays as it was. The pointer is released before the reset because the head is usually the same
// one, and a plain reset would free the list it is about to own.
void append(SlistPtr& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown) {
    list.release();
    list.reset(grown);
  }
}

// One request: set up on the asking thread, run on the network thread, read back
// on the asking thread once `done` is set.
struct Transfer {
  // Made and cleaned up by the asking thread. Between the hand-over to the pool and `done` the
  // network thread uses it, and the asking thread must leave it alone.
  CURL* handle = nullptr;
  std::string body;
  std::size_t limit = 0;
  // Set when on_body stopped the reading at `limit`. It tells that deliberate stop from a real
  // write failure, since curl ends both with CURLE_WRITE_ERROR.
  bool cut = false;
  // The time limits in force for this request, from the test network or the client. They are kept
  // here so that the failure text names the same limits that were applied.
  long read_stall_ms = 0;
  long write_stall_ms = 0;
  long deadline_ms = 0;
  long low_speed_secs = 0;
  bool connected = false;
  Clock::time_point last_move;
  curl_off_t last_down = 0;
  curl_off_t last_up = 0;
  Stall stall = Stall::None;
  WebAnswerHeaders headers;
  // `signals` goes to the error gate and `rate` to the route's budget; perform gives both the same
  // status and wait before they are handed on.
  LimitSignals signals;
  RateSignals rate;
  std::string retry_after;  // as sent: seconds or an HTTP date
  std::string pages;
  // curl writes here through a pointer and likewise keeps pointers to the two lists below, so they
  // have to stay in place for as long as the handle may use them.
  char error_buffer[CURL_ERROR_SIZE] = {};
  SlistPtr header_lines;
  SlistPtr connect_to;

  // Filled by the network thread when the transfer ends.
  CURLcode result = CURLE_OK;
  long status = 0;
  long redirects = 0;
  std::string effective_url;
  long new_connections = 0;

  // Guards `done` alone. The other fields need no lock: they pass to the network thread through
  // the pool's queue and come back when `done` is seen.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

// Returning less than was offered makes curl end the transfer. With a limit of 100, 90 bytes held
// and 30 arriving, 10 are kept, `cut` is set and 0 is returned; had exactly 10 arrived, they would
// fit and nothing would be cut. The body never outgrows the limit, so `room` cannot wrap below
// zero.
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

// Compares without regard to case by lowering the line alone, so `name` must be given in lower
// case. The colon has to follow the name directly, which keeps a longer header name with the same
// beginning from matching.
bool header_is(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
  }
  return true;
}

// Expects a line header_is has matched, since it skips the name and its colon unseen. curl passes
// the line with its line end, which is stripped along with blanks on both sides.
std::string header_value(std::string_view line, std::size_t name_size) {
  std::string_view v = line.substr(name_size + 1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' || v.back() == '\t'))
    v.remove_suffix(1);
  return std::string(v);
}

// Accepts a text that is a number from end to end, from 0 to 1e9: "120" gives 120, "12 s" gives
// none. The test is written as !(v >= 0) so that it also refuses the NaN strtod reads from "nan",
// and the upper bound keeps the later casts to long in range.
std::optional<double> header_number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !(v >= 0) || v > 1e9) return std::nullopt;
  return v;
}

// The headers of each answer (a redirect's or the final one) replace the last's.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t len = size * count;
  const std::string_view line(data, len);
  if (line.starts_with("HTTP/")) {
    t->headers = {};
    t->signals = {};
    t->rate = {};
    t->retry_after.clear();
    t->pages.clear();
    return len;
  }
  struct Known {
    std::string_view name;
    int slot;
  };
  // The slot ties a name to its case in the switch below, so the two must be changed together.
  // Names are in lower case, as header_is needs.
  static constexpr Known known[] = {{"expires", 0},
                                    {"date", 1},
                                    {"etag", 2},
                                    {"x-esi-error-limit-remain", 3},
                                    {"x-esi-error-limit-reset", 4},
                                    {"retry-after", 5},
                                    {"x-pages", 6},
                                    {"x-ratelimit-group", 7},
                                    {"x-ratelimit-limit", 8},
                                    {"x-ratelimit-remaining", 9},
                                    {"x-ratelimit-used", 10},
                                    {"last-modified", 11}};
  for (const Known& k : known) {
    if (!header_is(line, k.name)) continue;
    const std::string value = header_value(line, k.name.size());
    switch (k.slot) {
      case 0: t->headers.expires = value; break;
      case 1: t->headers.date = value; break;
      case 2: t->headers.etag = value; break;
      case 3:
        // A value that cannot be read leaves the field unset, so the gate hears nothing about it
        // rather than a zero.
        if (const auto n = header_number(value)) t->signals.remain = static_cast<long>(*n);
        break;
      case 4: t->signals.reset = header_number(value); break;
      case 5: t->retry_after = value; break;
      case 6: t->pages = value; break;
      // The name becomes a key of the budget's maps and part of messages, so its length is
      // bounded.
      case 7: t->rate.group = value.substr(0, 64); break;
      case 8:
        // Tokens and window are set together or not at all, so a bucket does not get a new limit
        // with an old window from one unreadable header.
        if (const auto limit = parse_rate_limit(value)) {
          t->rate.limit = limit->tokens;
          t->rate.window = limit->window;
        }
        break;
      case 9:
        if (const auto n = header_number(value)) t->rate.remaining = static_cast<long>(*n);
        break;
      case 10:
        if (const auto n = header_number(value)) t->rate.used = static_cast<long>(*n);
        break;
      case 11: t->headers.last_modified = value; break;
    }
  }
  return len;
}

// The stall clock starts once the TLS handshake is done (the connect time-out
// covers what comes before) and restarts with every byte moved either way.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t up_total, curl_off_t up) {
  // Returning 1 makes curl abort the transfer. The limits are checked when curl calls in, so a
  // stall is noticed somewhat after its limit has passed, not at the exact moment.
  auto* t = static_cast<Transfer*>(user);
  const auto now = Clock::now();
  if (!t->connected) {
    curl_off_t handshake_done = 0;
    curl_easy_getinfo(t->handle, CURLINFO_APPCONNECT_TIME_T, &handshake_done);
    if (handshake_done == 0) {
      // A reused connection has no handshake of its own.
      curl_off_t start = 0;
      curl_easy_getinfo(t->handle, CURLINFO_PRETRANSFER_TIME_T, &start);
      // Neither a handshake nor a start of the transfer yet: still connecting, so the stall clock
      // does not run.
      if (start == 0) return 0;
    }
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
  // A GET has no upload and is judged by the read limit. A POST is judged by the write limit while
  // part of its body is unsent, then by the read limit while the answer is awaited.
  const bool writing = up_total > 0 && up < up_total;
  const long limit_ms = writing ? t->write_stall_ms : t->read_stall_ms;
  if (now - t->last_move >= std::chrono::milliseconds(limit_ms)) {
    t->stall = writing ? Stall::Write : Stall::Read;
    return 1;
  }
  return 0;
}

// For IPv4 the whole 127 block counts: the address is in network byte order, so it is turned round
// before its top byte is taken. Other address families count as outside the machine.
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
  // The check sees the resolved address and not the host name, so it holds whatever a name look-up
  // returned. The bad socket makes curl treat the connection as failed.
  if (!is_loopback(&address->addr)) return CURL_SOCKET_BAD;
  return socket(address->family, address->socktype, address->protocol);
}

// OpenSSL's verify result for a certificate whose validity starts after now.
constexpr long kCertificateNotYetValid = 9;  // X509_V_ERR_CERT_NOT_YET_VALID

// A certificate that is not valid yet is set apart from other refusals, because a clock running
// behind on this machine gives the same result. Failures that have nothing to do with TLS give
// None.
WebTls tls_failure_of(CURLcode result, long verify_result) {
  switch (result) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return verify_result == kCertificateNotYetValid ? WebTls::NotYetValid : WebTls::Refused;
    case CURLE_SSL_CONNECT_ERROR: return WebTls::Handshake;
    default: return WebTls::None;
  }
}

// Whole seconds are told as such: 30000 gives "30 s", 1500 gives "1500 ms".
std::string duration_text(long ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// What every request shares: the name look-ups and TLS sessions (a share object,
// locked because requests are set up on many threads), and one transfer pool with
// its connection cache, driven by one network thread.
class NetworkPool {
 public:
  NetworkPool() {
    share_ = curl_share_init();
    if (share_) {
      // The lock functions have to be in place before requests use the share: curl does no locking
      // of its own here, and handles on different threads reach the same caches.
      curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, lock_share);
      curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlock_share);
      curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
      curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    multi_ = curl_multi_init();
    if (multi_) {
      curl_multi_setopt(multi_, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
      // One host may have as many connections as requests may be in flight, and two more are
      // allowed in total. Transfers beyond that wait inside curl until a connection can take them.
      curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(max_requests_in_flight));
      curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(max_requests_in_flight + 2));
      curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(max_requests_in_flight + 2));
      // Started last, when the handle and the options it uses are set. The thread keeps `this`,
      // which stays valid because network_pool never destroys the pool.
      std::thread([this] { run(); }).detach();
    }
  }

  CURLSH* share() const { return share_; }

  // Runs the transfer on the network thread and waits for its end.
  void perform(Transfer& t) {
    // Without a multi handle no network thread was started, so waiting for `done` would never end.
    if (!multi_) {
      t.result = CURLE_FAILED_INIT;
      return;
    }
    {
      std::lock_guard lock(queue_mutex_);
      // The queue holds a bare pointer to the caller's Transfer. That is enough because this
      // method does not return before the network thread has finished with it.
      incoming_.push_back(&t);
    }
    // Called after the push, so the woken thread finds the transfer. A wake-up sent while the
    // thread is not polling ends its next poll at once, so a transfer queued just after the swap
    // in run does not wait out the poll's second.
    curl_multi_wakeup(multi_);
    std::unique_lock lock(t.mutex);
    t.finished.wait(lock, [&] { return t.done; });
  }

 private:
  // One mutex for each kind of shared data, so a name look-up does not hold up the TLS sessions.
  // Shared and exclusive access are both locked exclusively.
  static void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<NetworkPool*>(user)->share_locks_[data % kLocks].lock();
  }
  static void unlock_share(CURL*, curl_lock_data data, void* user) {
    static_cast<NetworkPool*>(user)->share_locks_[data % kLocks].unlock();
  }

  // Copies what the asking thread will need out of the handle before `done` is set. The effective
  // address is copied into a string because curl owns the text it points to. Also called for a
  // transfer curl would not take, which then ends with no status.
  static void finish(Transfer& t, CURLcode result) {
    t.result = result;
    curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &t.status);
    curl_easy_getinfo(t.handle, CURLINFO_REDIRECT_COUNT, &t.redirects);
    char* effective = nullptr;
    curl_easy_getinfo(t.handle, CURLINFO_EFFECTIVE_URL, &effective);
    if (effective) t.effective_url = effective;
    curl_easy_getinfo(t.handle, CURLINFO_NUM_CONNECTS, &t.new_connections);
    // Notified under the lock: once it is released the asking thread may end the
    // transfer's life, so nothing here touches it afterwards.
    std::lock_guard lock(t.mutex);
    t.done = true;
    t.finished.notify_all();
  }

  // The network thread's endless round: take in new transfers, move data, report those that ended,
  // then sleep until something happens. The queue is emptied by a swap, so asking threads are held
  // up for a moment at most.
  void run() {
    for (;;) {
      std::vector<Transfer*> added;
      {
        std::lock_guard lock(queue_mutex_);
        added.swap(incoming_);
      }
      for (Transfer* t : added) {
        // The handle carries its Transfer, which is how the loop below finds whom to tell when
        // curl reports the handle as ended.
        curl_easy_setopt(t->handle, CURLOPT_PRIVATE, t);
        if (curl_multi_add_handle(multi_, t->handle) != CURLM_OK) finish(*t, CURLE_FAILED_INIT);
      }
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        // Copied before the handle is removed, since the message does not outlive the removal. The
        // removal in turn comes before finish, because after that the asking thread may clean the
        // handle up.
        const CURLcode result = msg->data.result;
        curl_multi_remove_handle(multi_, msg->easy_handle);
        if (t) finish(*t, result);
      }
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  static constexpr int kLocks = CURL_LOCK_DATA_LAST;
  CURLSH* share_ = nullptr;
  CURLM* multi_ = nullptr;
  std::mutex share_locks_[kLocks];
  std::mutex queue_mutex_;
  std::vector<Transfer*> incoming_;
};

NetworkPool& network_pool() {
  static NetworkPool* pool = [] {
    web_client();  // the library's global set-up comes first
    return new NetworkPool;
  }();
  return *pool;
}

// Runs once, inside web_client's static. curl's global set-up must come before its other calls, so
// code that uses curl handles here goes through web_client first.
WebClient build_web_client() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  WebClient client;
  client.user_agent = user_agent_for(settings::kContact);
  return client;
}

// The answer picks the compatibility header, the form of the route's name and the wording of a
// refused request.
bool is_api_address(const std::string& url) { return url.starts_with(web_api_base); }

SlistPtr request_headers(bool post, std::string_view if_none_match, bool api) {
  SlistPtr headers;
  if (api) append(headers, "X-Compatibility-Date: " + std::string(web_compatibility_date));
  if (post) {
    append(headers, "Content-Type: application/json");
    append(headers, "Accept:");  // drops the library's own "Accept: */*"
    // Drops curl's "Expect: 100-continue", with which it may hold back a larger body until the
    // server agrees or a wait runs out.
    append(headers, "Expect:");
  } else {
    append(headers, "Accept: application/json");
    if (!if_none_match.empty()) append(headers, "If-None-Match: " + std::string(if_none_match));
  }
  return headers;
}

void set_request_options(CURL* h, const WebClient& client, const std::string& url, const std::string* post_body,
                         Transfer& t) {
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // Both settings are needed: this one covers the address asked for, the next one where redirects
  // lead, so a redirect to plain HTTP ends the transfer.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, client.max_redirects);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  // Waits to learn whether a connection being set up can carry several requests, rather than
  // opening another at once. This is what lets a burst to one host share a connection.
  curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, client.connect_timeout_ms);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, t.deadline_ms);
  // Catches an answer that trickles: one byte now and then restarts the stall clock in
  // on_progress, but the average speed stays under this limit.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, client.low_speed_bytes);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, t.low_speed_secs);
  // Keeps curl from using signals for its time-outs, which would not suit requests made from many
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, client.user_agent.c_str());
  // Every answer asked compressed, in whatever coding the library reads; it hands
  // over the body decoded, so the body limit counts what is read.
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, t.header_lines.get());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t.error_buffer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  // curl calls on_progress only with this switched off; otherwise stalls would go unseen.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  if (CURLSH* share = network_pool().share()) curl_easy_setopt(h, CURLOPT_SHARE, share);
  if (post_body) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // curl keeps this pointer and does not copy the body, so the string must live until the
    // transfer ends; the asking thread waits for that. The size is given, so the body is not
    // measured by a closing zero.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, post_body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post_body->size()));
  }
}

// The CONNECT_TO lines are gathered in the Transfer because curl keeps a pointer to the list.
// Together with open_loopback_only they lead requests to this machine and refuse what would still
// go elsewhere.
void set_test_network_options(CURL* h, const WebTestNetwork& test, Transfer& t) {
  for (const std::string& line : test.connect_to) append(t.connect_to, line);
  curl_easy_setopt(h, CURLOPT_CAINFO, test.ca_file.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECT_TO, t.connect_to.get());
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_loopback_only);
}

// The host of a base address ("https://host/path" -> "host").
std::string host_of(std::string_view base) {
  base.remove_prefix(std::min(base.find("://") + 3, base.size()));
  return std::string(base.substr(0, base.find('/')));
}

// A trial build's stand-in (see cmake/settings.cmake): both real hosts are reached
// at the trial server on this machine, whose certificate must verify against the
// authority built in, and against no other.
void set_trial_network_options(CURL* h, Transfer& t) {
  // The form is host, port, then the host and port to connect to instead, so the setting supplies
  // the last two. The certificate is still checked against the real host's name.
  for (const std::string_view base : {web_api_base, portrait_server_base})
    append(t.connect_to, host_of(base) + ":443:" + settings::kTrialServer);
  curl_blob authority{};
  authority.data = const_cast<char*>(settings::kTrialAuthority);
  // The size of the array less its closing zero. This works because the setting is an array; for a
  // pointer it would give the pointer's size.
  authority.len = sizeof settings::kTrialAuthority - 1;
  authority.flags = CURL_BLOB_COPY;
  curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &authority);
  // The library's default folder of authorities (the system's) is read besides the
  // built-in one unless it is dropped.
  curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(h, CURLOPT_CONNECT_TO, t.connect_to.get());
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_loopback_only);
}

// 2048 gives "2 KiB", 1500 gives "1500 bytes".
std::string size_text(std::size_t bytes) {
  return bytes % 1024 == 0 ? std::to_string(bytes / 1024) + " KiB" : std::to_string(bytes) + " bytes";
}

// Stalls come first, because curl's own words for them would speak of an aborted callback. After
// that the error buffer is preferred to the general text of the code, as it says more about this
// one failure.
std::string transport_failure_text(const std::string& url, const Transfer& t) {
  if (t.stall == Stall::Read) {
    return url + ": read timed out (nothing received for " + duration_text(t.read_stall_ms) + ")";
  }
  if (t.stall == Stall::Write) {
    return url + ": write timed out (nothing sent for " + duration_text(t.write_stall_ms) + ")";
  }
  const std::string words = t.error_buffer[0] ? std::string(t.error_buffer) : std::string(curl_easy_strerror(t.result));
  // curl uses one code for a connection time-out, a transfer that is too slow and the overall
  // deadline. `connected` sets the first apart, which keeps curl's own words, and the beginning of
  // the message tells the other two from each other.
  if (t.result == CURLE_OPERATION_TIMEDOUT && t.connected) {
    if (words.starts_with("Operation too slow")) {
      return url + ": too slow (under " + std::to_string(web_client().low_speed_bytes) + " bytes a second for " +
             std::to_string(t.low_speed_secs) + " s)";
    }
    return url + ": no complete answer within " + duration_text(t.deadline_ms);
  }
  return url + ": " + words;
}

// A web clock instant as the game tells time (UTC).
std::string utc_clock_text(double web_time) {
  // Rounded up to a whole second, so the time told is not before the hold ends: 100.2 becomes 101,
  // while 100.0 stays 100.
  const std::time_t t = static_cast<std::time_t>(web_time + 0.999);
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &parts);
  return text;
}

std::string error_gate_text(const std::string& url, double until) {
  return url + ": not sent: the web API's error limit is reached, so nothing is asked until it resets at " +
         utc_clock_text(until) + " UTC";
}

// The image server has no token figures to tell, so it gets its own wording. For the API the text
// says whether a 429 or the reserve holds the group.
std::string rate_limit_text(const std::string& url, const RouteBudgets::Entry& held) {
  if (!is_api_address(url)) {
    return url + ": not sent: the image server answered \"too many requests\", so it is not asked until " +
           utc_clock_text(held.not_before) + " UTC";
  }
  std::string text = url + ": not sent: the web API's rate limit of its \"" + held.group + "\" routes ";
  if (held.limited) {
    text += "answered \"too many requests\"";
  } else {
    text += "is nearly spent (" + std::to_string(held.remaining) + " of " + std::to_string(held.limit) +
            " tokens left)";
  }
  return text + ", so they are not asked until " + utc_clock_text(held.not_before) + " UTC; other routes go on";
}

// Waits for a short pause of a route group: until the web clock reaches `until`, or
// as long in real time (a test's clock may stand still).
void pause_until(double until) {
  const double wait = until - web_now();
  if (wait <= 0) return;
  const auto real_end = Clock::now() + std::chrono::duration<double>(wait);
  while (web_now() < until && Clock::now() < real_end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Makes one request from start to end on the calling thread, and may sleep there for pacing as
// well as for the answer. A null `post_body` means a GET.
WebReply perform(const std::string& url, const std::string* post_body, std::string_view if_none_match) {
  const WebClient& client = web_client();
  NetworkPool& pool = network_pool();
  const std::optional<WebTestNetwork> test = current_test_network();
  WebReply reply;
  const bool api = is_api_address(url);
  // The image server has no route groups, but a 429 of it holds its route as one.
  const std::string route = api ? route_of(url) : std::string(portrait_server_base) + route_of(url);

  RouteBudgets::Entry budget;
  budget.admitted = true;
  for (;;) {
    // Asked again after a pause, since other threads may have used the group's tokens or met a 429
    // meanwhile.
    budget = route_budgets().enter(route, web_now());
    if (budget.admitted) break;
    // A pacing pause of 3 s is waited out here, while one of 8 s is past the longest pause and
    // returns unsent. A hold from a 429 returns at once, however short it is.
    if (budget.limited || budget.not_before - web_now() > rate_limit_longest_pause) {
      counters().held_back.fetch_add(1, std::memory_order_relaxed);
      reply.held_back = true;
      reply.held_until = budget.not_before;
      reply.wait = budget.limited ? WebWait::RateLimited : WebWait::RateReserve;
      reply.error = rate_limit_text(url, budget);
      return reply;
    }
    pause_until(budget.not_before);
  }
  // Has to run on each way out once the budget has admitted the request. Otherwise the group's
  // bucket would go on counting it as in flight and keep tokens back for it.
  auto leave_budget = [&](const RateSignals& rate) { route_budgets().leave(budget, route, rate, web_now()); };

  const WebGate::Entry entry = web_gate().enter();
  if (!entry.admitted) {
    // Empty signals mean status 0, which costs nothing: the request is no longer counted as out
    // and no tokens are booked as spent.
    leave_budget(RateSignals{});
    counters().held_back.fetch_add(1, std::memory_order_relaxed);
    reply.held_back = true;
    reply.held_until = entry.held_until;
    reply.wait = WebWait::ErrorLimit;
    reply.error = error_gate_text(url, entry.held_until);
    return reply;
  }

  Transfer t;
  t.handle = curl_easy_init();
  if (!t.handle) {
    leave_budget(RateSignals{});
    // Both admissions are given back here, as both were granted before the handle was asked for.
    web_gate().leave(LimitSignals{});
    reply.error = url + ": could not set up the request";
    return reply;
  }
  t.limit = post_body ? client.post_body_limit : client.get_body_limit;
  t.read_stall_ms = test ? test->read_stall_ms : client.read_stall_ms;
  t.write_stall_ms = test ? test->write_stall_ms : client.write_stall_ms;
  t.deadline_ms = test ? test->deadline_ms : client.deadline_ms;
  t.low_speed_secs = test ? test->low_speed_secs : client.low_speed_secs;
  t.header_lines = request_headers(post_body != nullptr, if_none_match, api);
  set_request_options(t.handle, client, url, post_body, t);
  // Test settings win over a trial server, so the two never set the same options on one handle.
  if (test) {
    set_test_network_options(t.handle, *test, t);
  } else if (settings::kTrialServer[0] != '\0') {
    set_trial_network_options(t.handle, t);
  }

  counters().sent.fetch_add(1, std::memory_order_relaxed);
  pool.perform(t);
  // Held at zero or more before the cast, since a negative count would become a huge unsigned
  // number.
  counters().connections.fetch_add(static_cast<std::uint64_t>(std::max(t.new_connections, 0L)),
                                   std::memory_order_relaxed);
  long verify_result = 0;
  curl_easy_getinfo(t.handle, CURLINFO_SSL_VERIFYRESULT, &verify_result);
  // A status counts when the transfer completed or was cut by our own limit. If a 200 breaks off
  // half way, the status becomes 0 and the reply is told as a transport failure, not as an answer.
  t.signals.status = t.result == CURLE_OK || (t.result == CURLE_WRITE_ERROR && t.cut) ? t.status : 0;
  // Read before the headers are moved into the reply below, since it needs the answer's Date.
  t.signals.retry_after = read_retry_after(t.retry_after, t.headers.date, web_now());
  t.rate.retry_after = t.signals.retry_after;
  // The gate must hear of the answer before closed_until is read below, or a limit this very
  // answer brought about would be missing from the reply.
  web_gate().leave(t.signals);
  t.rate.status = t.signals.status;
  leave_budget(t.rate);
  // What the texts below need was copied out by finish or read above, so the handle can go now.
  curl_easy_cleanup(t.handle);

  reply.status = t.signals.status;
  reply.headers = std::move(t.headers);
  reply.pages = std::move(t.pages);
  // An answer that shut the gate (a 420, or an error leaving the budget under its
  // floor) says until when.
  if (const double shut = web_gate().closed_until(); shut > web_now()) reply.held_until = shut;
  if (reply.status == 429) {
    counters().rate_limited.fetch_add(1, std::memory_order_relaxed);
    // The group is chosen in the same order as in RouteBudgets::leave: the one the answer named,
    // then the route's known one, then the route itself. So this finds the bucket leave has just
    // held.
    const std::string group = t.rate.group.empty() ? route_budgets().group_of(route).value_or(route) : t.rate.group;
    reply.held_until = route_budgets().held_until(group);
    reply.wait = WebWait::RateLimited;
  }
  if (reply.status == 420) reply.wait = WebWait::ErrorLimit;
  if (reply.status >= 400) counters().error_answers.fetch_add(1, std::memory_order_relaxed);
  if (reply.status == 0) {
    reply.error = transport_failure_text(url, t);
    reply.tls = tls_failure_of(t.result, verify_result);
  } else if (reply.status >= 400) {
    // Names the address that answered, which after redirects is not the one asked for; the asked
    // one is then added in brackets.
    reply.error = (t.effective_url.empty() ? url : t.effective_url) + ": status code " + std::to_string(reply.status);
    if (t.redirects > 0) reply.error += " (redirected from " + url + ")";
  } else if (reply.status == 304 && !if_none_match.empty()) {
    counters().not_modified.fetch_add(1, std::memory_order_relaxed);
    // Good but with an empty body: the caller has to go on with the value it already holds.
    reply.ok = true;
    reply.not_modified = true;
  } else if (reply.status == 304) {
    // A cache or proxy on the way answered "not modified" to a request that named
    // no held answer: there is nothing it could mean.
    reply.error = url + ": status code 304 (\"not modified\") to a request that named no held answer";
  } else if (reply.status >= 300) {
    // Redirects are followed, so a 3xx that ends up here gave curl nowhere to go.
    reply.error = url + ": status code " + std::to_string(reply.status);
  } else if (t.cut && post_body) {
    // Refused for a POST alone. A GET that was cut goes on to the branch below, with the part that
    // fitted as its body.
    reply.error = url + ": reply larger than " + size_text(client.post_body_limit) + ", not read";
  } else {
    reply.ok = true;
    reply.body = std::move(t.body);
  }
  return reply;
}

}  // namespace

// The bracket is closed after the contact, so without one the text still ends properly and has no
// empty field.
std::string user_agent_for(std::string_view contact) {
  std::string agent = "KORVA-DB/0.35 (Tarnwell Studio";
  if (!contact.empty()) agent += "; contact: " + std::string(contact);
  return agent + ")";
}

// The static is set up once even when several threads ask first at the same moment, and the others
// wait for it, so curl's global set-up is not run twice.
const WebClient& web_client() {
  static const WebClient* client = new WebClient(build_web_client());
  return *client;
}

// "120" gives 120 s. A date is turned into a wait: with a Date of 12:00:00 and a Retry-After of
// 12:02:00 it is also 120 s. A date already past gives 0, and neither form gives more than
// web_longest_wait.
std::optional<double> read_retry_after(std::string_view value, std::string_view date, double now) {
  const std::string text(value);
  if (const std::optional<double> seconds = header_number(text)) return std::min(*seconds, web_longest_wait);
  if (text.empty()) return std::nullopt;
  const time_t at = curl_getdate(text.c_str(), nullptr);
  if (at < 0) return std::nullopt;
  // Counted from the answer's own Date when it has one, so this machine's clock
  // does not move it.
  const std::string date_text(date);
  const time_t sent = date_text.empty() ? -1 : curl_getdate(date_text.c_str(), nullptr);
  const double from = sent >= 0 ? static_cast<double>(sent) : now;
  return std::clamp(static_cast<double>(at) - from, 0.0, web_longest_wait);
}

// With an empty tag no If-None-Match is sent, and a 304 then counts as a failure.
WebReply web_get(const std::string& url, std::string_view if_none_match) {
  return perform(url, nullptr, if_none_match);
}

// The pointer is what makes it a POST, so an empty body is still posted.
WebReply web_post_json(const std::string& url, const std::string& json_body) {
  return perform(url, &json_body, {});
}

WebStats web_stats() {
  Counters& c = counters();
  // The values are given by position, so their order must follow the fields of WebStats.
  return WebStats{c.sent.load(),         c.connections.load(),  c.held_back.load(),
                  c.error_answers.load(), c.not_modified.load(), c.rate_limited.load()};
}

// Takes effect for requests that start afterwards; those under way keep the copy they took.
void set_web_test_network(const WebTestNetwork& network) {
  TestNetworkSlot& slot = test_network_slot();
  std::lock_guard lock(slot.mutex);
  slot.network = network;
}

}  // namespace korva
