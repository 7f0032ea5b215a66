// Any bytes as a reply of the game's web API or its image server: every reader of
// the sweeps and the character import gives a value or an error, never a crash.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "feeds/character_import.h"
#include "feeds/kills_sweep.h"
#include "feeds/map_feeds.h"
#include "feeds/price_sweep.h"
#include "store/feed_tables.h"
#include "web/web_budget.h"
#include "web/web_values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);

  // Any JSON number is a price as the API gives it (negative ones too), but never one
  // that is not finite.
  const korva::OrderPage page = korva::read_order_page(body);
  for (std::size_t i = 0; i < page.lowest.size(); ++i) {
    if (!std::isfinite(page.lowest[i].second)) std::abort();
    if (i > 0 && page.lowest[i - 1].first >= page.lowest[i].first) std::abort();  // one per type, sorted
  }
  if (!page.is_array && !page.lowest.empty()) std::abort();
  (void)korva::page_count(body);
  (void)korva::parse_rate_limit(body);
  const korva::KillsOutcome kills = korva::read_kills_reply(body);
  if (kills.ok == !kills.error.empty()) std::abort();
  for (const auto& feed : korva::feed_table) {
    const korva::FeedOutcome outcome = korva::read_feed_reply(feed, body);
    if (outcome.ok == !outcome.error.empty()) std::abort();
  }

  // The character import's replies: the name lookup, then the character, its
  // corporation history and the corporations, read through the same accessors.
  const korva::NameLookup lookup = korva::read_name_lookup(body, "Ærø 東京");
  if (lookup.ok == !lookup.error.empty()) std::abort();
  const korva::WebJson json = korva::read_web_json(body);
  if (json.ok) {
    for (const char* key : {"name", "birthday", "description", "faction_id", "enlisted_faction_id", "race_id", "corporation_id"}) {
      const nlohmann::json* member = korva::web_member(json.doc, key);
      (void)korva::web_text(member);
      (void)korva::web_u32(member);
      (void)korva::web_u64(member);
      (void)korva::web_id(member);
    }
    if (json.doc.is_array() && !json.doc.empty()) {
      (void)korva::web_id(korva::web_member(json.doc.back(), "corporation_id"));
    }
  }

  // The portrait: only a small file with a readable picture size is ever kept.
  const auto dims = korva::image_dimensions(body);
  if (korva::portrait_acceptable(body)) {
    if (size > korva::portrait_byte_limit || !dims || dims->width == 0 || dims->height == 0) std::abort();
  }
  return 0;
}
