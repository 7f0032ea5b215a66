#include "feeds/price_sweep.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "feeds/job_thread.h"
#include "feeds/web_cache.h"
#include "feeds/web_client.h"
#include "feeds/web_values.h"
#include "store/pilot_store.h"

namespace korva {
namespace {

// What the store held for one type when the sweep started.
struct HeldType {
  std::optional<WebCacheEntry> entry;
  std::optional<double> price_time;
};

class Sweep {
 public:
  Sweep(const std::vector<std::uint64_t>& ids, std::uint64_t region, Sender<PriceBatch>& tx, PriceProgress progress)
      : ids_(ids), region_(region), tx_(tx), progress_(std::move(progress)), held_(ids.size()) {
    StoreGuard guard = lock_shared_store();
    if (!guard.slot()) return;
    const Store& store = *guard.slot();
    for (std::size_t i = 0; i < ids_.size(); ++i) {
      if (const auto e = store.web_cache.find(price_address(region_, ids_[i])); e != store.web_cache.end())
        held_[i].entry = e->second;
      if (const auto t = store.price_times.find(ids_[i]); t != store.price_times.end()) held_[i].price_time = t->second;
    }
  }

  void work() {
    while (!stop_.load()) {
      if (!tx_.open()) return stop();
      const std::size_t i = next_.fetch_add(1);
      if (i >= ids_.size()) return;
      ask(i);
    }
  }

  // The last batch, with how the sweep ended.
  void finish() {
    std::lock_guard lock(mutex_);
    flush(true);
  }

 private:
  void stop() { stop_.store(true); }
  void count() {
    if (progress_) progress_->fetch_add(1);
  }

  void ask(std::size_t i) {
    const std::uint64_t type_id = ids_[i];
    const std::string url = price_address(region_, type_id);
    CachedGet got = cached_get(url, held_[i].entry);
    if (got.kind == CachedGet::Kind::Failed && got.reply.held_back) {
      // Never sent: the type stays unasked, and so do all the others left.
      std::lock_guard lock(mutex_);
      end_.cut_short = true;
      end_.held_until = std::max(end_.held_until, got.reply.held_until);
      return stop();
    }
    count();
    std::optional<double> price;
    bool answered = got.kind != CachedGet::Kind::Failed;
    if (got.kind == CachedGet::Kind::Body) {
      const SellOrders orders = read_sell_orders(got.reply.body);
      answered = orders.is_array;
      price = orders.lowest;
    }
    std::lock_guard lock(mutex_);
    if (!answered) {
      batch_.failed.push_back(type_id);
      end_.held_until = std::max(end_.held_until, got.reply.held_until);
      if (++failures_in_row_ >= price_failure_run || got.reply.held_until > 0) {
        end_.cut_short = true;
        stop();
      }
    } else {
      failures_in_row_ = 0;
      batch_.settled.push_back(type_id);
      if (got.kind != CachedGet::Kind::Fresh) entries_.emplace_back(url, got.entry);
      if (price) {
        batch_.prices[type_id] = *price;
        batch_.confirmed[type_id] = got.entry.checked;
      } else if (got.kind == CachedGet::Kind::Unchanged && held_[i].entry && held_[i].price_time &&
                 *held_[i].price_time == held_[i].entry->checked) {
        // The held price came from the answer that still stands.
        batch_.confirmed[type_id] = got.entry.checked;
      }
    }
    flush(false);
  }

  // Stores and sends the batch once it covers price_batch_size types (or as the
  // last one); mutex_ held.
  void flush(bool last) {
    const std::size_t covered = batch_.settled.size() + batch_.failed.size();
    if (!last && covered < price_batch_size) return;
    if (!batch_.confirmed.empty() || !entries_.empty()) {
      StoreGuard guard = lock_shared_store();
      // Checked under the store lock: a hub change drops the receiving end before
      // it clears the store, so nothing of the old hub is stored after that.
      if (!tx_.open()) return stop();
      Store& store = guard.record();
      for (const auto& [type_id, p] : batch_.prices) store.prices[type_id] = p;
      for (const auto& [type_id, time] : batch_.confirmed) store.price_times[type_id] = time;
      for (auto& [url, entry] : entries_) store.web_cache[url] = std::move(entry);
      store_dirty.store(true, std::memory_order_release);
    }
    entries_.clear();
    if (last) batch_.end = end_;
    if (!tx_.send(std::exchange(batch_, PriceBatch{}))) stop();
  }

  const std::vector<std::uint64_t>& ids_;
  const std::uint64_t region_;
  Sender<PriceBatch>& tx_;
  const PriceProgress progress_;
  std::vector<HeldType> held_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};

  std::mutex mutex_;  // the batch, its entries, the end and the run of failures
  PriceBatch batch_;
  std::vector<std::pair<std::string, WebCacheEntry>> entries_;
  SweepEnd end_;
  std::size_t failures_in_row_ = 0;
};

}  // namespace

PriceProgress make_price_progress() { return std::make_shared<std::atomic<std::uint64_t>>(0); }

std::string price_address(std::uint64_t region_id, std::uint64_t type_id) {
  return std::string(web_api_base) + "/markets/" + std::to_string(region_id) +
         "/orders/?order_type=sell&type_id=" + std::to_string(type_id);
}

SellOrders read_sell_orders(std::string_view body) {
  SellOrders out;
  const WebJson reply = read_web_array(body);
  if (!reply.ok) return out;
  out.is_array = true;
  double lowest = std::numeric_limits<double>::infinity();
  for (const nlohmann::json& order : reply.doc) {
    const nlohmann::json* price = web_member(order, "price");
    if (price && price->is_number()) lowest = std::min(lowest, price->get<double>());
  }
  if (std::isfinite(lowest)) out.lowest = lowest;
  return out;
}

std::optional<double> lowest_sell_price(std::string_view body) { return read_sell_orders(body).lowest; }

void run_price_sweep(std::vector<std::uint64_t> type_ids, std::uint64_t region_id, Sender<PriceBatch> tx,
                     PriceProgress progress) {
  Sweep sweep(type_ids, region_id, tx, std::move(progress));
  std::vector<std::thread> helpers;
  const std::size_t workers = std::min(price_sweep_workers, std::max<std::size_t>(type_ids.size(), 1));
  for (std::size_t w = 1; w < workers; ++w) {
    try {
      helpers.emplace_back([&sweep] {
        try {
          sweep.work();
        } catch (...) {
          // This helper just stops; the others go on.
        }
      });
    } catch (...) {
      break;  // fewer helpers: the sweep just takes longer
    }
  }
  sweep.work();
  for (std::thread& helper : helpers) helper.join();
  sweep.finish();
}

bool spawn_price_sweep(std::vector<std::uint64_t> type_ids, std::uint64_t region_id, Sender<PriceBatch> tx,
                       PriceProgress progress) {
  return start_job_thread([type_ids = std::move(type_ids), region_id, tx = std::move(tx),
                           progress = std::move(progress)]() mutable {
    run_price_sweep(std::move(type_ids), region_id, std::move(tx), std::move(progress));
  });
}

}  // namespace korva
