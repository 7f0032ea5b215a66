#include "feeds/price_sweep.h"

#include <cmath>
#include <limits>
#include <utility>

#include "feeds/job_thread.h"
#include "feeds/web_client.h"
#include "feeds/web_values.h"

namespace korva {

PriceProgress make_price_progress() { return std::make_shared<std::atomic<std::uint64_t>>(0); }

std::string price_address(std::uint64_t region_id, std::uint64_t type_id) {
  return std::string(web_api_base) + "/markets/" + std::to_string(region_id) +
         "/orders/?order_type=sell&type_id=" + std::to_string(type_id);
}

std::optional<double> lowest_sell_price(std::string_view body) {
  const WebJson reply = read_web_array(body);
  if (!reply.ok) return std::nullopt;
  double lowest = std::numeric_limits<double>::infinity();
  for (const nlohmann::json& order : reply.doc) {
    const nlohmann::json* price = web_member(order, "price");
    if (price && price->is_number()) lowest = std::min(lowest, price->get<double>());
  }
  if (!std::isfinite(lowest)) return std::nullopt;
  return lowest;
}

void run_price_sweep(std::vector<std::uint64_t> type_ids, std::uint64_t region_id, Sender<PriceBatch> tx,
                     PriceProgress progress) {
  PriceBatch batch;
  for (std::uint64_t type_id : type_ids) {
    const WebReply reply = web_get(price_address(region_id, type_id));
    if (progress) progress->fetch_add(1);
    if (reply.ok) {
      if (std::optional<double> price = lowest_sell_price(reply.body)) batch.prices[type_id] = *price;
    }
    if (batch.prices.size() >= price_batch_size) {
      if (!tx.send(std::exchange(batch, PriceBatch{}))) return;
    }
  }
  if (!batch.prices.empty()) tx.send(std::move(batch));
}

bool spawn_price_sweep(std::vector<std::uint64_t> type_ids, std::uint64_t region_id, Sender<PriceBatch> tx,
                       PriceProgress progress) {
  return start_job_thread([type_ids = std::move(type_ids), region_id, tx = std::move(tx),
                           progress = std::move(progress)]() mutable {
    run_price_sweep(std::move(type_ids), region_id, std::move(tx), std::move(progress));
  });
}

}  // namespace korva
