// The price sweep: the lowest sell price of every type in a list, in the market
// region of the chosen hub. It reads the region's sell orders whole, page by page
// (the API's region-wide form of the orders route: a thousand orders a page, the
// number of pages in X-Pages), a few pages out at once (price_sweep_workers), and
// takes each type's lowest price over every page. That costs the market route
// group a few hundred tokens for every type of a region, where asking type by
// type costs two for each type.
//
// Each page is an address with its own answer: its entry (Expires, ETag) goes in
// the pilot store, and what the page held (each type's lowest price on it) is kept
// for the life of the process. A page whose answer is still fresh is not asked,
// one past its Expires is asked with If-None-Match, and a 304 keeps what the page
// held (a 304 to page 1 that names no X-Pages is no count: page 1 is then asked
// again plainly). So a return to a hub whose pages are still fresh asks nothing at all. The
// pages kept are those of the region priced last and of the one before it (a
// quick way back); the others go, from memory and from the pilot file.
//
// The API cuts the book into pages once per snapshot (a Last-Modified shared by
// every page, good until its Expires). A round takes its prices only from pages of
// one snapshot: a page of an older one is asked again (see price_snapshot_passes).
// Snapshots are compared like with like: by the Last-Modified the pages' answers
// name (a 304 that names none keeps the held page's, or takes that of the pages
// whose answers named the same Expires), and by their Expires only when no page of
// the round names a Last-Modified.
//
// Page 1 must say how many pages the book has (X-Pages), unless it holds fewer
// orders than a page does (price_orders_per_page): then the book ends there by its
// own words. A page 1 that says neither fails the round: half a book is never
// priced as a whole one. Nor is a book whose pages name another count than page
// 1's. A page within page 1's count that answers 404, or a later page that holds
// no order (only the last page is ever short), stops the round's paging (no
// further page is asked: a count past the book's end, a proxy's slip, costs a few
// requests, never one for each page it names); page 1 is asked once more when its
// answer's Expires has passed (before, the API would answer it from its cache) and
// the round reads the book by its new count when that no longer holds the missing
// page (the book shrank), or fails (at once while page 1 is fresh). A count too
// small agrees with itself: so when the last page of the count is full, the page
// after it is asked once, and orders there fail the round as a book not read whole
// (a 404 or an empty list confirms the count). A round whose book changed while it
// was read in any other way fails, and the next starts from a fresh page 1. An
// order whose price is not a positive finite number, or whose type id or quantity
// is out of range, is no price: it is skipped and counted.
//
// A book read whole is held against the region's last complete round (the orders
// its book held are stored with its mark, and kept through the failed rounds after
// it; a count no book can hold reads as none): a page 1 with no order (whatever
// count it names: no later page is asked), or a book of under a tenth of that
// round's orders, is one empty or cut answer far more often than an emptied market,
// and the round fails; a first round has nothing to be held against. Where the
// market really shrank, the player may take its smaller book
// (forget_last_complete_count): the next round is then held against nothing. Such a
// round, one that met a missing page, and one that found orders past the count,
// says until when page 1's answer is good (its retry reads the same book before
// that), and the page 1 of no order or few is asked again plainly, so that no 304
// keeps it.
//
// The store also keeps how each region's last round ended (complete or failed,
// and when). After a restart the pages' contents are gone: the hub's region, when
// its last round was complete, its first page is still fresh and the store holds
// its prices, is not asked (those prices stand, and are not confirmed anew; the
// last batch says when their round ended and until when its answer is good); after
// a failed round it is asked again; any other page known only by its entry is
// asked plainly.
//
// The round's outcome, once every page is read and the book is no short one: a
// type with a sell order gets its lowest price (confirmed at the oldest page
// answer it stands on); a type with no sell order in the whole book is settled
// without one, and a price held for it goes (it would show a vanished order as
// current). When a page failed, the pages would not agree on one snapshot and one
// count, or the book was short, every type of the list failed (its lowest order
// may be on that page) and no price changes; the pages read are kept, so a retry
// asks only what failed or changed (so a retry before page 1's Expires does not
// ask page 1). It is reported in
// batches of up to 25 types, each stored (prices and their times, the prices that
// go; under one lock of the pilot store) before it is sent, and only while the
// pump still wants the sweep. The round's end (complete or failed, and, of a round
// that read the whole book, the pages' entries) is stored with its last batch, in
// the same change as its last prices; until then the region's round is marked not
// complete, so a save between two batches never stands for a complete round after
// a restart. The sweep is the one writer of the stored prices: it holds the
// answers they stand on, and stores both, so the file never holds prices without
// them.
//
// The sweep stops before its next request once the pump has dropped its receiving
// end (hub change, reset), at a failed send, when its first page fails, after
// price_failure_run failed pages in a row, or when the error gate or the market
// routes' rate limit holds; it then says so in its last batch (a hold of the client
// as a wait, with its reason, when nothing failed; a refused secure connection by
// its kind), and its types are in no batch.
//
// How the pump drives it:
//  - Start: make a fresh counter with make_price_progress() and keep it as the
//    gauge's counter, open a channel, keep the receiving end, and call
//    spawn_price_sweep with the type ids, the hub's region id, the sending end and
//    the counter. The counter moves with the pages read, in types: after k of n
//    pages it reads k/n of the list, and the whole list at the end.
//  - Intake: merge every PriceBatch into what the views read (never into the store:
//    the sweep stored it); the sweep's end is its channel closing.
//  - Hub change: drop the receiving end and replace the gauge's counter with a
//    fresh one, so the old thread can never push the new sweep's gauge.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "feeds/messages.h"
#include "threads/channel.h"

namespace korva {

inline constexpr std::size_t price_batch_size = 25;
inline constexpr std::size_t price_sweep_workers = 4;
inline constexpr std::size_t price_failure_run = 10;
// Times a round asks again the pages of an older snapshot of the book than the
// others before it gives up.
inline constexpr std::size_t price_snapshot_passes = 3;
inline constexpr std::uint32_t price_page_limit = 5000;  // an X-Pages above this reads as this
// The orders of one page of the book: a page 1 with fewer is the whole book.
inline constexpr std::size_t price_orders_per_page = 1000;
// The API's type ids and quantities are 32-bit signed numbers.
inline constexpr std::uint64_t order_number_limit = 2'147'483'647;

PriceProgress make_price_progress();

// Page `page` (from 1) of the region's sell orders.
std::string price_page_address(std::uint64_t region_id, std::uint32_t page);

// A reply read as a page of sell orders: whether it is a JSON array at all, how
// many elements it has, and the lowest price of each type on it, sorted by type.
// An order counts when its "type_id" is an integer from 1 to order_number_limit,
// its "price" a positive finite number and its "volume_remain", when it has one,
// an integer from 1 to order_number_limit; every other element (buy orders aside,
// should one come) is skipped and counted.
struct OrderPage {
  bool is_array = false;
  std::vector<std::pair<std::uint64_t, double>> lowest;
  std::size_t elements = 0;
  std::size_t skipped = 0;
};
OrderPage read_order_page(std::string_view body);

// The X-Pages text as a page count, at most price_page_limit; none when it is
// missing or not a positive number.
std::optional<std::uint32_t> page_count(std::string_view x_pages);

// The sweep itself, on the calling thread; returns when done or when a send fails.
void run_price_sweep(std::vector<std::uint64_t> type_ids, std::uint64_t region_id, Sender<PriceBatch> tx,
                     PriceProgress progress);

// run_price_sweep on a thread of its own; false when no thread could be started
// (the channel then closes at once).
bool spawn_price_sweep(std::vector<std::uint64_t> type_ids, std::uint64_t region_id, Sender<PriceBatch> tx,
                       PriceProgress progress);

// The player takes the smaller book the market answers for the region: the count of
// its last complete round is forgotten (in the pilot store, so it holds until a
// complete round stores its own), and its next round is held against none, as a
// first round is. A book of no order stays no book. Called while no round of the
// region runs.
void forget_last_complete_count(std::uint64_t region_id);

// What the pages held in memory take: how many, and about how many bytes.
struct HeldPagesSize {
  std::size_t pages = 0;
  std::size_t bytes = 0;
};
HeldPagesSize held_pages_size();

// Forgets every page held in memory (tests only: a restart).
void forget_held_pages_for_tests();

// Tests only: called on the sweep's thread after each batch of a round was stored
// and sent, before the next is stored, with how many were sent so far (a save
// between batches). nullptr: none.
using PriceBatchHook = void (*)(std::size_t batches_sent);
void set_price_batch_hook_for_tests(PriceBatchHook hook);

}  // namespace korva
