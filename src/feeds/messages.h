// The messages that the web jobs send to the interface thread. Every job ends by
// dropping its sending end, so the receiver sees its channel close after the last
// message. The chat-log follower's message lives with the follower.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "store/store_record.h"

namespace korva {

// Up to 25 lowest sell prices (type id -> finite price) from a running price sweep.
// A sweep sends any number of batches, none when it priced nothing.
struct PriceBatch {
  PriceMap prices;
};

// The one result of a kills sweep: the kills per system, or an error text.
struct KillsOutcome {
  bool ok = false;
  KillCountsMap kills;
  std::string error;
};

// The one result of an hourly map feed: its map, or an error text. A map has
// already been written into the store's `feeds` when it arrives.
struct FeedOutcome {
  bool ok = false;
  FeedMap map;
  std::string error;
};

// The one result of a character import: the profile (already stored and saved when
// it arrives), or an error text meant to be shown as it stands.
struct ImportOutcome {
  bool ok = false;
  CharProfile profile;
  std::string error;
};

// The price sweep's progress: requests finished, successful or not. Each sweep gets
// a counter of its own (see price_sweep.h).
using PriceProgress = std::shared_ptr<std::atomic<std::uint64_t>>;

}  // namespace korva
