// The pilot's record: everything the program keeps about and for the pilot from one
// run to the next, with its companion records and value types.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/hash_map.h"

namespace korva {

// The imported pilot, as the game's web API describes it.
struct CharProfile {
  std::uint64_t id = 0;
  std::string name{};
  std::string birthday{};
  std::uint32_t race_id = 0;
  std::uint32_t bloodline_id = 0;
  std::uint64_t corporation_id = 0;
  std::string corp_name{};
  std::string start_corp{};
  std::string start_corp_desc{};
  std::uint64_t start_corp_faction = 0;
  std::string bio{};                     // in the game's markup
  std::vector<std::uint8_t> portrait{};  // PNG or JPEG bytes as fetched, or empty
  std::string unknown_keys{};            // see Store::unknown_keys

  bool operator==(const CharProfile&) const = default;
};

struct JournalEntry {
  std::string kind;  // "Bio" for the entry made from an imported biography
  std::string title;
  std::string body;
  bool confirmed = false;
  std::string stamp;
  std::string unknown_keys{};  // see Store::unknown_keys

  bool operator==(const JournalEntry&) const = default;
};

// One system's counts from one kills sweep.
struct KillCounts {
  std::uint32_t npc_kills = 0;
  std::uint32_t ship_kills = 0;
  std::uint32_t pod_kills = 0;

  bool operator==(const KillCounts&) const = default;
};

// Running mean of ship plus pod kills over the sweeps that reported a system.
struct KillAverage {
  double mean = 0.0;
  std::uint32_t samples = 0;

  bool operator==(const KillAverage&) const = default;
};

// One hourly map feed: id -> value.
using FeedMap = HashMap<std::uint64_t, std::uint64_t>;
using NoteMap = HashMap<std::string, std::string>;
using PriceMap = HashMap<std::uint64_t, double>;
using FeedMaps = HashMap<std::string, FeedMap>;
using KillCountsMap = HashMap<std::uint64_t, KillCounts>;
using KillAverageMap = HashMap<std::uint64_t, KillAverage>;

// What the last good answer from one web address said about itself: until when it
// may be used without asking again, its entity tag for a conditional request, and
// when it came. Times are whole or fractional seconds since 1970 (UTC) on this
// machine's clock.
struct WebCacheEntry {
  double expires = 0;  // no request for the address before this
  std::string etag{};  // empty: the answer had none
  double checked = 0;  // the last good answer (a body or "not modified")

  bool operator==(const WebCacheEntry&) const = default;
};
using WebCacheMap = HashMap<std::string, WebCacheEntry>;  // full request address -> its last good answer
using PriceTimeMap = HashMap<std::uint64_t, double>;     // type id -> when its price was last confirmed

// How the last price round of a region ended: whether it read the region's whole
// book (and so stored its prices) or failed, and when (seconds since 1970, UTC);
// and how many orders the book of the region's last complete round held (kept
// through the failed rounds after it; 0: no complete round known, in files written
// before the count too), which the next round's book is held against.
struct PriceRoundMark {
  bool complete = false;
  double at = 0;
  std::uint64_t orders = 0;

  bool operator==(const PriceRoundMark&) const = default;
};
using PriceRoundMap = HashMap<std::uint64_t, PriceRoundMark>;  // region id -> its last round

struct Store {
  std::optional<CharProfile> character;
  std::vector<JournalEntry> journal;
  NoteMap notes;             // mission id, or mission id + "#" + pocket position
  std::string last_mission;  // id of the mission last selected
  std::string location;      // system name last announced in Local
  // type id -> lowest sell price at the chosen hub. Written by the price sweep alone
  // (with their times and the pages' answers, under one lock, so what is stored
  // always stands on the answers stored) and cleared on a hub change; the
  // interface's copy is read from the sweep's batches and never written back.
  PriceMap prices;
  FeedMaps feeds;            // feed name -> the feed's last result
  KillCountsMap kills_now;
  KillCountsMap kills_prev;
  KillAverageMap kills_avg;
  std::uint64_t market = 0;  // row of trade_hub_table; readers take > 4 as 4
  bool log_read = false;
  std::string log_dir;
  // Optional parts added later; files written before them read them as empty.
  WebCacheMap web_cache;     // the web answers the held feeds and prices came from
  PriceTimeMap price_times;  // when each held price was last confirmed by the web API
  PriceRoundMap price_rounds;  // the last price round of each region whose pages are kept
  // Made once, by the first save of the record, and kept from then on: a file that
  // holds another identity holds another record. Empty until then.
  std::string record_id{};
  // The keys of the file's object that this version does not know (a newer version
  // wrote them), as they were read: `"key":value` members joined by commas, written
  // back unchanged after the known keys.
  std::string unknown_keys{};

  // Maps compare by content (see hash_map.h), whatever their visiting order.
  bool operator==(const Store&) const = default;
};

}  // namespace korva
