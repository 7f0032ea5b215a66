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
#include "platform/restart.h"
#include "shell/pilot_file_state.h"
#include "shell/pilot_notices.h"
#include "shell/pump.h"
#include "shell/tab_dispatcher.h"
#include "store/feed_tables.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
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

}  // namespace

App build_app(Db db, const Store& store, const std::filesystem::path& pilot_path) {
  App app;
  app.kills_now = store.kills_now;
  app.kills_prev = store.kills_prev;
  app.kills_avg = store.kills_avg;
  app.character = store.character;

  overlay_notes(db.missions, store.notes);

  app.selected_mission = select_start_mission(db.missions, store.last_mission);
  if (app.selected_mission) app.last_mission = db.missions[*app.selected_mission].id;

  app.price_type_ids = build_price_type_ids(db.mining, db.pi, db.industry);

  for (const auto& [system_id, system] : db.map.systems) app.system_ids_by_name[to_lower(system.name)] = system_id;

  app.log_read = store.log_read;
  app.log_dir = store.log_dir;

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
  app.location = store.location;
  app.pilot_path_input = utf8_lossy(pilot_path.string());
  app.pilot_path = pilot_path;
  app.location_file_path = store_location_path();
  std::error_code there_error;
  app.pilot_file_there =
      std::filesystem::exists(std::filesystem::symlink_status(pilot_path, there_error)) && !there_error;
  note_pilot_file(app);
  // Listed at start, no file read (there may be hundreds, large ones): the first frame
  // looks into them off the interface thread, and the start notice tells of them then.
  app.kept_start_pending = !list_kept_files(pilot_path, folder_of(app.location_file_path)).empty();

  app.missions = std::move(db.missions);
  app.factions = std::move(db.factions);
  app.types = std::move(db.types);
  app.map = std::move(db.map);

  recompute_fw_owners(app);
  // Each tab makes its part from what is left of the database.
  TabStart start{.db = db, .store = store};
  start_tabs(app, start);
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
  App& app = std::get<App>(built);
  // What the run whose restart started this one did, to be told (PILOT FILE READ).
  app.restart_told = restart_note();
  return std::move(app);
}

}  // namespace korva
