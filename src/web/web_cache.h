// Honouring the web API's cache headers. Every answer names how long it stays
// good (Expires) and an entity tag (ETag). Asking for an address again before its
// Expires only gets the same answer and counts, for the API's operators, as going
// around their cache. So each address's last good answer is remembered (in the
// pilot store, with the value it gave, so a restart honours it too): before its
// Expires nothing is asked; after it the request carries If-None-Match, and a 304
// "not modified" means the held value stands, fresh until the new Expires.
//
// Whoever stores a value also stores its entry, in the same change of the pilot
// store, so an entry is never kept without the value it vouches for; and whoever
// asks passes an entry only while it holds that value (a 304 must have something
// to keep).
//
// An answer's life is bounded: whatever its Expires says (a proxy or a wrong clock
// can say the year 2100), it is fresh for at most cache_longest_life after it was
// checked, and an entry checked later than now by this machine's clock (the clock
// was set back) is not fresh at all.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "store/store_record.h"
#include "web/web_client.h"

namespace korva {

inline constexpr double cache_longest_life = 86400.0;  // a day
inline constexpr double cache_clock_slack = 60.0;       // an entry this far "ahead" of the clock still counts

enum class CacheUse {
  Fresh,       // the held answer is still good: no request
  Revalidate,  // ask with If-None-Match
  Fetch,       // nothing held: a plain request
};
CacheUse cache_use(const std::optional<WebCacheEntry>& held, double now);

// An HTTP date text as web clock seconds; none when it is not one.
std::optional<double> read_http_date(const std::string& text);

// The entry a good answer makes at `now`. Its Expires is taken relative to its
// Date when it has one, so a wrong clock on this machine does not shorten or
// stretch it, and at most cache_longest_life; no Expires (or one not in the future)
// leaves it stale at once. A "not modified" answer without a tag keeps the held tag.
WebCacheEntry cache_entry_from(const WebAnswerHeaders& headers, const std::optional<WebCacheEntry>& held,
                               double now);

// A GET that honours the held entry.
struct CachedGet {
  enum class Kind {
    Fresh,      // nothing asked: the held value stands
    Body,       // a new body: its entry goes with the value read from it
    Unchanged,  // 304 to a request that named the held answer: the held value stands, with `entry`
    Failed,     // `reply` says why (held back by the error gate, a 304 that had nothing to keep, or any failure)
  };
  Kind kind = Kind::Failed;
  WebReply reply;
  WebCacheEntry entry;
};
CachedGet cached_get(const std::string& url, const std::optional<WebCacheEntry>& held);

// The pilot store's entry for an address, while the store holds the value it vouches
// for (`holds_value`). An empty slot (nothing loaded: only tests run jobs that way)
// holds none.
std::optional<WebCacheEntry> stored_cache_entry(const std::string& url,
                                                const std::function<bool(const Store&)>& holds_value);

}  // namespace korva
