/*
 * Compares two stores field by field, taking plain values with == and each hash map by looking up
 * its entries in the other, so the order in which a map is visited has no effect.
 */
#include "store/store_record.h"

namespace korva {
namespace {

template <class Map, class Equal>
bool same_entries(const Map& a, const Map& b, Equal equal) {
  // With equal sizes and unique keys, finding each key of `a` in `b` is enough: `b` can have no
  // extra one.
  if (a.size() != b.size()) return false;
  for (const auto& [key, value] : a) {
    const auto it = b.find(key);
    if (it == b.end() || !equal(value, it->second)) return false;
  }
  return true;
}

template <class Map>
bool same_entries(const Map& a, const Map& b) {
  return same_entries(a, b, [](const auto& x, const auto& y) { return x == y; });
}

// The values of `feeds` are maps themselves, so this serves as their `equal`.
bool same_feed(const FeedMap& a, const FeedMap& b) { return same_entries(a, b); }

}  // namespace

bool same_store(const Store& a, const Store& b) {
  return a.character == b.character && a.journal == b.journal && same_entries(a.notes, b.notes) &&
         a.last_mission == b.last_mission && a.location == b.location && same_entries(a.prices, b.prices) &&
         same_entries(a.feeds, b.feeds, same_feed) && same_entries(a.kills_now, b.kills_now) &&
         same_entries(a.kills_prev, b.kills_prev) && same_entries(a.kills_avg, b.kills_avg) &&
         a.market == b.market && a.log_read == b.log_read && a.log_dir == b.log_dir;
}

}  // namespace korva
