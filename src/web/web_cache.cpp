/*
 * Decides whether a held answer can stand, must be confirmed with its tag or has to be fetched
 * anew, and turns an answer's headers into the entry for next time. cached_get asks cache_use
 * first, calls web_get when the entry is not fresh, and builds a new entry from a good reply;
 * storing it is left to the caller. The clock is read again after the request, so a new lifetime
 * counts from the answer's arrival.
 */
#include "web/web_cache.h"

#include <curl/curl.h>

#include <algorithm>

#include "store/pilot_store.h"
#include "web/web_clock.h"

namespace korva {

std::optional<double> read_http_date(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const time_t t = curl_getdate(text.c_str(), nullptr);
  if (t < 0) return std::nullopt;
  return static_cast<double>(t);
}

CacheUse cache_use(const std::optional<WebCacheEntry>& held, double now) {
  if (!held) return CacheUse::Fetch;
  // The slack forgives small clock steps: an entry checked 30 s ahead of now can still be fresh,
  // one 90 s ahead cannot.
  const bool within_life = now < held->checked + cache_longest_life && held->checked <= now + cache_clock_slack;
  if (now < held->expires && within_life) return CacheUse::Fresh;
  return held->etag.empty() ? CacheUse::Fetch : CacheUse::Revalidate;
}

WebCacheEntry cache_entry_from(const WebAnswerHeaders& headers, const std::optional<WebCacheEntry>& held,
                               double now) {
  WebCacheEntry entry;
  entry.checked = now;
  entry.expires = now;
  if (const std::optional<double> expires = read_http_date(headers.expires)) {
    const std::optional<double> date = read_http_date(headers.date);
    // With Date 12:00 and Expires 12:05 the lifetime is 300 s, whatever this machine's clock says.
    const double lifetime = std::min(date ? *expires - *date : *expires - now, cache_longest_life);
    if (lifetime > 0) entry.expires = now + lifetime;
  }
  entry.etag = headers.etag;
  if (entry.etag.empty() && held) entry.etag = held->etag;
  return entry;
}

CachedGet cached_get(const std::string& url, const std::optional<WebCacheEntry>& held) {
  CachedGet out;
  const CacheUse use = cache_use(held, web_now());
  if (use == CacheUse::Fresh) {
    out.kind = CachedGet::Kind::Fresh;
    out.entry = *held;
    return out;
  }
  out.reply = web_get(url, use == CacheUse::Revalidate ? std::string_view(held->etag) : std::string_view());
  if (!out.reply.ok) return out;
  // Only a request that named the held answer can be answered "not modified": a
  // 304 to any other is a failed answer (web_get), never a read of nothing.
  out.kind = out.reply.not_modified ? CachedGet::Kind::Unchanged : CachedGet::Kind::Body;
  out.entry = cache_entry_from(out.reply.headers, held, web_now());
  return out;
}

std::optional<WebCacheEntry> stored_cache_entry(const std::string& url,
                                                const std::function<bool(const Store&)>& holds_value) {
  // The guard is held to the return, so the value check and the look-up see the same store.
  StoreGuard guard = lock_shared_store();
  if (!guard.slot() || !holds_value(*guard.slot())) return std::nullopt;
  const auto it = guard.slot()->web_cache.find(url);
  if (it == guard.slot()->web_cache.end()) return std::nullopt;
  return it->second;
}

}  // namespace korva
