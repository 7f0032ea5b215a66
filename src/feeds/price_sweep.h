// The price sweep: the lowest sell price of every type in a list, in the market
// region of the chosen hub, one request per type, one after the other, sent in
// batches of 25 (the last one smaller). A type whose request fails, whose reply is
// not JSON or not an array, or whose orders hold no numeric price gets no entry.
//
// How the pump drives it:
//  - Start: make a fresh counter with make_price_progress() and keep it as the
//    gauge's counter, open a channel, keep the receiving end, and call
//    spawn_price_sweep with a copy of the type ids, the hub's region id, the
//    sending end and the counter.
//  - Intake: merge every PriceBatch. The sweep's end is its channel closing. The
//    sweep sends nothing at all when it priced nothing, so the pump counts the
//    batches it received from this sweep (from its start to the close) and stamps
//    the sweep as fresh only when that count is not 0; otherwise the stamp stays
//    as it was.
//  - Hub change: drop the receiving end (the old thread stops at its next send) and
//    replace the gauge's counter with a fresh make_price_progress(), so the old
//    thread keeps counting into its own counter and can never push the new sweep's
//    gauge past its end.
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

PriceProgress make_price_progress();

std::string price_address(std::uint64_t region_id, std::uint64_t type_id);

// The lowest numeric "price" of the orders in a reply, when the reply is a JSON
// array holding at least one and the minimum is finite.
std::optional<double> lowest_sell_price(std::string_view body);

// The sweep itself, on the calling thread; returns when done or when a send fails.
void run_price_sweep(std::vector<std::uint64_t> type_ids, std::uint64_t region_id, Sender<PriceBatch> tx,
                     PriceProgress progress);

// run_price_sweep on a thread of its own; false when no thread could be started
// (the channel then closes at once).
bool spawn_price_sweep(std::vector<std::uint64_t> type_ids, std::uint64_t region_id, Sender<PriceBatch> tx,
                       PriceProgress progress);

}  // namespace korva
