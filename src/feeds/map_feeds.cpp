#include "feeds/map_feeds.h"

#include <cstdio>
#include <utility>

#include "store/store_operations.h"
#include "threads/job_thread.h"
#include "web/web_cache.h"
#include "web/web_client.h"
#include "web/web_values.h"

namespace korva {

HashMap<std::string, double> initial_feed_due() {
  HashMap<std::string, double> due;
  for (const FeedSpec& feed : feed_table) due[std::string(feed.feed_name)] = 0.0;
  return due;
}

std::string feed_address(const FeedSpec& feed) { return std::string(web_api_base) + std::string(feed.api_path); }

FeedOutcome read_feed_reply(const FeedSpec& feed, std::string_view body) {
  FeedOutcome out;
  WebJson reply = read_web_array(body);
  if (!reply.ok) {
    out.error = std::move(reply.error);
    return out;
  }
  for (const nlohmann::json& element : reply.doc) {
    const std::optional<std::uint64_t> id = web_id(web_member(element, feed.id_key));
    if (!id) continue;
    std::optional<std::uint64_t> value = web_id(web_member(element, feed.value_key));
    if (!value) value = web_id(web_member(element, feed.fallback_key));
    if (!value) continue;
    out.map[*id] = *value;
  }
  if (reply.doc.empty()) {
    out.error = empty_reply_error;
    return out;
  }
  out.ok = true;
  return out;
}

void run_feed_sweep(FeedSpec feed, Sender<FeedOutcome> tx) {
  const std::string url = feed_address(feed);
  // The held map is the pilot store's: an entry without it vouches for nothing.
  CachedGet got = cached_get(url, stored_cache_entry(url, [&](const Store& store) {
                               const auto held = store.feeds.find(feed.feed_name);
                               return held != store.feeds.end() && !held->second.empty();
                             }));
  FeedOutcome out;
  switch (got.kind) {
    case CachedGet::Kind::Fresh:
      out.ok = true;
      out.unchanged = true;
      break;
    case CachedGet::Kind::Unchanged:
      out.ok = true;
      out.unchanged = true;
      update_shared_store([&](Store& store) { store.web_cache[url] = got.entry; });
      break;
    case CachedGet::Kind::Body:
      out = read_feed_reply(feed, got.reply.body);
      if (out.ok) {
        update_shared_store([&](Store& store) {
          store.feeds[std::string(feed.feed_name)] = out.map;
          store.web_cache[url] = got.entry;
        });
      }
      break;
    case CachedGet::Kind::Failed:
      out.error = std::move(got.reply.error);
      out.held_until = got.reply.held_until;
      out.wait = got.reply.wait;
      out.tls = got.reply.tls;
      // The card says it in plain words; the detail is for whoever reads the log.
      if (out.tls != WebTls::None) std::fprintf(stderr, "Map feed failed: %s\n", out.error.c_str());
      break;
  }
  if (out.ok) {
    out.fresh_at = got.entry.checked;
    out.expires = got.entry.expires;
  }
  tx.send(std::move(out));
}

bool spawn_feed_sweep(FeedSpec feed, Sender<FeedOutcome> tx) {
  return start_job_thread([feed, tx = std::move(tx)]() mutable { run_feed_sweep(feed, std::move(tx)); });
}

}  // namespace korva
