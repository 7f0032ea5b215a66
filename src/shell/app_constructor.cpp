#include "shell/app_constructor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "data_pack/data_pack.h"
#include "feeds/map_feeds.h"
#include "json/unicode_text.h"
#include "json/utf8.h"
#include "map_data/fw_owners.h"
#include "shell/pilot_file_state.h"
#include "shell/pump.h"
#include "shell/tab_dispatcher.h"
#include "store/feed_tables.h"
#include "store/pilot_store.h"
#include "store/store_location.h"

namespace korva {
namespace {

// A note's default is the note the database ships, kept before the pilot's own note is
// laid over it; a default the document gives of its own is replaced (the document ships
// each tip as the note itself).
void overlay_notes(std::vector<Mission>& missions, const NoteMap& notes) {
  for (Mission& mission : missions) {
    mission.notes_default = mission.notes;
    if (const auto it = notes.find(std::string_view(mission.id)); it != notes.end()) mission.notes = it->second;
    for (std::size_t p = 0; p < mission.pockets.size(); ++p) {
      Pocket& pocket = mission.pockets[p];
      pocket.notes_default = pocket.notes;
      const std::string key = mission.id + "#" + std::to_string(p);
      if (const auto it = notes.find(std::string_view(key)); it != notes.end()) pocket.notes = it->second;
    }
  }
}

std::string mission_label(const Mission& mission) {
  if (mission.chain.total_parts && *mission.chain.total_parts >= 2) {
    return mission.name + " (" + std::to_string(mission.part) + " of " + std::to_string(*mission.chain.total_parts) +
           ")";
  }
  return mission.name;
}

std::vector<std::size_t> mission_picker_order(const std::vector<Mission>& missions,
                                              const std::vector<std::string>& labels) {
  std::vector<std::size_t> order(missions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // std::string compares byte-wise as unsigned bytes, a prefix first.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (labels[a] != labels[b]) return labels[a] < labels[b];
    return missions[a].enemy_faction < missions[b].enemy_faction;
  });
  return order;
}

void build_ore_groups(App& app) {
  const auto& families = app.mining.families;
  for (std::size_t f = 0; f < families.size(); ++f) {
    const OreFamily& family = families[f];
    const bool red = family.border && *family.border == "red";
    if (family.kind == "ore" && !red) app.asteroid_families.push_back({f, std::nullopt});
    if (family.kind == "moon") app.moon_families.push_back({f, std::nullopt});
    if (family.kind == "special" || red) app.classified_families.push_back({f, std::nullopt});
    if (family.kind == "ice") {
      for (std::size_t g = 0; g < family.grades.size(); ++g)
        if (family.grades[g]) app.ice_grades.push_back({f, g});
    }
  }
  std::stable_sort(app.ice_grades.begin(), app.ice_grades.end(), [&](const OreTileRef& a, const OreTileRef& b) {
    return families[a.family].grades[*a.grade]->name < families[b.family].grades[*b.grade]->name;
  });
}

std::optional<std::size_t> select_start_mission(const std::vector<Mission>& missions, std::string_view stored) {
  const std::string_view wanted = trim(stored);
  if (!wanted.empty()) {
    for (std::size_t i = 0; i < missions.size(); ++i)
      if (missions[i].id == wanted) return i;
  }
  constexpr std::string_view angel = "Angel Extravaganza";
  for (std::size_t i = 0; i < missions.size(); ++i)
    if (missions[i].level == 4 && missions[i].name == angel && missions[i].part == 1) return i;
  for (std::size_t i = 0; i < missions.size(); ++i)
    if (missions[i].level == 4 && missions[i].name.compare(0, angel.size(), angel) == 0) return i;
  return std::nullopt;
}

std::vector<std::uint64_t> build_price_type_ids(const MiningDb& mining, const PiDb& pi, const IndustryDb& industry) {
  std::vector<std::uint64_t> first;
  for (const OreFamily& family : mining.families)
    for (const auto& grade : family.grades)
      if (grade && grade->type_id != 0) first.push_back(grade->type_id);
  for (const auto& [type_id, commodity] : pi.commodities)
    if (type_id != 0) first.push_back(type_id);
  std::sort(first.begin(), first.end());
  first.erase(std::unique(first.begin(), first.end()), first.end());

  HashMap<std::uint64_t, std::uint32_t> uses;
  for (const IndustryItem& item : industry.items) {
    ++uses[item.product_id];
    for (const Material& material : item.materials) ++uses[material.type_id];
  }
  std::vector<std::pair<std::uint64_t, std::uint32_t>> second;
  for (const auto& [type_id, count] : uses) {
    if (type_id == 0 || std::binary_search(first.begin(), first.end(), type_id)) continue;
    second.emplace_back(type_id, count);
  }
  std::sort(second.begin(), second.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;
  });
  for (const auto& [type_id, count] : second) first.push_back(type_id);
  return first;
}

float length(float x, float y) { return std::sqrt(x * x + y * y); }

}  // namespace

MapPolygon inset_polygon(const MapPolygon& polygon) {
  const std::size_t n = polygon.size();
  if (n < 3) return polygon;
  float area = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const MapPoint& p = polygon[i];
    const MapPoint& q = polygon[(i + 1) % n];
    area += p.x * q.y - p.y * q.x;
  }
  const float s = area >= 0.0f ? 1.0f : -1.0f;
  MapPolygon out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const MapPoint& a = polygon[(i + n - 1) % n];
    const MapPoint& c = polygon[i];
    const MapPoint& b = polygon[(i + 1) % n];
    const float ux = c.x - a.x, uy = c.y - a.y;
    const float vx = b.x - c.x, vy = b.y - c.y;
    const float lu = std::max(length(ux, uy), 0.000001f);
    const float lv = std::max(length(vx, vy), 0.000001f);
    const float gx = s * -uy / lu, gy = s * ux / lu;
    const float hx = s * -vy / lv, hy = s * vx / lv;
    const float sx = gx + hx, sy = gy + hy;
    const float ls = std::max(length(sx, sy), 0.000001f);
    const float mx = sx / ls, my = sy / ls;
    const float dot = gx * mx + gy * my;
    const float d = std::min(0.0055f / std::max(std::fabs(dot), 0.35f), 0.0165f);
    out[i] = MapPoint{c.x + d * mx, c.y + d * my};
  }
  return out;
}

std::optional<MapRect> polygon_bounds(const PolygonList& polygons) {
  constexpr float big = std::numeric_limits<float>::max();
  MapRect r{big, big, -big, -big};
  bool any_x = false, any_y = false;
  for (const auto& polygon : polygons) {
    for (const MapPoint& p : polygon) {
      // A coordinate that is not a number leaves the rectangle as it is.
      if (p.x < r.min_x) r.min_x = p.x;
      if (p.x > r.max_x) r.max_x = p.x;
      if (p.y < r.min_y) r.min_y = p.y;
      if (p.y > r.max_y) r.max_y = p.y;
      any_x = any_x || !std::isnan(p.x);
      any_y = any_y || !std::isnan(p.y);
    }
  }
  if (!any_x || !any_y) return std::nullopt;
  return r;
}

App build_app(Db db, const Store& store, const std::filesystem::path& pilot_path) {
  App app;
  app.kills_now = store.kills_now;
  app.kills_prev = store.kills_prev;
  app.kills_avg = store.kills_avg;
  app.character = store.character;
  app.notes = store.notes;

  overlay_notes(db.missions, store.notes);
  app.mission_labels.reserve(db.missions.size());
  for (const Mission& mission : db.missions) app.mission_labels.push_back(mission_label(mission));
  app.mission_order = mission_picker_order(db.missions, app.mission_labels);

  app.selected_mission = select_start_mission(db.missions, store.last_mission);
  if (app.selected_mission) app.last_mission = db.missions[*app.selected_mission].id;

  for (std::size_t f = 0; f < db.mining.families.size(); ++f) {
    if (db.mining.families[f].name == "Veldspar") {
      app.selected_ore_family = f;
      break;
    }
  }
  for (std::size_t i = 0; i < db.industry.items.size(); ++i) {
    if (lookup_type_name(db.types, db.industry.items[i].product_id) == "Arbitrator") {
      app.selected_industry_item = i;
      break;
    }
  }
  app.price_type_ids = build_price_type_ids(db.mining, db.pi, db.industry);

  for (const auto& [region_id, polygons] : db.map.region_polys) {
    auto& insets = app.region_insets[region_id];
    insets.reserve(polygons.size());
    for (const auto& polygon : polygons) insets.push_back(inset_polygon(polygon));
    if (auto bounds = polygon_bounds(polygons)) app.region_bounds[region_id] = *bounds;
  }
  for (const auto& [con_id, polygons] : db.map.con_polys)
    if (auto bounds = polygon_bounds(polygons)) app.constellation_bounds[con_id] = *bounds;

  app.map_edges = resolve_all_edges(db.map);
  app.system_nodes.reserve(db.map.systems.size());
  for (const auto& [system_id, system] : db.map.systems) {
    app.system_nodes.push_back({system_id, system.region_id, system.x, system.y, system.security, system.name});
    app.system_ids_by_name[to_lower(system.name)] = system_id;
  }

  app.log_read = store.log_read;
  app.log_dir = store.log_dir;
  app.lore_names_lower.reserve(db.lore.size());
  for (const LoreEntity& entity : db.lore) app.lore_names_lower.push_back(to_lower(entity.name));
  app.journal = store.journal;

  for (const auto& [region_id, text] : db.map.region_desc) {
    if (const auto region = db.map.regions.find(region_id); region != db.map.regions.end())
      app.region_descs_by_name[to_upper(region->second.name)] = text;
  }
  for (const auto& [con_id, text] : db.map.con_desc) {
    if (const auto con = db.map.constellations.find(con_id); con != db.map.constellations.end())
      app.constellation_descs_by_name[to_upper(con->second.name)] = text;
  }

  app.prices = store.prices;
  app.price_times = store.price_times;
  // The first tick asks for every price.
  app.price_outstanding = HashSet<std::uint64_t>(app.price_type_ids.begin(), app.price_type_ids.end());
  app.market_hub = std::min<std::uint64_t>(store.market, 4);
  for (const FeedSpec& feed : feed_table) {
    const auto it = store.feeds.find(feed.feed_name);
    app.feeds[std::string(feed.feed_name)] = it != store.feeds.end() ? it->second : FeedMap{};
  }
  app.feed_due = initial_feed_due();
  for (std::size_t a = 0; a < db.history.size(); ++a) {
    if (db.history[a].age == "New Eden") {
      app.history_open_ages.insert(a);
      break;
    }
  }
  app.location = store.location;
  app.pilot_path_input = utf8_lossy(pilot_path.string());
  app.pilot_path = pilot_path;
  app.location_file_path = store_location_path();
  std::error_code there_error;
  app.pilot_file_there =
      std::filesystem::exists(std::filesystem::symlink_status(pilot_path, there_error)) && !there_error;
  note_pilot_file(app);

  app.missions = std::move(db.missions);
  app.enemies = std::move(db.enemies);
  app.factions = std::move(db.factions);
  app.mining = std::move(db.mining);
  app.industry = std::move(db.industry);
  app.history = std::move(db.history);
  app.pi = std::move(db.pi);
  app.lore = std::move(db.lore);
  app.types = std::move(db.types);
  app.races = std::move(db.races);
  app.bloodlines = std::move(db.bloodlines);
  app.npc_factions = std::move(db.npc_factions);
  app.map = std::move(db.map);
  app.hull_icons = std::move(db.hull_icons);
  app.ticker = std::move(db.ticker);
  app.planet_desc = std::move(db.planet_desc);
  build_ore_groups(app);

  recompute_fw_owners(app);
  start_tabs(app);
  return app;
}

std::variant<App, std::string> build_app_from_pack(const DataPack& pack, const Store& store,
                                                   const std::filesystem::path& pilot_path) {
  const auto entry = pack.find("db/db.json");
  if (entry == pack.end()) return std::string("db.json missing from data pack");
  const Bytes& bytes = entry->second;
  auto result = read_db(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!result.ok()) {
    return "db.json failed to parse: " + result.fault.text + " at line " + std::to_string(result.fault.line) +
           " column " + std::to_string(result.fault.column);
  }
  return build_app(std::move(*result.value), store, pilot_path);
}

App new_app() {
  const DataPack& pack = data_pack();
  const Store store = load_shared_pilot_store();
  auto built = build_app_from_pack(pack, store, pilot_store_path());
  if (auto* stop = std::get_if<std::string>(&built)) {
    std::fprintf(stderr, "%s\n", stop->c_str());
    std::exit(EXIT_FAILURE);
  }
  return std::move(std::get<App>(built));
}

}  // namespace korva
