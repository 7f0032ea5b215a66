#include "feeds/kills_sweep.h"

#include <algorithm>
#include <limits>
#include <cstdio>
#include <utility>

#include "threads/job_thread.h"
#include "web/web_cache.h"
#include "web/web_client.h"
#include "web/web_values.h"

namespace korva {

std::string kills_address() { return std::string(web_api_base) + "/universe/system_kills/"; }

KillsOutcome read_kills_reply(std::string_view body) {
  KillsOutcome out;
  WebJson reply = read_web_array(body);
  if (!reply.ok) {
    out.error = std::move(reply.error);
    return out;
  }
  for (const nlohmann::json& element : reply.doc) {
    const std::optional<std::uint64_t> system = web_id(web_member(element, "system_id"));
    if (!system) continue;
    out.kills[*system] = KillCounts{web_u32(web_member(element, "npc_kills")),
                                    web_u32(web_member(element, "ship_kills")),
                                    web_u32(web_member(element, "pod_kills"))};
  }
  if (reply.doc.empty()) {
    out.error = empty_reply_error;
    return out;
  }
  out.ok = true;
  return out;
}

void fold_kills_hour(KillAverageMap& means, const KillCountsMap& hour) {
  // The hours folded so far: the entry that has seen the most of them has seen all.
  std::uint64_t hours = 0;
  for (const auto& [system_id, avg] : means) hours = std::max<std::uint64_t>(hours, avg.samples);
  constexpr std::uint64_t most = std::numeric_limits<std::uint32_t>::max();
  const std::uint64_t after = std::min(hours + 1, most);
  auto fold = [&](KillAverage& avg, std::uint32_t kills) {
    const double sum = static_cast<double>(avg.samples) * avg.mean + static_cast<double>(kills);
    avg.mean = sum / static_cast<double>(after);
    avg.samples = static_cast<std::uint32_t>(after);
  };
  for (auto& [system_id, avg] : means) {
    if (!hour.count(system_id)) fold(avg, 0);
  }
  for (const auto& [system_id, kills] : hour) fold(means[system_id], kills.ship_kills + kills.pod_kills);
}

void run_kills_sweep(Sender<KillsOutcome> tx) {
  const std::string url = kills_address();
  // The held kills are the pilot store's: an entry without them vouches for nothing.
  CachedGet got = cached_get(url, stored_cache_entry(url, [](const Store& store) { return !store.kills_now.empty(); }));
  KillsOutcome out;
  switch (got.kind) {
    case CachedGet::Kind::Fresh:
    case CachedGet::Kind::Unchanged:
      out.ok = true;
      out.unchanged = true;
      break;
    case CachedGet::Kind::Body: out = read_kills_reply(got.reply.body); break;
    case CachedGet::Kind::Failed:
      out.error = std::move(got.reply.error);
      out.held_until = got.reply.held_until;
      out.wait = got.reply.wait;
      out.tls = got.reply.tls;
      // The card says it in plain words; the detail is for whoever reads the log.
      if (out.tls != WebTls::None) std::fprintf(stderr, "Kills sweep failed: %s\n", out.error.c_str());
      break;
  }
  out.url = url;
  if (out.ok) out.cache = got.entry;
  tx.send(std::move(out));
}

bool spawn_kills_sweep(Sender<KillsOutcome> tx) {
  return start_job_thread([tx = std::move(tx)]() mutable { run_kills_sweep(std::move(tx)); });
}

}  // namespace korva
