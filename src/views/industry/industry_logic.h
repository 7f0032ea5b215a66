// The INDUSTRY tab's pure rules: the filter lists, the filter repairs, the cached
// match list, the material cost and the material groups.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/industry_records.h"
#include "database/type_records.h"
#include "shell/app.h"
#include "text/text_styles.h"
#include "views/industry/industry_state.h"

namespace korva {

// The CLASS list (without "-"): the classes, in database order, some item carries.
std::vector<std::string> industry_class_choices(const IndustryDb& industry);
// The TYPE list: distinct types, sorted, of the items passing class and subtype.
std::vector<std::string> industry_type_choices(const IndustryDb& industry, const IndustryFilters& filters);
// The SUBTYPE list: distinct subtypes, sorted, of the items passing class and type.
std::vector<std::string> industry_subtype_choices(const IndustryDb& industry, const IndustryFilters& filters);
// Clears the class no item has, then the type no item of the class has, then the
// subtype no item passes with all three.
void repair_industry_filters(App& app);
// Characters of a CLASS, TYPE and SUBTYPE entry in its list and on its face.
inline constexpr std::size_t kClassChoiceChars = 24;
inline constexpr std::size_t kTypeChoiceChars = 28;
inline constexpr std::size_t kSubtypeChoiceChars = 28;
// The labels of a filter's entries, cut to `chars` and kept apart.
std::vector<std::string> choice_labels(const std::vector<std::string>& choices, std::size_t chars);
// A filter list's values and labels for the filters now set, made the first time that
// list is wanted and kept (the tab's choice_lists).
enum class IndustryList { Class, Type, Subtype };
const IndustryChoiceList& industry_choice_list(App& app, IndustryList list);
// Characters of a product name on the item box's face and in its list.
inline constexpr std::size_t kItemFaceChars = 20;
inline constexpr std::size_t kItemListChars = 26;
// The labels of a list of product names, in the item list and on the item box's face.
IndustryMatchLabels match_labels(const std::vector<std::string_view>& names);
// Starts making the labels of the longest lists (no filter, each class, each class and
// type) on a thread of their own, from a copy of the names; the first frame that wants
// a list not made yet takes them all (waiting for the rest when they are not done).
void start_match_labels(App& app);
// Rebuilds industry_matches, with their labels, when the filters differ from the ones
// it was built for; each list's labels are made once and kept.
void refresh_industry_matches(App& app);
// The face's label of that item: its label among the matches.
std::string industry_face_label(const App& app, std::size_t item);
// The selected item, moved to the first match when it is not one.
void keep_selection_in_matches(App& app);

// The summed market cost of the item's materials (one run); none when any lacks a price.
std::optional<double> material_cost(const IndustryItem& item, const PriceMap& prices);
// How many units one run makes: the item's units per run, at least 1.
std::uint64_t run_units(const IndustryItem& item);
// The material cost of one unit of the product, to set beside the price of one unit:
// a run's cost over the units the run makes.
std::optional<double> material_cost_per_unit(const IndustryItem& item, const PriceMap& prices);
// "per run of N" for a run of N > 1 units, else empty.
std::string run_size_text(const IndustryItem& item);

struct MaterialGroup {
  std::string_view word;
  std::string_view title;
};
inline constexpr std::array<MaterialGroup, 5> material_group_table{{
    {"minerals", "Minerals"},
    {"standard", "Standard Materials"},
    {"research", "Research Materials"},
    {"reaction", "Reaction Materials"},
    {"pi", "Planetary Industry Materials"},
}};
inline constexpr std::array<std::string_view, 8> mineral_type_names{
    "Tritanium", "Pyerite", "Mexallon", "Isogen", "Nocxium", "Zydrine", "Megacyte", "Morphite"};

// The sizes a material block's name is tried at: 12.5 down by half points to 7.5.
inline constexpr FitSizes kMaterialNameSizes{12.5f, 0.5f, 7.5f};

bool material_in_category(const Material& material, std::string_view word, const TypeMap& types);
// The item's materials of one group, in their order.
std::vector<const Material*> materials_in_group(const IndustryItem& item, std::string_view word, const TypeMap& types);

// A material block's quantity and price share one line. When both at their own sizes
// (widths measured at scale 1) and the gap between them are wider than the line, both
// are drawn smaller by the returned scale, down to 0.6; otherwise 1.
inline constexpr float kMaterialLineGap = 4.0f;
inline constexpr float kMaterialLineMinScale = 0.6f;
float material_line_scale(float line_width, float quantity_width, float price_width);

// The width of the item's description block for the available width and the GUI's
// horizontal item spacing: max(W - 260 - 8 - 10 - 2 s, 240).
float item_description_width(float available, float item_spacing);

}  // namespace korva
