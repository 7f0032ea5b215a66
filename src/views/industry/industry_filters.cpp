#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "text/font_registry.h"
#include "text/text_format.h"
#include "text/text_styles.h"
#include "ui/detail_box.h"
#include "ui/themed.h"
#include "views/industry/industry_state.h"
#include "views/industry/industry_views.h"

namespace korva {

namespace {

constexpr float kClassComboWidth = 195.5f;
constexpr float kSubtypeComboWidth = 230.0f;
constexpr float kTypeComboMinWidth = 60.0f;
// The tallest each list grows before it scrolls.
constexpr float kClassListHeight = 600.0f;
constexpr float kTypeListHeight = 400.0f;
constexpr float kSubtypeListHeight = 600.0f;

// The face of a box `width` wide: truncate_chars of the text at `limit`, shortened
// further (still ending in "..") while it is wider than the box leaves it, so a long
// name never runs under the arrow.
std::string face_fitting(const std::string& text, std::size_t limit, float width) {
  const TextStyleSpec body = text_style(TextStyle::Button);
  ImFont* font = font_for(body.family, body.size);
  const float height = body.size + 2 * 3.0f + 2;  // the box's padding and border, as the combo draws it
  std::string face = truncate_chars(text, limit);
  for (std::size_t n = limit; font != nullptr && n > 3; --n) {
    face = truncate_chars(text, n);
    const float face_width = font->CalcTextSizeA(body.size, FLT_MAX, 0, face.data(), face.data() + face.size()).x;
    if (combo_box_width(0, face_width, height, true) <= width) break;
  }
  return face;
}

// One filter combo: "-" then the choices, listed only while the list is open (each
// list's labels made once, kept in the App); a pick stores the full text.
void filter_combo(const char* id, App& app, std::optional<std::string>& filter, IndustryList list, std::size_t limit,
                  float width, float list_height) {
  const std::string face = face_fitting(filter ? *filter : std::string("-"), limit, width);
  ComboOptions options;
  options.max_list_height = list_height;
  if (!begin_themed_combo(id, face, width, paint_combo_arrow, options)) return;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
  if (themed_combo_item("-", !filter)) filter.reset();
  // A kept list stays where it is when a pick below changes the filters.
  const IndustryChoiceList& choices = industry_choice_list(app, list);
  const std::vector<std::string>& entries = choices.entries;
  const std::vector<std::string>& labels = choices.labels;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    ImGui::PushID(entries[k].c_str());
    if (themed_combo_item(labels[k], filter == entries[k], 0.0f, entries[k])) filter = entries[k];
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
  end_themed_combo();
}

float title_width(std::string_view text) { return layout_text_line(text, kTitleSize, kTitleColour).size.x; }

}  // namespace

void show_industry_filters(App& app) {
  IndustryState& part = industry_part(app);
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  show_label(title_text("CLASS"), title_width("CLASS") + 1);
  ImGui::SameLine();
  filter_combo("industry_class", app, part.industry_class, IndustryList::Class, kClassChoiceChars, kClassComboWidth,
               kClassListHeight);
  ImGui::SameLine();
  show_label(title_text("TYPE"), title_width("TYPE") + 1);
  ImGui::SameLine();
  const float type_width = std::max(ImGui::GetContentRegionAvail().x - kSubtypeComboWidth - title_width("SUBTYPE") -
                                        2 * spacing - 2,
                                    kTypeComboMinWidth);
  filter_combo("industry_type", app, part.industry_type, IndustryList::Type, kTypeChoiceChars, type_width,
               kTypeListHeight);
  ImGui::SameLine();
  show_label(title_text("SUBTYPE"), title_width("SUBTYPE") + 1);
  ImGui::SameLine();
  filter_combo("industry_subtype", app, part.industry_subtype, IndustryList::Subtype, kSubtypeChoiceChars,
               kSubtypeComboWidth, kSubtypeListHeight);
}

void show_no_industry_data() {
  ImGui::Dummy(ImVec2(0, 24));
  show_centred_label(weak_text("No industry data packed (db/industry.json)."));
}

}  // namespace korva
