// The hourly map feeds: one generic job per row of feed_table. It fetches the
// feed, reads the id and value of every element, writes the map into the pilot
// store's `feeds` under the feed's name together with the answer's cache entry (no
// save: the autosave writes it) and then sends it. While the held answer is fresh
// nothing is asked; after its Expires the request is conditional, and a 304 keeps
// the held map. A failure, or an empty list (the API always lists systems), sends
// its error text and leaves the store alone.
#pragma once
#include <string>
#include <string_view>

#include "feeds/messages.h"
#include "json/hash_map.h"
#include "store/feed_tables.h"
#include "threads/channel.h"

namespace korva {

// Every feed name of feed_table due at 0, so each feed starts at the first tick.
HashMap<std::string, double> initial_feed_due();

std::string feed_address(const FeedSpec& feed);

// The reply read by the feed's keys: elements without a usable id, or without a
// usable value under `value_key` or else `fallback_key`, are skipped; a reply that
// is not an array, or an empty one, is an error.
FeedOutcome read_feed_reply(const FeedSpec& feed, std::string_view body);

void run_feed_sweep(FeedSpec feed, Sender<FeedOutcome> tx);
bool spawn_feed_sweep(FeedSpec feed, Sender<FeedOutcome> tx);

}  // namespace korva
