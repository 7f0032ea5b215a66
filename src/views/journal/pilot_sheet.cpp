/*
 * Draws the pilot's sheet as a square portrait with a column of text lines beside it, or a centred
 * placeholder when there is no pilot. Each text line is a label given an id of its own, and the
 * response it returns is what a hover card hangs on. Lines whose text is empty are left out, so a
 * sparse profile gives a shorter column without gaps. Nothing is kept between frames: the caller
 * passes in the profile, the looked-up records and the texture.
 */
#include "views/journal/pilot_sheet.h"

#include <string>

#include <imgui.h>

#include "text/game_markup.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/faction_colour.h"
#include "ui/theme_colours.h"
#include "ui/tooltip.h"
#include "views/journal/journal_logic.h"

namespace korva {
namespace {

constexpr Colour kGrey = colours::journal_grey;
constexpr Colour kNameColour = colours::panel_text;
constexpr Colour kBloodlineColour = colours::parchment;
constexpr float kCardWidth = 380;

// The text is laid out inside the callback because its line breaks depend on the width the tooltip
// offers, capped here at kCardWidth.
void markup_card(const Response& response, const std::string& text) {
  if (text.empty()) return;
  show_tooltip_body(response, [&text](float width) {
    show_rich_label(layout_game_markup(text, 13, kTipTextColour), std::min(width, kCardWidth));
  });
}

void plain_card(const Response& response, const std::string& text) {
  if (!text.empty()) show_tooltip(response, tip_text(text));
}

// The id is hashed under the current ImGui ID stack, so two lines of one sheet need different `id`
// strings.
Response sheet_line(const char* id, float size, bool bold, const std::string& text, Colour colour) {
  Response response = show_label(style_text(size, bold, text, colour));
  response.id = ImGui::GetID(id);
  return response;
}

void show_pilot_details(const CharProfile& p, const NamedDesc& race, const NamedDesc& bloodline,
                        const NamedDescMap& npc_factions) {
  markup_card(sheet_line("name", 22, true, p.name, kNameColour), p.bio);
  const std::string_view militia = militia_faction(p.corp_name);
  if (!militia.empty())
    sheet_line("militia", 12, true, std::string(militia) + " MILITIA", faction_colour(militia));
  if (!race.n.empty()) plain_card(sheet_line("race", 15, false, race.n, faction_colour(race_faction_name(race.n))), race.d);
  if (!bloodline.n.empty()) plain_card(sheet_line("bloodline", 14, false, bloodline.n, kBloodlineColour), bloodline.d);
  ImGui::Dummy(ImVec2(0, 4));
  if (!p.birthday.empty()) sheet_line("born", 12, false, "BORN " + p.birthday, kGrey);
  if (!p.start_corp.empty()) {
    // The map is keyed by the id's decimal text, so the number is converted first. An unknown
    // faction, or one without a name, leaves the line grey.
    const auto faction = npc_factions.find(std::to_string(p.start_corp_faction));
    const Colour colour =
        faction != npc_factions.end() && !faction->second.n.empty() ? faction_colour(faction->second.n) : kGrey;
    markup_card(sheet_line("started", 12, false, "STARTED WITH " + p.start_corp, colour), p.start_corp_desc);
  }
  if (!p.corp_name.empty()) sheet_line("now", 12, false, "NOW " + p.corp_name, kGrey);
}

}  // namespace

// Returns a copy, so the result stays valid if the map changes later.
NamedDesc named_desc_or_empty(const NamedDescMap& map, std::uint64_t id) {
  const auto it = map.find(std::to_string(id));
  if (it == map.end()) return NamedDesc{};
  return it->second;
}

void show_pilot_sheet(const CharProfile& profile, const NamedDesc& race, const NamedDesc& bloodline,
                      const NamedDescMap& npc_factions, const std::optional<Texture>& portrait) {
  // Taken before the picture is placed, since placing it moves the cursor. The fill, the probe and
  // the frame all use this rectangle.
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + kPortraitSide, min.y + kPortraitSide);
  ImDrawList& list = *ImGui::GetWindowDrawList();
  if (portrait) {
    ImGui::Image(portrait->id, ImVec2(kPortraitSide, kPortraitSide));
    probe_image("portrait", ImRect(min, max));
  } else {
    list.AddRectFilled(min, max, to_imu32(colours::portrait_fill), 4);
    // Claims the same square as the picture would, so the text column starts at the same place
    // either way.
    ImGui::Dummy(ImVec2(kPortraitSide, kPortraitSide));
  }
  // Drawn after the picture so that the frame lies on top of its edges.
  list.AddRect(min, max, to_imu32(bloodline_colour(bloodline.n)), 4, 0, 2);
  ImGui::SameLine(0, 12);
  // Without the group only the first line would stand beside the portrait, and the next would go
  // back to the left margin.
  ImGui::BeginGroup();
  show_pilot_details(profile, race, bloodline, npc_factions);
  ImGui::EndGroup();
}

void show_no_pilot() {
  ImGui::Dummy(ImVec2(0, 24));
  const StyledText text = style_text(15, false, "No pilot imported yet.", colours::hint_grey);
  const TextLayout layout = layout_gui_text(plain_rich_text(text.text, resolve_style(text, label_defaults())));
  // Half of the spare width goes to the left: 160 units of text in 400 move in by 120. Text wider
  // than the room starts at the margin.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - layout.size.x) * 0.5f));
  add_text_layout(layout);
}

}  // namespace korva
