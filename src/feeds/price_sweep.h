// The price sweep: the lowest sell price of every type in a list, in the market
// region of the chosen hub, one request per type, a few requests out at once
// (price_sweep_workers), reported in batches of up to 25 types. Each type's
// address keeps its last good answer in the pilot store (web_cache.h): a type
// whose answer is still fresh is not asked, one past its Expires is asked with
// If-None-Match, and a 304 keeps the held price (confirmed anew when it came from
// that very answer). A reply that is not a JSON array, and any failed request,
// leaves the type failed; a reply without a numeric price settles the type but
// keeps the price held before (its time says how old it is).
//
// Each batch is stored (prices, their times and the addresses' entries, under one
// lock of the pilot store) before it is sent, and only while the pump still wants
// the sweep. The sweep stops before its next request once the pump has dropped
// its receiving end (hub change, reset), at a failed send, after
// price_failure_run failed requests in a row, or when the error gate shuts; it
// then says so in its last batch, and the types it never asked are in no batch.
//
// How the pump drives it:
//  - Start: make a fresh counter with make_price_progress() and keep it as the
//    gauge's counter, open a channel, keep the receiving end, and call
//    spawn_price_sweep with the type ids, the hub's region id, the sending end and
//    the counter. The counter counts finished requests and types found fresh.
//  - Intake: merge every PriceBatch; the sweep's end is its channel closing.
//  - Hub change: drop the receiving end and replace the gauge's counter with a
//    fresh one, so the old thread can never push the new sweep's gauge.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "feeds/channel.h"
#include "feeds/messages.h"

namespace korva {

inline constexpr std::size_t price_batch_size = 25;
inline constexpr std::size_t price_sweep_workers = 4;
inline constexpr std::size_t price_failure_run = 10;

PriceProgress make_price_progress();

std::string price_address(std::uint64_t region_id, std::uint64_t type_id);

// A reply read as sell orders: whether it is a JSON array at all, and the lowest
// numeric "price" of its orders when one is there and the minimum is finite.
struct SellOrders {
  bool is_array = false;
  std::optional<double> lowest;
};
SellOrders read_sell_orders(std::string_view body);
std::optional<double> lowest_sell_price(std::string_view body);

// The sweep itself, on the calling thread; returns when done or when a send fails.
void run_price_sweep(std::vector<std::uint64_t> type_ids, std::uint64_t region_id, Sender<PriceBatch> tx,
                     PriceProgress progress);

// run_price_sweep on a thread of its own; false when no thread could be started
// (the channel then closes at once).
bool spawn_price_sweep(std::vector<std::uint64_t> type_ids, std::uint64_t region_id, Sender<PriceBatch> tx,
                       PriceProgress progress);

}  // namespace korva
