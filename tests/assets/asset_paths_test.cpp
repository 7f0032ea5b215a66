// Every image the star map and the tab views can ask for, listed from the packed
// database through the views' own path functions, is in the pack.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "data_pack/data_pack.h"
#include "database/db.h"
#include "json/unicode_text.h"
#include "shell/app.h"
#include "text/text_format.h"
#include "ui/pack_images.h"
#include "ui/texture_cache.h"
#include "views/mining/mining_logic.h"
#include "views/missions/missions_logic.h"

namespace korva {
namespace {

const Db& packed_db() {
  static const Db db = [] {
    const auto& bytes = data_pack().at("db/db.json");
    auto read = read_db(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(read.ok());
    return read.ok() ? std::move(*read.value) : Db{};
  }();
  return db;
}

bool packed(std::string_view path) { return pack_has_asset(path); }

// Paths with a drawn fallback are left out: hulls/<id>.png and enemies/<unit>.png
// (an item or unit without one takes its group's or hull's icon), planets/<type>.png
// (the tile shows the type's letter), ui/character.png, ui/materialblock.png and
// ui/noicon.png (each view asks the pack first). Those the pack does carry are still
// listed below.
std::set<std::string> requested_paths() {
  const Db& db = packed_db();
  std::set<std::string> paths = {
      "ui/frame.png", "ui/topon.png", "ui/topoff.png", "ui/materialblock.png", "ui/noicon.png",
      "ui/character.png", "combat/offense.png", "combat/defense.png", "downarrow.png",
      std::string(fold_icon_path(true)), std::string(fold_icon_path(false))};
  for (const char* node : {"caldari", "minmatar", "amarr", "gallente", "jovian", "concord", "ammatar", "khanid",
                           "none", "guristas", "angel", "ore", "thukker", "sansha", "intaki", "mixed"}) {
    paths.insert(std::string("ui/") + node + "node.png");
  }
  for (const char* ui : {"clone", "research", "factory", "refining", "safe", "unsafe", "dangerous", "jumps",
                         "playerlocation", "enablelocation"}) {
    paths.insert(std::string("ui/") + ui + ".png");
  }
  // MISSIONS: faction icons, damage, tags, hull tallies and unit cards.
  for (const Mission& m : db.missions) {
    paths.insert(faction_icon_path(m.enemy_faction));
    for (const auto* list : {&m.attributes.damage_dealt, &m.attributes.damage_to_deal})
      for (const std::string& d : *list) paths.insert("damage/" + d + ".png");
    for (const std::string& t : m.tags) paths.insert("tags/" + t + ".png");
    for (const Pocket& p : m.pockets) {
      if (p.faction) paths.insert(faction_icon_path(*p.faction));
      for (const std::string& t : p.tags) paths.insert("tags/" + t + ".png");
      for (const Group& g : p.groups) {
        if (g.faction) paths.insert(faction_icon_path(*g.faction));
        for (const std::string& t : g.tags) paths.insert("tags/" + t + ".png");
        for (const HullEntry& h : hull_tally(g)) paths.insert("ships/" + to_lower(h.hull) + ".png");
        for (const Unit& u : g.units) paths.insert(unit_icon_path(u, unit_hull_text(u, g), packed));
      }
    }
  }
  // MINING: ore families, their grades and minerals.
  for (std::size_t fi = 0; fi < db.mining.families.size(); ++fi) {
    const OreFamily& f = db.mining.families[fi];
    paths.insert("ores/" + ore_tile_label(f, OreTileRef{fi, std::nullopt}).slug + ".png");
    paths.insert("ores/" + ore_detail_label(f, nullptr).slug + ".png");
    for (std::size_t i = 0; i < f.grades.size(); ++i) {
      if (!f.grades[i]) continue;
      paths.insert("grades/grade" + std::to_string(i) + ".png");
      if (f.kind == "ice") paths.insert("ores/" + ore_tile_label(f, OreTileRef{fi, i}).slug + ".png");
      paths.insert("ores/" + ore_detail_label(f, &*f.grades[i]).slug + ".png");
    }
  }
  for (const std::string& mineral : db.mining.minerals) paths.insert("minerals/" + slugify(mineral) + ".png");
  // INDUSTRY: products and materials; COLONIES: commodities and planet types.
  for (const IndustryItem& item : db.industry.items) {
    paths.insert(type_icon_path(db.types, item.product_id, packed));
    for (const Material& mat : item.materials) paths.insert(type_icon_path(db.types, mat.type_id, packed));
  }
  for (const auto& [id, commodity] : db.pi.commodities) {
    paths.insert(type_icon_path(db.types, id, packed));
    for (const auto& input : commodity.inputs) paths.insert(type_icon_path(db.types, input.type_id, packed));
  }
  for (const auto& [planet, desc] : db.planet_desc) paths.insert("planets/" + planet + ".png");
  return paths;
}

TEST(AssetPaths, EveryRequestedImageIsPacked) {
  const std::set<std::string> paths = requested_paths();
  EXPECT_GT(paths.size(), 100u);
  std::string missing;
  for (const std::string& path : paths)
    if (!pack_has_asset(path)) missing += path + "\n";
  EXPECT_EQ(missing, "");
}

TEST(AssetPaths, EveryTypeWithAGroupHasAnIcon) {
  std::string missing;
  for (const auto& [id, info] : packed_db().types) {
    if (info.g == 0) continue;
    const std::string path = type_icon_path(packed_db().types, id);
    if (!pack_has_asset(path)) missing += std::to_string(id) + " " + path + "\n";
  }
  EXPECT_EQ(missing, "");
}

TEST(AssetPaths, EveryFactionTheDatabaseNamesHasAnEmblem) {
  std::string missing;
  for (const auto& [name, text] : packed_db().factions)
    if (!pack_has_asset(faction_icon_path(name))) missing += name + "\n";
  for (const auto& [id, faction] : packed_db().npc_factions)
    if (!pack_has_asset(faction_icon_path(faction.n))) missing += faction.n + "\n";
  EXPECT_EQ(missing, "");
}

// Every tag key of the MISSIONS tab has a meaning of its own, so no two of their
// pictures may be the same pixels.
TEST(AssetPaths, EveryTagKeyHasAPictureOfItsOwn) {
  std::map<std::vector<std::uint8_t>, std::string> seen;
  std::size_t keys = 0;
  for (const auto& [name, bytes] : data_pack()) {
    constexpr std::string_view prefix = "assets/tags/";
    if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 4) continue;
    const std::string key = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (!tag_tip(key)) continue;
    ++keys;
    auto decoded = decode_rgba(bytes);
    const RgbaImage* image = std::get_if<RgbaImage>(&decoded);
    ASSERT_TRUE(image) << name;
    const auto [at, fresh] = seen.emplace(image->pixels, key);
    EXPECT_TRUE(fresh) << key << " draws the same picture as " << at->second;
  }
  EXPECT_EQ(keys, 17u);
}

}  // namespace
}  // namespace korva
