// INDUSTRY states for the screenshots: an item whose materials fill several groups,
// priced at a hub other than Jita, with a material block's hover card; the same item
// before any price has arrived; items priced at stand-in prices whose runs make one,
// 40 and 100 units; a rig in its list; a TYPE filter too wide for its box; the CLASS
// and SUBTYPE lists open; the item combo naming the product whose shortened name is
// widest, open and closed; the structure rigs' lists open at the chosen rig with a cut
// row hovered; products without a market place (a Pioneer, the Metenox Moon Drill) and
// a reaction (Fullerides).
#include <imgui_internal.h>

#include <cfloat>
#include <string>
#include <string_view>
#include <utility>

#include "database/type_records.h"
#include "scene.h"
#include "text/font_registry.h"
#include "text/text_format.h"
#include "views/industry/industry_logic.h"
#include "views/industry/industry_state.h"
#include "web/web_clock.h"

namespace korva {
namespace {

// The first item whose materials fall into the most groups.
std::optional<std::size_t> item_with_most_groups(const App& app) {
  std::optional<std::size_t> best;
  std::size_t best_groups = 0;
  for (std::size_t i = 0; i < industry_part(app).industry.items.size(); ++i) {
    std::size_t groups = 0;
    for (const MaterialGroup& g : material_group_table)
      groups += materials_in_group(industry_part(app).industry.items[i], g.word, app.types).empty() ? 0 : 1;
    if (groups > best_groups) {
      best = i;
      best_groups = groups;
    }
  }
  return best;
}

// The item whose product name, shortened for the item combo, is widest at its 16 points.
std::optional<std::size_t> item_with_widest_face(const App& app) {
  ImFont* font = font_for(FontFamily::Proportional, 16.0f);
  std::optional<std::size_t> best;
  float widest = 0;
  for (std::size_t i = 0; font != nullptr && i < industry_part(app).industry.items.size(); ++i) {
    const std::string face = truncate_chars(lookup_type_name(app.types, industry_part(app).industry.items[i].product_id), 20);
    const float w = font->CalcTextSizeA(16.0f, FLT_MAX, 0.0f, face.c_str(), face.c_str() + face.size()).x;
    if (w > widest) {
      best = i;
      widest = w;
    }
  }
  return best;
}

// The filter row's and the item detail's combo boxes in the window.
const ImVec2 kClassCombo(190, 100);
const ImVec2 kSubtypeCombo(740, 100);
const ImVec2 kItemCombo(200, 144);
// The price line of the first material block (the top left one).
const ImVec2 kFirstBlockNotice(198, 360);

// The tab with no list left open by the scene before.
void show_industry(App& app) {
  app.current_tab = Tab::Industry;
  if (!ImGui::GetCurrentContext()->OpenPopupStack.empty()) ImGui::ClosePopupToLevel(0, false);
}

// The item whose product has this name.
std::optional<std::size_t> item_named(const App& app, std::string_view name) {
  for (std::size_t i = 0; i < industry_part(app).industry.items.size(); ++i)
    if (lookup_type_name(app.types, industry_part(app).industry.items[i].product_id) == name) return i;
  return std::nullopt;
}

// Stand-in market prices of the kind a hub shows, so that a unit's build cost can be
// read against its price.
const std::pair<std::string_view, double> kStandInPrices[] = {
    {"Tritanium", 4.1}, {"Pyerite", 9.8}, {"Mexallon", 68}, {"Isogen", 150}, {"Nocxium", 610},
    {"Zydrine", 1200}, {"Megacyte", 2600}, {"Morphite", 9400}, {"Antimatter Charge S", 24.5},
    {"Robotics", 61000}, {"Enriched Uranium", 10200}, {"Mechanical Parts", 9100}, {"Coolant", 9300},
    {"Strontium Clathrates", 3050}, {"Oxygen", 610}, {"Heavy Water", 152}, {"Liquid Ozone", 248},
    {"Hydrogen Isotopes", 505}, {"Hydrogen Fuel Block", 18400}, {"Damage Control I", 21000},
    {"Damage Control II", 640000}, {"R.A.M.- Armor/Hull Tech", 3900}, {"Construction Blocks", 8900},
    {"Oscillator Capacitor Unit", 76000}, {"Plasma Pulse Generator", 71000}, {"Quantum Microprocessor", 52000},
    {"Fernite Carbide Composite Armor Plate", 35000},
};

// The item named, at the hub, with the stand-in prices of its product and materials.
void show_priced_item(App& app, std::string_view name) {
  show_industry(app);
  industry_part(app).selected_item = item_named(app, name);
  for (const auto& [id, info] : app.types)
    for (const auto& [priced, price] : kStandInPrices)
      if (info.n == priced) {
        app.prices[id] = price;
        app.price_times[id] = web_now();
      }
}

void show_widest_face(App& app) {
  show_industry(app);
  industry_part(app).selected_item = item_with_widest_face(app);
}

// A scene of the item named, priced, the pointer out of the way.
bool register_priced_item(const char* scene, const char* item) {
  return register_scene({scene, [item](App& app) { show_priced_item(app, item); },
                         [](App&, int) { scene_pointer(ImVec2(880, 1000)); }, 8});
}

void show_structure_rig(App& app) {
  show_priced_item(app, "Standup M-Set Advanced Component Manufacturing Material Efficiency I");
  industry_part(app).industry_class = "Structure Rigs";
}

// The item list opened, then the pointer on the row in the middle of the list: the
// chosen one, as the list opens scrolled to it.
void open_and_hover_chosen(App&, int frame) {
  if (frame <= 4) scene_click(kItemCombo, frame);
  else scene_pointer(ImVec2(160, 318));
}

const bool registered =
    register_scene({"industry_item_groups",
                    [](App& app) {
                      app.current_tab = Tab::Industry;
                      industry_part(app).selected_item = item_with_most_groups(app);
                      app.market_hub = 1;
                      if (!industry_part(app).selected_item) return;
                      const IndustryItem& item = industry_part(app).industry.items[*industry_part(app).selected_item];
                      app.prices[item.product_id] = 2'345'678'901.0;
                      app.price_times[item.product_id] = web_now();
                      double price = 4.5;
                      for (const Material& m : item.materials) {
                        app.prices[m.type_id] = price;
                        app.price_times[m.type_id] = web_now();
                        price *= 7.3;
                      }
                    },
                    [](App&, int) { scene_pointer(ImVec2(200, 470)); }, 10}) &&
    register_scene({"industry_no_prices",
                    [](App& app) {
                      app.current_tab = Tab::Industry;
                      industry_part(app).selected_item = item_with_most_groups(app);
                    },
                    nullptr, 8}) &&
    // The item with the largest material quantity: its long quantities beside the
    // updating notice, and one of them priced.
    register_scene({"industry_large_quantities",
                    [](App& app) {
                      app.current_tab = Tab::Industry;
                      std::uint64_t most = 0;
                      for (std::size_t i = 0; i < industry_part(app).industry.items.size(); ++i)
                        for (const Material& m : industry_part(app).industry.items[i].materials)
                          if (m.qty > most) most = m.qty, industry_part(app).selected_item = i;
                      if (!industry_part(app).selected_item) return;
                      const IndustryItem& item = industry_part(app).industry.items[*industry_part(app).selected_item];
                      if (!item.materials.empty()) {
                        app.prices[item.materials.front().type_id] = 1'234'567.0;
                        app.price_times[item.materials.front().type_id] = web_now();
                      }
                    },
                    nullptr, 8}) &&
    // A unit's build cost beside its price: a run of 100 charges, a run of 40 fuel
    // blocks, and one module a run.
    register_scene({"industry_unit_cost_charges", [](App& app) { show_priced_item(app, "Antimatter Charge S"); },
                    [](App&, int) { scene_pointer(ImVec2(880, 1000)); }, 8}) &&
    register_scene({"industry_unit_cost_fuel_block", [](App& app) { show_priced_item(app, "Hydrogen Fuel Block"); },
                    [](App&, int) { scene_pointer(ImVec2(880, 1000)); }, 8}) &&
    register_scene({"industry_unit_cost_damage_control", [](App& app) { show_priced_item(app, "Damage Control II"); },
                    [](App&, int) { scene_pointer(ImVec2(880, 1000)); }, 8}) &&
    // The game's own descriptions, and materials newer than the old type table.
    register_scene({"industry_arbitrator_description", [](App& app) { show_priced_item(app, "Arbitrator"); },
                    [](App&, int) { scene_pointer(ImVec2(880, 1000)); }, 8}) &&
    register_scene({"industry_rifter", [](App& app) { show_priced_item(app, "Rifter"); },
                    [](App&, int) { scene_pointer(ImVec2(880, 1000)); }, 8}) &&
    register_scene({"industry_nestor", [](App& app) { show_priced_item(app, "Nestor"); },
                    [](App&, int) { scene_pointer(ImVec2(880, 1000)); }, 8}) &&
    // Products without a market place, and a reaction.
    register_priced_item("industry_pioneer", "Pioneer") &&
    register_priced_item("industry_metenox", "Metenox Moon Drill") &&
    register_priced_item("industry_fullerides", "Fullerides") &&
    // A rig, in its class's list.
    register_scene({"industry_rig_list",
                    [](App& app) {
                      show_priced_item(app, "Large Trimark Armor Pump I");
                      industry_part(app).industry_class = "Rigs";
                      industry_part(app).industry_type = "Armor Rigs";
                      industry_part(app).industry_subtype = "Large Armor Rigs";
                    },
                    [](App&, int f) { scene_click(kItemCombo, f); }, 10}) &&
    // Structure rigs, whose names differ only far into them: the list open at the
    // chosen rig, scrolled to it, the pointer on a cut row showing its whole name;
    // at the subtype's list and at the class's.
    register_scene({"industry_structure_rigs_subtype_list",
                    [](App& app) {
                      show_structure_rig(app);
                      industry_part(app).industry_type = "Structure Engineering Rigs";
                      industry_part(app).industry_subtype = "Medium Structure Engineering Rigs";
                    },
                    open_and_hover_chosen, 12}) &&
    register_scene({"industry_structure_rigs_class_list", show_structure_rig, open_and_hover_chosen, 12}) &&
    // A TYPE filter whose name is wider than the box: the face ends in ".." before the arrow.
    register_scene({"industry_type_face_shortened",
                    [](App& app) {
                      show_industry(app);
                      industry_part(app).industry_type = "Advanced Capital Components";
                    },
                    nullptr, 8}) &&
    register_scene({"industry_class_list", show_industry, [](App&, int f) { scene_click(kClassCombo, f); }, 10}) &&
    register_scene({"industry_subtype_list", show_industry, [](App&, int f) { scene_click(kSubtypeCombo, f); }, 10}) &&
    register_scene({"industry_item_list", show_widest_face, [](App&, int f) { scene_click(kItemCombo, f); }, 10}) &&
    // Subtypes that share their opening words, in their open list: each cut one keeps
    // the end that tells it apart.
    register_scene({"industry_special_edition_subtypes",
                    [](App& app) {
                      show_industry(app);
                      industry_part(app).industry_class = "Ships";
                      industry_part(app).industry_type = "Special Edition Ships";
                    },
                    [](App&, int f) { scene_click(kSubtypeCombo, f); }, 10}) &&
    // A run of 100 charges whose first material's price failed: no run line without its
    // cost, and the block's notice hovered, saying why and when the feed tries again.
    register_scene({"industry_material_price_failed",
                    [](App& app) {
                      show_priced_item(app, "Antimatter Charge S");
                      if (!industry_part(app).selected_item) return;
                      const Material& failed = industry_part(app).industry.items[*industry_part(app).selected_item].materials.front();
                      app.prices.erase(failed.type_id);
                      app.price_outstanding.clear();
                      app.price_failed.insert(failed.type_id);
                      app.price_report.retry_at = web_now() + 600;
                    },
                    [](App&, int) { scene_pointer(kFirstBlockNotice); }, 8}) &&
    // A product whose blueprint takes nothing on record.
    register_priced_item("industry_apotheosis", "Apotheosis") &&
    // Last, so that no list is left open for the scenes of the other tabs.
    register_scene({"industry_item_face", show_widest_face,
                    [](App&, int) { scene_pointer(ImVec2(880, 520)); }, 8});

}  // namespace
}  // namespace korva
