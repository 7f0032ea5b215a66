// A stand-in for the game's web API that behaves like the real one, served by the
// local HTTPS server: keep-alive connections; Expires, Date and ETag on every
// answer, 304 to a matching If-None-Match; and an error budget per window
// (X-ESI-Error-Limit-Remain and -Reset on every answer) after which every request
// is answered 420 until the window ends. It counts what a client must never do:
// ask while the budget is spent. Times are the web clock's, so a test's own clock
// drives expiry and windows.
#pragma once
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <httplib.h>

#include "feeds/web_client.h"
#include "test_network.h"

namespace korva::test {

std::string http_date(double web_time);

class ApiStandIn {
 public:
  // The routes and how long their answers stay good.
  static constexpr double market_lifetime = 300;
  static constexpr double fw_lifetime = 1800;
  static constexpr double hourly_lifetime = 3600;

  // Serves on the test server (replacing its handler) with the client limits given.
  void serve(const WebTestNetwork& limits = {});

  // Every answer fails with `status` (0: answers normally); the budget still counts.
  void fail_with(int status);
  // Until `until` (web clock), every answer is `status` with these extra headers
  // (an injected 420 or 429); then the answers are normal again.
  void force(int status, std::map<std::string, std::string> headers, double until);
  void set_budget(int errors, double window);
  // The price of every market answer grows by this (so its tag changes).
  void set_market_version(int version);
  // Each answer waits this long first (real milliseconds).
  void set_latency_ms(int ms);

  struct Counts {
    std::size_t requests = 0;
    std::size_t error_answers = 0;      // status 400 or more, 420s included
    std::size_t limited = 0;            // 420s for a spent budget
    std::size_t asked_while_spent = 0;  // requests that came while the budget was spent
    // ... of them, those that came more than a second after the window's first 420
    // (so not merely in flight when it went out)
    std::size_t asked_after_420 = 0;
    std::size_t not_modified = 0;
    std::size_t conditional = 0;        // requests with If-None-Match
    std::size_t most_errors_in_a_minute = 0;
  };
  Counts counts();

 private:
  void handle(const httplib::Request& req, httplib::Response& res);
  // The body and lifetime of a route; false for an unknown one.
  bool route(const httplib::Request& req, std::string& body, double& lifetime);
  void count_error(double now);

  std::mutex mutex_;
  int fail_status_ = 0;
  int forced_status_ = 0;
  std::map<std::string, std::string> forced_headers_;
  double forced_until_ = 0;
  int budget_ = 100;
  double window_ = 60;
  double window_end_ = 0;
  double first_420_ = 0;  // of the current window
  int window_errors_ = 0;
  int market_version_ = 0;
  int latency_ms_ = 0;
  Counts counts_;
  std::vector<double> error_times_;
};

}  // namespace korva::test
