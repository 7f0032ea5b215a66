// The messages that the web jobs send to the interface thread. Every job ends by
// dropping its sending end, so the receiver sees its channel close after the last
// message. The chat-log follower's message lives with the follower.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/store_record.h"
#include "web/web_client.h"

namespace korva {

// How the market's book changed while a round read it (and no price of it stands).
enum class BookChange : std::uint8_t {
  None,
  Count,     // its pages named other counts than page 1's
  Missing,   // a page within page 1's count was not there, also after page 1 was asked again
  Snapshot,  // its pages kept coming from different snapshots of it
};

// A book read whole that cannot stand for the market's: it held no order, or under
// a tenth of the orders of the region's last complete round (one empty or cut answer
// of the API, not a market that emptied). No price of it stands.
struct ShortBook {
  std::uint64_t orders = 0;  // the orders it held
  std::uint64_t before = 0;  // ... and those of the region's last complete round (0: none known)

  bool operator==(const ShortBook&) const = default;
};

// How a sweep ended, in its last message.
struct SweepEnd {
  bool cut_short = false;  // it stopped before its last type (failures in a row, or the error gate)
  double held_until = 0;   // web clock seconds: the error gate stays shut until then (0: it is open)
  // It stopped only because the client waits (until held_until), for this reason:
  // nothing failed.
  WebWait wait = WebWait::None;
  WebTls tls = WebTls::None;       // a page failed on the secure connection, for this reason
  // Page 1 did not say how many pages the book has or, with named_too_few, the page
  // after the count it named held orders (the count was too small): no price stands.
  bool book_not_whole = false;
  std::uint32_t named_too_few = 0;  // ... that count (0: page 1 named none)
  // The pages read did not agree on one book (on how many pages it has, or on one
  // snapshot): it changed while it was read, and no price stands.
  BookChange book_changed = BookChange::None;
  std::uint32_t named_pages = 0;   // Missing: the count page 1 named
  std::uint32_t missing_page = 0;  // ... and the first page of it that was not there
  std::optional<ShortBook> short_book{};  // the book held no order, or far fewer than before: no price stands
  // A round that failed on its book (short, a page of its count not there, orders past it) while
  // page 1's answer was still good: until then (web clock seconds) a retry would read
  // that answer again and ask nothing (0: no such wait).
  double page_one_good_until = 0;
  std::size_t skipped_orders = 0;  // orders that are no price (not positive, or an impossible type or quantity)
  // A restart stood on the stored prices without asking: when the round that gave
  // them ended, and until when its first page's answer is good (web clock seconds).
  double stood_on = 0;
  double stands_until = 0;
};

// What a running price sweep learnt about up to 25 types. Every price is finite
// and was confirmed at the time in `confirmed`; `settled` are the types answered
// (priced, without sell orders, unchanged or still fresh), `failed` those whose
// request failed; `unpriced` (settled too) those that a complete round found no
// sell order for in the whole book: a price held for them goes. A sweep ends with a
// batch holding `end`; the types it never asked are in no batch.
struct PriceBatch {
  PriceMap prices;
  PriceTimeMap confirmed;
  std::vector<std::uint64_t> settled;
  std::vector<std::uint64_t> failed;
  std::optional<SweepEnd> end;
  std::vector<std::uint64_t> unpriced{};
};

// The one result of a kills sweep: the kills per system, "unchanged" (the held
// kills still stand: nothing new to fold into the means), or an error text.
struct KillsOutcome {
  bool ok = false;
  KillCountsMap kills{};
  std::string error{};
  bool unchanged = false;
  std::string url{};                     // the address the answer came from
  std::optional<WebCacheEntry> cache{};  // to store with the kills (or alone when unchanged)
  double held_until = 0;                 // a failure while the error gate is shut: until then
  WebWait wait = WebWait::None;          // nothing failed: the client waits until held_until, for this
  WebTls tls = WebTls::None;             // the secure connection could not be made, for this
};

// The one result of an hourly map feed: its map, "unchanged" (the held map still
// stands), or an error text. A new map and its cache entry, or the entry of an
// unchanged map, are already in the pilot store when it arrives.
struct FeedOutcome {
  bool ok = false;
  FeedMap map{};
  std::string error{};
  bool unchanged = false;
  double fresh_at = 0;    // web clock seconds of the answer the map stands on
  double expires = 0;     // web clock seconds: that answer stays good until then
  double held_until = 0;  // a failure while the error gate is shut: until then
  WebWait wait = WebWait::None;  // nothing failed: the client waits until held_until, for this
  WebTls tls = WebTls::None;     // the secure connection could not be made, for this
};

// The one result of a character import: the profile (already stored and saved when
// it arrives), or what went wrong: in plain words for the JOURNAL (`message`), and
// the request's own detail (address, status, the web library's words) for standard
// error (`error`).
struct ImportOutcome {
  bool ok = false;
  CharProfile profile{};
  std::string error{};
  std::string message{};
};

// Raised to cancel a running import (see character_import.h).
using ImportCancel = std::shared_ptr<std::atomic<bool>>;

// The account of the last finished price round, for the header's card.
enum class PriceRoundState : std::uint8_t {
  None,       // no round has ended yet
  AllPriced,  // every type has a price from this round's answers
  Partial,    // `priced` of `total` have one, the rest have no sell order in the region (`failed` is 0)
  Failed,     // a page or a type failed (the round was cut short, or its book could not be read whole, changed while read or held too few orders); tried again at `retry_at`
  Waiting,    // the round stopped because the client waits (`wait`); it asks again at `retry_at`
  Standing,   // a restart stands on the stored prices of `stood_on`; not asked again until `retry_at`
};
struct PriceRoundReport {
  PriceRoundState state = PriceRoundState::None;
  std::size_t priced = 0;
  std::size_t failed = 0;
  std::size_t total = 0;
  double failed_at = 0;  // web clock seconds
  double retry_at = 0;   // web clock seconds; 0 when no retry is planned
  WebWait wait = WebWait::None;    // Waiting: why
  WebTls tls = WebTls::None;       // a failure of the secure connection: why
  // Failed because the book's first page did not say how many pages it has or, with
  // named_too_few, named that many while the page after them held orders.
  bool book_not_whole = false;
  std::uint32_t named_too_few = 0;
  BookChange book_changed = BookChange::None;  // Failed because the book changed while it was read: how
  std::uint32_t named_pages = 0;               // ... Missing: the count page 1 named
  std::uint32_t missing_page = 0;              // ... and the first page of it that was not there
  std::optional<ShortBook> short_book{};       // Failed because the book held no order, or far fewer than before
  // Failed on a short book: the soonest the round may be asked again (web clock:
  // page 1's answer may have changed, the error gate is open).
  double soonest_retry = 0;
  // The player took the smaller book (a short book with orders): the next round is
  // held against no earlier count, and asked at `retry_at`.
  bool book_taken = false;
  std::size_t skipped_orders = 0;  // orders that were no price
  double stood_on = 0;             // Standing: when the round of the stored prices ended (web clock)
};

// The price sweep's progress: requests finished, successful or not. Each sweep gets
// a counter of its own (see price_sweep.h).
using PriceProgress = std::shared_ptr<std::atomic<std::uint64_t>>;

}  // namespace korva
