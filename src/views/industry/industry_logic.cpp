#include "views/industry/industry_logic.h"

#include <algorithm>

#include "shell/widgets/number_format.h"
#include "shell/widgets/text_format.h"
#include "views/industry/industry_predicates.h"

namespace korva {

namespace {

std::vector<std::string> sorted_distinct(std::vector<std::string> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

bool any_item(const IndustryDb& industry, const std::optional<std::string>& c, const std::optional<std::string>& t,
              const std::optional<std::string>& s) {
  return std::any_of(industry.items.begin(), industry.items.end(),
                     [&](const IndustryItem& item) { return industry_item_matches(item, c, t, s); });
}

}  // namespace

std::vector<std::string> industry_class_choices(const IndustryDb& industry) {
  std::vector<std::string> out;
  for (const std::string& c : industry.classes)
    if (any_item(industry, c, std::nullopt, std::nullopt)) out.push_back(c);
  return out;
}

std::vector<std::string> industry_type_choices(const IndustryDb& industry, const IndustryFilters& f) {
  std::vector<std::string> out;
  for (const IndustryItem& item : industry.items)
    if (industry_item_matches(item, f.industry_class, std::nullopt, f.industry_subtype)) out.push_back(item.type);
  return sorted_distinct(std::move(out));
}

std::vector<std::string> industry_subtype_choices(const IndustryDb& industry, const IndustryFilters& f) {
  std::vector<std::string> out;
  for (const IndustryItem& item : industry.items)
    if (industry_item_matches(item, f.industry_class, f.industry_type, std::nullopt)) out.push_back(item.subtype);
  return sorted_distinct(std::move(out));
}

std::vector<std::string> choice_labels(const std::vector<std::string>& choices, std::size_t chars) {
  return truncate_apart(std::vector<std::string_view>(choices.begin(), choices.end()), chars);
}

void repair_industry_filters(App& app) {
  if (app.industry_class && !any_item(app.industry, app.industry_class, std::nullopt, std::nullopt))
    app.industry_class.reset();
  if (app.industry_type && !any_item(app.industry, app.industry_class, app.industry_type, std::nullopt))
    app.industry_type.reset();
  if (app.industry_subtype && !any_item(app.industry, app.industry_class, app.industry_type, app.industry_subtype))
    app.industry_subtype.reset();
}

void refresh_industry_matches(App& app) {
  const IndustryFilters now{app.industry_class, app.industry_type, app.industry_subtype};
  if (app.industry_matches_filters && *app.industry_matches_filters == now) return;
  app.industry_matches_filters = now;
  app.industry_matches.clear();
  for (std::size_t i = 0; i < app.industry.items.size(); ++i)
    if (industry_item_matches(app.industry.items[i], now.industry_class, now.industry_type, now.industry_subtype))
      app.industry_matches.push_back(i);
  // A T1 and a T2 module differ only at the end of their names: the labels keep that end.
  std::vector<std::string_view> names;
  names.reserve(app.industry_matches.size());
  for (std::size_t m : app.industry_matches) names.push_back(lookup_type_name(app.types, app.industry.items[m].product_id));
  app.industry_match_rows = truncate_apart(names, kItemListChars);
  app.industry_match_faces = truncate_apart(names, kItemFaceChars);
}

std::string industry_face_label(const App& app, std::size_t item) {
  const auto& m = app.industry_matches;
  const auto at = static_cast<std::size_t>(std::find(m.begin(), m.end(), item) - m.begin());
  if (at < app.industry_match_faces.size()) return app.industry_match_faces[at];
  return item < app.industry.items.size()
             ? truncate_chars(lookup_type_name(app.types, app.industry.items[item].product_id), kItemFaceChars)
             : std::string();
}

void keep_selection_in_matches(App& app) {
  if (app.industry_matches.empty()) return;
  const auto& m = app.industry_matches;
  if (!app.selected_industry_item || std::find(m.begin(), m.end(), *app.selected_industry_item) == m.end())
    app.selected_industry_item = m.front();
}

std::optional<double> material_cost(const IndustryItem& item, const PriceMap& prices) {
  double sum = 0;
  for (const Material& material : item.materials) {
    const auto it = prices.find(material.type_id);
    if (it == prices.end()) return std::nullopt;
    sum += static_cast<double>(material.qty) * it->second;
  }
  return sum;
}

std::uint64_t run_units(const IndustryItem& item) { return std::max<std::uint64_t>(item.units_per_run, 1); }

std::optional<double> material_cost_per_unit(const IndustryItem& item, const PriceMap& prices) {
  const std::optional<double> run = material_cost(item, prices);
  if (!run) return std::nullopt;
  return *run / static_cast<double>(run_units(item));
}

std::string run_size_text(const IndustryItem& item) {
  const std::uint64_t units = run_units(item);
  return units > 1 ? "per run of " + format_thousands(units) : std::string();
}

bool material_in_category(const Material& material, std::string_view word, const TypeMap& types) {
  if (word != "minerals" && word != "research" && word != "standard") return material.kind == word;
  if (material.kind != "standard") return false;
  const std::string_view name = lookup_type_name(types, material.type_id);
  const bool mineral =
      std::find(mineral_type_names.begin(), mineral_type_names.end(), name) != mineral_type_names.end();
  const bool research = name.rfind("R.A.M.", 0) == 0 || name.find("Data Interface") != std::string_view::npos;
  if (word == "minerals") return mineral;
  if (word == "research") return research;
  return !mineral && !research;
}

std::vector<const Material*> materials_in_group(const IndustryItem& item, std::string_view word,
                                                const TypeMap& types) {
  std::vector<const Material*> out;
  for (const Material& material : item.materials)
    if (material_in_category(material, word, types)) out.push_back(&material);
  return out;
}

float material_line_scale(float line_width, float quantity_width, float price_width) {
  const float wanted = quantity_width + price_width;
  if (wanted <= 0.0f || wanted + kMaterialLineGap <= line_width) return 1.0f;
  return std::clamp((line_width - kMaterialLineGap) / wanted, kMaterialLineMinScale, 1.0f);
}

float item_description_width(float available, float item_spacing) {
  return std::max(available - 260.0f - 8.0f - 10.0f - 2.0f * item_spacing, 240.0f);
}

}  // namespace korva
