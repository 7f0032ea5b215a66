#include "api_stand_in.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <thread>

#include "feeds/web_clock.h"

namespace korva::test {

std::string http_date(double web_time) {
  const std::time_t t = static_cast<std::time_t>(web_time);
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

void ApiStandIn::serve(const WebTestNetwork& limits) {
  TestWebServer::get().serve([this](const httplib::Request& req, httplib::Response& res) { handle(req, res); },
                             limits);
}

void ApiStandIn::fail_with(int status) {
  std::lock_guard lock(mutex_);
  fail_status_ = status;
}

void ApiStandIn::force(int status, std::map<std::string, std::string> headers, double until) {
  std::lock_guard lock(mutex_);
  forced_status_ = status;
  forced_headers_ = std::move(headers);
  forced_until_ = until;
}

void ApiStandIn::set_budget(int errors, double window) {
  std::lock_guard lock(mutex_);
  budget_ = errors;
  window_ = window;
}

void ApiStandIn::set_market_version(int version) {
  std::lock_guard lock(mutex_);
  market_version_ = version;
}

void ApiStandIn::set_latency_ms(int ms) {
  std::lock_guard lock(mutex_);
  latency_ms_ = ms;
}

ApiStandIn::Counts ApiStandIn::counts() {
  std::lock_guard lock(mutex_);
  Counts out = counts_;
  std::vector<double> times = error_times_;
  std::sort(times.begin(), times.end());
  for (std::size_t i = 0, j = 0; i < times.size(); ++i) {
    while (times[i] - times[j] >= 60.0) ++j;
    out.most_errors_in_a_minute = std::max(out.most_errors_in_a_minute, i - j + 1);
  }
  return out;
}

bool ApiStandIn::route(const httplib::Request& req, std::string& body, double& lifetime) {
  const std::string& path = req.path;
  if (path.starts_with("/latest/markets/") && path.ends_with("/orders/") && req.has_param("type_id")) {
    const double type_id = std::stod(req.get_param_value("type_id"));
    body = R"([{"price":)" + std::to_string(type_id + 0.25 + market_version_) + R"(,"volume_remain":10}])";
    lifetime = market_lifetime;
    return true;
  }
  if (path == "/latest/universe/system_kills/") {
    body = R"([{"system_id":30000142,"npc_kills":1,"ship_kills":2,"pod_kills":3},)"
           R"({"system_id":30002813,"npc_kills":0,"ship_kills":5,"pod_kills":1}])";
    lifetime = hourly_lifetime;
    return true;
  }
  if (path == "/latest/universe/system_jumps/") {
    body = R"([{"system_id":30000142,"ship_jumps":40},{"system_id":30002813,"ship_jumps":7}])";
    lifetime = hourly_lifetime;
    return true;
  }
  if (path == "/latest/fw/systems/") {
    body = R"([{"solar_system_id":30002813,"occupier_faction_id":500001,"owner_faction_id":500001}])";
    lifetime = fw_lifetime;
    return true;
  }
  return false;
}

void ApiStandIn::count_error(double now) {
  ++counts_.error_answers;
  error_times_.push_back(now);
  if (window_end_ <= now) {
    window_end_ = now + window_;
    window_errors_ = 0;
  }
  ++window_errors_;
}

void ApiStandIn::handle(const httplib::Request& req, httplib::Response& res) {
  int latency = 0;
  {
    std::lock_guard lock(mutex_);
    latency = latency_ms_;
  }
  if (latency > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latency));
  std::lock_guard lock(mutex_);
  const double now = web_now();
  ++counts_.requests;
  if (!req.get_header_value("If-None-Match").empty()) ++counts_.conditional;
  if (window_end_ <= now) {
    window_end_ = 0;
    window_errors_ = 0;
    first_420_ = 0;
  }
  const bool spent = window_end_ > now && window_errors_ >= budget_;
  auto limit_headers = [&] {
    const int remain = std::max(budget_ - window_errors_, 0);
    const double reset = window_end_ > now ? std::ceil(window_end_ - now) : window_;
    res.set_header("X-ESI-Error-Limit-Remain", std::to_string(remain));
    res.set_header("X-ESI-Error-Limit-Reset", std::to_string(static_cast<long>(reset)));
    res.set_header("Date", http_date(now));
  };
  if (spent) {
    ++counts_.asked_while_spent;
    if (first_420_ == 0) first_420_ = now;
    if (now - first_420_ > 1.0) ++counts_.asked_after_420;
    ++counts_.limited;
    count_error(now);
    res.status = 420;
    limit_headers();
    res.set_content(R"({"error":"This software has exceeded the error limit for ESI."})", "application/json");
    return;
  }
  if (forced_status_ != 0 && now < forced_until_) {
    res.status = forced_status_;
    if (forced_status_ >= 400) count_error(now);
    limit_headers();
    for (const auto& [name, value] : forced_headers_) {
      res.headers.erase(name);
      res.set_header(name, value);
    }
    res.set_content(R"({"error":"forced"})", "application/json");
    return;
  }
  if (fail_status_ != 0) {
    res.status = fail_status_;
    count_error(now);
    limit_headers();
    res.set_content(R"({"error":"Bad gateway"})", "application/json");
    return;
  }
  std::string body;
  double lifetime = 0;
  if (!route(req, body, lifetime)) {
    res.status = 404;
    count_error(now);
    limit_headers();
    res.set_content(R"({"error":"Not found"})", "application/json");
    return;
  }
  const std::string etag = "\"" + std::to_string(std::hash<std::string>{}(body)) + "\"";
  limit_headers();
  res.set_header("ETag", etag);
  res.set_header("Expires", http_date(now + lifetime));
  if (req.get_header_value("If-None-Match") == etag) {
    ++counts_.not_modified;
    res.status = 304;
    return;
  }
  res.status = 200;
  res.set_content(body, "application/json");
}

}  // namespace korva::test
