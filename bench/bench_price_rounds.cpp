// Price rounds against the API stand-in (the local HTTPS server): the bytes one
// round of a region moves (as sent, and as they would be uncompressed), and, after
// a round at each of the five hubs in turn, what the pages held in memory take and
// how large the pilot file is. Pages default to 300 a region, the size of the
// biggest hub's; KORVA_BENCH_PAGES sets another number.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "api_stand_in.h"
#include "feeds/price_sweep.h"
#include "store/feed_tables.h"
#include "store/pilot_store.h"
#include "store/store_json.h"
#include "support/paths.h"
#include "threads/channel.h"

using namespace korva;

namespace {

void round_at(const std::vector<std::uint64_t>& types, std::uint64_t region) {
  auto [tx, rx] = make_channel<PriceBatch>();
  run_price_sweep(types, region, std::move(tx), make_price_progress());
  PriceBatch batch;
  while (rx.try_recv(batch) == PollState::Message) {
  }
}

}  // namespace

int main() {
  const long pages = std::getenv("KORVA_BENCH_PAGES") ? std::atol(std::getenv("KORVA_BENCH_PAGES")) : 300;
  test::TempDir home;
  setenv("XDG_DATA_HOME", home.path().c_str(), 1);
  reset_shared_store_for_tests();

  // 1,000 orders a page, 50 a type.
  std::vector<std::uint64_t> types;
  for (long t = 0; t < pages * 20; ++t) types.push_back(1000 + static_cast<std::uint64_t>(t));
  test::ApiStandIn api;
  api.set_market(types, 50);
  api.serve();

  for (std::size_t hub = 0; hub < trade_hub_table.size(); ++hub) {
    const test::ApiStandIn::Counts before = api.counts();
    round_at(types, trade_hub(hub).region_id);
    const test::ApiStandIn::Counts after = api.counts();
    if (hub == 0) {
      std::printf("one round of %ld pages: %zu requests, %.2f MB sent (%zu of them compressed), %.2f MB "
                  "uncompressed; %.1f KB a page sent\n",
                  pages, after.requests - before.requests, static_cast<double>(after.bytes - before.bytes) / 1e6,
                  after.compressed - before.compressed,
                  static_cast<double>(after.raw_bytes - before.raw_bytes) / 1e6,
                  static_cast<double>(after.bytes - before.bytes) / 1e3 / static_cast<double>(pages));
    }
  }

  const HeldPagesSize held = held_pages_size();
  const Store record = lock_shared_store().record();
  const std::filesystem::path file = home.path() / "bench.korva";
  const SaveFault fault = write_pilot_file(record, file);
  const auto file_size = fault == SaveFault::None ? std::filesystem::file_size(file) : 0;
  std::printf("after a round at each of the five hubs: %zu pages held in memory, %.3f MB\n", held.pages,
              static_cast<double>(held.bytes) / 1e6);
  std::printf("pilot file: %zu web answers, %zu prices, %.3f MB of JSON, %.3f MB on disk%s\n", record.web_cache.size(),
              record.prices.size(), static_cast<double>(write_store_json(record).size()) / 1e6,
              static_cast<double>(file_size) / 1e6, fault == SaveFault::None ? "" : " (the save failed)");
  return 0;
}
