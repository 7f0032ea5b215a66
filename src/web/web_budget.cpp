#include "web/web_budget.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "web/web_client.h"

namespace korva {
namespace {

long cost_of(long status) {
  if (status >= 500 || status == 429 || status == 0) return 0;
  if (status >= 400) return 5;
  if (status >= 300) return 1;
  return rate_limit_request_cost;
}

}  // namespace

std::optional<RateLimitText> parse_rate_limit(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 2 > text.size()) return std::nullopt;
  long tokens = 0;
  for (const char c : text.substr(0, slash)) {
    if (!std::isdigit(static_cast<unsigned char>(c)) || tokens > 1'000'000'000) return std::nullopt;
    tokens = tokens * 10 + (c - '0');
  }
  std::string_view span = text.substr(slash + 1);
  const char unit = span.back();
  span.remove_suffix(1);
  double count = 1;
  if (!span.empty()) {
    long n = 0;
    for (const char c : span) {
      if (!std::isdigit(static_cast<unsigned char>(c)) || n > 1'000'000) return std::nullopt;
      n = n * 10 + (c - '0');
    }
    count = static_cast<double>(n);
  }
  const double unit_secs = unit == 's' ? 1 : unit == 'm' ? 60 : unit == 'h' ? 3600 : 0;
  if (tokens <= 0 || unit_secs == 0 || count <= 0) return std::nullopt;
  return RateLimitText{tokens, count * unit_secs};
}

std::string route_of(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) {
    url.remove_prefix(scheme + 3);
    const std::size_t path = url.find('/');
    url = path == std::string_view::npos ? std::string_view() : url.substr(path);
  }
  url = url.substr(0, url.find('?'));
  std::string out;
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(url[i]))) {
      out += "{}";
      while (i + 1 < url.size() && std::isdigit(static_cast<unsigned char>(url[i + 1]))) ++i;
    } else {
      out += url[i];
    }
  }
  return out;
}

long RouteBudgets::expected_remaining(const Bucket& b, double now) {
  if (now >= b.heard_at + b.window) {
    // A whole window since the last answer: every token spent before it is back,
    // whoever spent it; only this program's spends since then are still out.
    long out = 0;
    for (const auto& [when, tokens] : b.spent) {
      if (when + b.window > now) out += tokens;
    }
    return std::max(b.limit - out, 0L);
  }
  long back = 0;
  for (const auto& [when, tokens] : b.spent) {
    const double returns = when + b.window;
    if (returns > b.heard_at && returns <= now) back += tokens;
  }
  return std::min(b.remaining + back, b.limit);
}

RouteBudgets::Entry RouteBudgets::enter(const std::string& route, double now) {
  std::lock_guard lock(mutex_);
  Entry entry;
  const auto known = groups_.find(route);
  if (known == groups_.end()) {
    entry.admitted = true;  // not paced until an answer names its group
    return entry;
  }
  entry.group = known->second;
  Bucket& b = buckets_[entry.group];
  entry.remaining = b.remaining;
  entry.limit = b.limit;
  if (now < b.held_until) {
    entry.not_before = b.held_until;
    entry.limited = true;
    return entry;
  }
  if (b.limit > 0 && b.window > 0 && b.heard) {
    const long reserve =
        std::max(static_cast<long>(static_cast<double>(b.limit) * rate_limit_reserve_share), rate_limit_reserve_least);
    const long left = expected_remaining(b, now) - reserve - rate_limit_request_cost * b.in_flight;
    entry.remaining = expected_remaining(b, now);
    if (left < rate_limit_request_cost) {
      // Wait for tokens of ours to come back; at the latest until a window has
      // passed since the answer that said so, when every token spent before it is
      // back (someone else on this address may spend the bucket): then a request
      // goes, and its answer tells the bucket anew.
      double next = b.heard_at + b.window;
      for (const auto& [when, tokens] : b.spent) {
        const double returns = when + b.window;
        if (returns > now) {
          next = std::min(next, returns);
          break;
        }
      }
      entry.not_before = std::max(next, now);
      return entry;
    }
    if (left < b.limit / 2) {
      const double gap = b.window * static_cast<double>(rate_limit_request_cost) / static_cast<double>(left);
      if (b.last_sent + gap > now) {
        entry.not_before = b.last_sent + gap;
        return entry;
      }
    }
  }
  ++b.in_flight;
  b.last_sent = now;
  entry.admitted = true;
  return entry;
}

void RouteBudgets::leave(const Entry& entered, const std::string& route, const RateSignals& signals, double now) {
  std::lock_guard lock(mutex_);
  if (!entered.group.empty()) {
    Bucket& was = buckets_[entered.group];
    if (was.in_flight > 0) --was.in_flight;
  }
  std::string group = signals.group;
  if (group.empty()) {
    const auto known = groups_.find(route);
    if (known != groups_.end()) group = known->second;
  }
  // A 429 from a route no answer has named holds that route alone.
  if (group.empty() && signals.status == 429) group = route;
  if (group.empty()) return;
  groups_[route] = group;
  Bucket& b = buckets_[group];
  if (signals.limit) b.limit = *signals.limit;
  // A window past the longest wait an answer can ask is held to it: a wrong header
  // never holds the group for the run.
  if (signals.window) b.window = std::min(*signals.window, web_longest_wait);
  if (signals.remaining && signals.status != 429) {
    b.remaining = *signals.remaining;
    b.heard_at = now;
    b.heard = true;
  }
  const long cost = signals.used ? *signals.used : cost_of(signals.status);
  if (cost > 0) b.spent.emplace_back(now, cost);
  // Spends whose tokens came back after the last heard Remaining are folded into
  // it before they are forgotten, so what came back stays counted.
  while (!b.spent.empty() && b.spent.front().first + std::max(b.window, 1.0) < now) {
    const auto [when, tokens] = b.spent.front();
    if (b.heard && when + b.window > b.heard_at) b.remaining = std::min(b.remaining + tokens, b.limit);
    b.spent.pop_front();
  }
  if (signals.status == 429) {
    const double wait = signals.retry_after ? std::max(*signals.retry_after, 0.0) : rate_limit_default_wait;
    b.held_until = std::max(b.held_until, now + wait);
    // The Retry-After is when the bucket holds enough again: what was heard before
    // no longer tells, and the first answer after it tells anew.
    b.heard = false;
  }
}

double RouteBudgets::held_until(const std::string& group) const {
  std::lock_guard lock(mutex_);
  const auto it = buckets_.find(group);
  return it == buckets_.end() ? 0 : it->second.held_until;
}

std::optional<std::string> RouteBudgets::group_of(const std::string& route) const {
  std::lock_guard lock(mutex_);
  const auto it = groups_.find(route);
  if (it == groups_.end()) return std::nullopt;
  return it->second;
}

void RouteBudgets::reset_for_tests() {
  std::lock_guard lock(mutex_);
  groups_.clear();
  buckets_.clear();
}

RouteBudgets& route_budgets() {
  static RouteBudgets* budgets = new RouteBudgets;  // never destroyed: detached jobs may still use it at exit
  return *budgets;
}

}  // namespace korva
