/*
 * Turns the item database and the three filters in IndustryState into choice lists, a match list,
 * labels and material costs. Filters are repaired first, then refresh_industry_matches builds the
 * match list, and the selection and face label functions read that result, so they belong after
 * it. Labels come from a background job started once the items are loaded, or are made on demand,
 * and are cached by filter set. The cost, material group and layout functions at the end work on
 * their arguments alone.
 */
#include "views/industry/industry_logic.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <future>
#include <set>

#include "text/number_format.h"
#include "text/text_format.h"
#include "views/industry/industry_predicates.h"
#include "views/industry/industry_state.h"

namespace korva {

namespace {

// std::unique drops only neighbouring equals, so the sort has to come first.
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

// The type filter in `f` is ignored, so the list goes on offering the other types after one is
// picked.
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

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts as
// one character.
std::size_t scalar_count(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; }));
}

// The characters `name` begins with in common with another of the names.
std::size_t shared_start(std::string_view name, const std::vector<std::string>& names) {
  std::size_t most = 0;
  for (const std::string& other : names) {
    // Skipped by value: compared with itself the name would count as shared over its full length.
    if (other == name) continue;
    const auto [a, b] = std::mismatch(name.begin(), name.end(), other.begin(), other.end());
    most = std::max(most, scalar_count(name.substr(0, static_cast<std::size_t>(a - name.begin()))));
  }
  return most;
}

// The "head.. tail" label of a name cut to `chars` that keeps the most last words that
// fit, as long as no other name of the list starts and ends as it does; else empty.
std::string keeping_last_words(std::string_view name, const std::vector<std::string>& names, std::size_t chars) {
  // The number of spaces is the number of words after the first. A name without a space never
  // enters the loop and gives an empty label.
  const auto words = static_cast<std::size_t>(std::count(name.begin(), name.end(), ' '));
  for (std::size_t w = words; w >= 1; --w) {
    std::string label = truncate_keeping_tail(name, w, chars);
    if (label.empty()) continue;
    const std::size_t mark = label.find(".. ");
    const std::string_view head = std::string_view(label).substr(0, mark);
    // Keeping the space makes the tail match whole words only: " Frigates" is not the end of a
    // name that merely ends in those letters inside a longer word.
    const std::string_view tail = std::string_view(label).substr(mark + 2);  // with its space
    const bool another = std::any_of(names.begin(), names.end(), [&](const std::string& other) {
      return other != name && other.starts_with(head) && other.ends_with(tail);
    });
    // The first label that fits decides; when another name matches it, fewer words are not tried.
    return another ? std::string() : label;
  }
  return {};
}

}  // namespace

std::vector<std::string> choice_labels(const std::vector<std::string>& choices, std::size_t chars) {
  std::vector<std::string> labels = truncate_apart(std::vector<std::string_view>(choices.begin(), choices.end()), chars);
  // Filter values often share their opening words ("Special Edition Assault Frigates",
  // "Special Edition Heavy Assault Cruisers"): cut at the end they read as that opening
  // over and over. Such a name keeps its last words instead when they show more of what
  // is its own.
  std::set<std::string> taken(labels.begin(), labels.end());
  for (std::size_t k = 0; k < choices.size(); ++k) {
    const std::string& name = choices[k];
    if (labels[k] == name || labels[k] != truncate_chars(name, chars)) continue;  // whole, or set apart already
    const std::size_t shared = shared_start(name, choices);
    // Own characters an end cut would show, with two left for the dots: at 28 characters and a
    // shared opening of 16, 28 - 2 - 16 = 10. Comparing before subtracting keeps the unsigned
    // value from wrapping.
    const std::size_t own_at_end = chars - 2 > shared ? chars - 2 - shared : 0;
    std::string tail_label = keeping_last_words(name, choices, chars);
    // A label already in use would make two entries look alike, so the end cut stays.
    if (tail_label.empty() || taken.count(tail_label) > 0) continue;
    const std::size_t tail_chars = scalar_count(tail_label.substr(tail_label.find(".. ") + 3));
    const std::size_t name_chars = scalar_count(name);
    // A tail can reach back into the shared opening, which tells nothing apart. A 32-character
    // name sharing 16 has 16 of its own, so a 24-character tail counts as 16.
    const std::size_t own_in_tail = std::min(tail_chars, name_chars > shared ? name_chars - shared : 0);
    if (own_in_tail <= own_at_end) continue;
    // The set follows the labels as they change, so later names are checked against what is really
    // shown.
    taken.erase(labels[k]);
    taken.insert(tail_label);
    labels[k] = std::move(tail_label);
  }
  return labels;
}

// Goes from the widest filter to the narrowest, each tested with those that survived before it, so
// a type foreign to the class is dropped and the class stays. Afterwards some item passes all the
// filters still set; without items all three are cleared. The match list is not rebuilt here.
void repair_industry_filters(App& app) {
  IndustryState& part = industry_part(app);
  if (part.industry_class && !any_item(part.industry, part.industry_class, std::nullopt, std::nullopt))
    part.industry_class.reset();
  if (part.industry_type && !any_item(part.industry, part.industry_class, part.industry_type, std::nullopt))
    part.industry_type.reset();
  if (part.industry_subtype && !any_item(part.industry, part.industry_class, part.industry_type, part.industry_subtype))
    part.industry_subtype.reset();
}

IndustryMatchLabels match_labels(const std::vector<std::string_view>& names) {
  return {truncate_apart(names, kItemListChars), truncate_apart(names, kItemFaceChars)};
}

void start_match_labels(App& app) {
  IndustryState& part = industry_part(app);
  // The lists, each as the filters that give it and its items in item order.
  std::map<IndustryFilters, std::vector<std::size_t>> lists;
  std::vector<std::string> names;
  names.reserve(part.industry.items.size());
  for (std::size_t i = 0; i < part.industry.items.size(); ++i) {
    const IndustryItem& item = part.industry.items[i];
    names.emplace_back(lookup_type_name(app.types, item.product_id));
    lists[IndustryFilters{}].push_back(i);
    // An item joins three lists: no filter, its class, its class and type. Lists narrowed by
    // subtype are left to refresh_industry_matches.
    lists[IndustryFilters{item.class_, std::nullopt, std::nullopt}].push_back(i);
    lists[IndustryFilters{item.class_, item.type, std::nullopt}].push_back(i);
  }
  IndustryLabelJob job;
  // Shared with the worker, so the flag outlives whichever of the two ends first.
  job.stop = std::make_shared<std::atomic<bool>>(false);
  // The worker owns the names and lists moved into it and never touches the App, so the items can
  // be used meanwhile without a lock.
  job.labels =
      std::async(std::launch::async, [names = std::move(names), lists = std::move(lists), stop = job.stop] {
        std::map<IndustryFilters, IndustryMatchLabels> made;
        // An empty optional sorts before any set one, which puts the key without filters at the
        // front of the map.
        for (const auto& [filters, items] : lists) {  // the list without filters first
          // Tested between lists, so a list in progress is finished first. Stopping early only
          // leaves keys out of the result.
          if (*stop) break;
          std::vector<std::string_view> list;
          list.reserve(items.size());
          // The indices ascend as in the match list, so label n belongs to match n.
          for (std::size_t i : items) list.push_back(names[i]);
          made.emplace(filters, match_labels(list));
        }
        return made;
      }).share();
  // Assigning over an earlier job raises its stop flag, then waits for its thread, because the
  // last future of std::async blocks when released.
  part.start_labels = std::move(job);
}

void refresh_industry_matches(App& app) {
  IndustryState& part = industry_part(app);
  const IndustryFilters now{part.industry_class, part.industry_type, part.industry_subtype};
  // Makes repeated calls cheap. Only the filters are compared: after a change of the items alone,
  // matches_filters must be reset to force a rebuild.
  if (part.matches_filters && *part.matches_filters == now) return;
  part.matches_filters = now;
  part.matches.clear();
  for (std::size_t i = 0; i < part.industry.items.size(); ++i)
    if (industry_item_matches(part.industry.items[i], now.industry_class, now.industry_type, now.industry_subtype))
      part.matches.push_back(i);
  // A T1 and a T2 module differ only at the end of their names: the labels keep that end.
  // Setting names apart takes long for a long list, so each list's labels are made once.
  if (!part.match_labels.contains(now) && part.start_labels.labels.valid()) {
    // get() waits for the worker and gives a const reference; merge takes nodes out of its source,
    // hence the copy.
    part.match_labels.merge(std::map(part.start_labels.labels.get()));  // kept ones stay
    // An empty job has no valid future, so the merge happens once per job.
    part.start_labels = {};
  }
  // A new entry has no rows, so the size test below fills it. With no matches both sizes are 0 and
  // the empty labels are already right.
  auto [at, fresh] = part.match_labels.try_emplace(now);
  if (at->second.rows.size() != part.matches.size()) {  // not made yet, or for other items
    std::vector<std::string_view> names;
    names.reserve(part.matches.size());
    for (std::size_t m : part.matches)
      names.push_back(lookup_type_name(app.types, part.industry.items[m].product_id));
    at->second = match_labels(names);
  }
  part.match_rows = at->second.rows;
  part.match_faces = at->second.faces;
}

const IndustryChoiceList& industry_choice_list(App& app, IndustryList list) {
  IndustryState& part = industry_part(app);
  const IndustryFilters f{part.industry_class, part.industry_type, part.industry_subtype};
  // A list's own filter stays out of its key, so picking a type does not rebuild the TYPE list.
  // The list number is part of the key because CLASS and an unnarrowed TYPE list share the same
  // empty filters.
  IndustryFilters key;  // what narrows the list: the other filters
  if (list == IndustryList::Type) key = {f.industry_class, std::nullopt, f.industry_subtype};
  if (list == IndustryList::Subtype) key = {f.industry_class, f.industry_type, std::nullopt};
  auto [at, fresh] = part.choice_lists.try_emplace({static_cast<int>(list), key});
  if (fresh) {
    IndustryChoiceList& made = at->second;
    switch (list) {
      case IndustryList::Class:
        made.entries = industry_class_choices(part.industry);
        made.labels = choice_labels(made.entries, kClassChoiceChars);
        break;
      case IndustryList::Type:
        made.entries = industry_type_choices(part.industry, key);
        made.labels = choice_labels(made.entries, kTypeChoiceChars);
        break;
      case IndustryList::Subtype:
        made.entries = industry_subtype_choices(part.industry, key);
        made.labels = choice_labels(made.entries, kSubtypeChoiceChars);
        break;
    }
  }
  // std::map does not move its nodes, so the reference survives later insertions.
  return at->second;
}

std::string industry_face_label(const App& app, std::size_t item) {
  const IndustryState& part = industry_part(app);
  const auto& m = part.matches;
  const auto at = static_cast<std::size_t>(std::find(m.begin(), m.end(), item) - m.begin());
  // An item outside the matches gets the position past the end, and so falls through to a plain
  // cut of its name.
  if (at < part.match_faces.size()) return part.match_faces[at];
  return item < part.industry.items.size()
             ? truncate_chars(lookup_type_name(app.types, part.industry.items[item].product_id), kItemFaceChars)
             : std::string();
}

void keep_selection_in_matches(App& app) {
  IndustryState& part = industry_part(app);
  // Without matches the old selection is left as it is.
  if (part.matches.empty()) return;
  const auto& m = part.matches;
  if (!part.selected_item || std::find(m.begin(), m.end(), *part.selected_item) == m.end())
    part.selected_item = m.front();
}

std::optional<double> material_cost(const IndustryItem& item, const PriceMap& prices) {
  double sum = 0;
  for (const Material& material : item.materials) {
    const auto it = prices.find(material.type_id);
    // A partial sum would pass for the full cost, so one unpriced material voids it. An item
    // without materials costs 0.
    if (it == prices.end()) return std::nullopt;
    sum += static_cast<double>(material.qty) * it->second;
  }
  return sum;
}

// The floor of 1 also keeps material_cost_per_unit from dividing by zero.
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

// Minerals, research and standard split the materials of kind "standard" by name, each landing in
// exactly one; any other word is compared with the kind itself.
bool material_in_category(const Material& material, std::string_view word, const TypeMap& types) {
  if (word != "minerals" && word != "research" && word != "standard") return material.kind == word;
  if (material.kind != "standard") return false;
  const std::string_view name = lookup_type_name(types, material.type_id);
  const bool mineral =
      std::find(mineral_type_names.begin(), mineral_type_names.end(), name) != mineral_type_names.end();
  // rfind at position 0 is a prefix test, while "Data Interface" may stand anywhere in the name.
  const bool research = name.rfind("R.A.M.", 0) == 0 || name.find("Data Interface") != std::string_view::npos;
  if (word == "minerals") return mineral;
  if (word == "research") return research;
  return !mineral && !research;
}

std::vector<const Material*> materials_in_group(const IndustryItem& item, std::string_view word,
                                                const TypeMap& types) {
  std::vector<const Material*> out;
  // The pointers refer into item.materials and hold only while that vector is unchanged.
  for (const Material& material : item.materials)
    if (material_in_category(material, word, types)) out.push_back(&material);
  return out;
}

float material_line_scale(float line_width, float quantity_width, float price_width) {
  const float wanted = quantity_width + price_width;
  if (wanted <= 0.0f || wanted + kMaterialLineGap <= line_width) return 1.0f;
  // The gap keeps its size: widths 60 and 60 on a line of 100 give (100 - 4) / 120 = 0.8. A line
  // of 40 would give 0.3 and is held at 0.6, so the texts can still be too wide.
  return std::clamp((line_width - kMaterialLineGap) / wanted, kMaterialLineMinScale, 1.0f);
}

float item_description_width(float available, float item_spacing) {
  // 600 available with spacing 8 leaves 306; 500 would leave 206 and is raised to 240.
  return std::max(available - 260.0f - 8.0f - 10.0f - 2.0f * item_spacing, 240.0f);
}

}  // namespace korva
