/*
 * Draws the whole body of one mission: a header panel, then one panel per pocket with a tinted
 * arrow between neighbours. The header holds the title, combat icons, tags, texts and the
 * mission's own note; a pocket panel holds its header, fold toggle, ore lines, group cards and
 * note. Fold state lives in the caller's set, keyed by mission id and pocket position, and a
 * pocket missing from it is open. Note buttons only add to the pending list, which is passed down
 * to the note editors together with the optional failure line.
 */
#include "views/missions/missions_body.h"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "text/font_registry.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/faction_colour.h"
#include "ui/pack_images.h"
#include "ui/theme.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "ui/tooltip.h"
#include "views/missions/mission_enemies.h"
#include "views/missions/mission_frames.h"
#include "views/missions/mission_notes.h"
#include "views/missions/mission_tags.h"
#include "views/missions/missions_logic.h"

namespace korva {
namespace {

constexpr Colour kPanelFill = colours::panel_fill;
constexpr Colour kWarningFill = colours::missions_warning_fill;
constexpr Colour kWarningText = colours::missions_warning_text;
constexpr Colour kLevelColour = colours::missions_level;
constexpr Colour kBodyText = colours::panel_text;
constexpr Colour kSubnetColour = colours::missions_subnet;
constexpr Colour kNoPocketColour = colours::hint_grey;
constexpr Colour kOpenColour = colours::missions_open;
constexpr Colour kFoldedColour = colours::missions_folded;
constexpr float kCombatIconSize = 22.5f;
constexpr float kPanelMargin = 12.0f;
constexpr Colour kGroupFill = colours::missions_group_fill;
constexpr Colour kTriggerFill = colours::missions_trigger_fill;
constexpr float kGroupMargin = 10.0f;
// The pocket's fold toggle: its picture's size, its centre below the panel's top,
// and the room between it and the open content.
constexpr float kToggleImage = 36.0f;
constexpr float kToggleDrop = 13.0f;
constexpr float kToggleGap = 4.0f;
StyledText strong(std::string_view text) { return coloured(text, theme().strong_text); }

// A label that takes only its own width, so further items can follow on its line.
Response inline_label(const StyledText& text) {
  return show_label(text, std::max(ImGui::GetContentRegionAvail().x, 1.0f));
}

// Border and rounding come from the theme; the caller chooses the fill and one margin used on both
// axes.
FrameStyle group_frame(Colour fill, float margin) {
  const WidgetVisuals& v = theme().non_interactive;
  return {fill, v.border, v.rounding, ImVec2(margin, margin)};
}

void show_image_with_tip(const PackImage& image, std::string_view tip) {
  show_tooltip(show_pack_image(image), tip_text(tip));
}

// Each icon is placed on the line of the item before it, so the caller has to draw its leading
// icon first. An empty list adds nothing.
void show_damage_types(const TextList& damage) {
  for (std::size_t i = 0; i < damage.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    ImGui::SameLine();
    show_image_with_tip(pack_image("damage/" + damage[i] + ".png", kCombatIconSize), damage_tip(damage[i]));
    ImGui::PopID();
  }
}

// Both icon lists number their IDs from 0, so the two scopes keep an offense icon apart from the
// defense icon at the same position.
void show_combat_profile(const Mission& mission) {
  ImGui::PushID("offense");
  show_image_with_tip(pack_image("combat/offense.png", kCombatIconSize), "Use");
  show_damage_types(mission.attributes.damage_to_deal);
  ImGui::PopID();
  ImGui::SameLine();
  inline_label(strong("|"));
  ImGui::SameLine();
  ImGui::PushID("defense");
  show_image_with_tip(pack_image("combat/defense.png", kCombatIconSize), "Resist");
  show_damage_types(mission.attributes.damage_dealt);
  ImGui::PopID();
}

void show_standing_warning() {
  begin_themed_frame({kWarningFill, {0.0f, kWarningFill}, 4.0f, ImVec2(10, 6)});
  // Leaves out the frame's right margin of 10. The empty item stretches the frame to this width
  // even when the text is shorter, and the label wraps at the same width.
  const float width = ImGui::GetContentRegionAvail().x - 10;
  ImGui::Dummy(ImVec2(std::max(width, 1.0f), 0));
  show_label(coloured(
                 "WARNING: Mission can cause loss of standing with a major faction. Read carefully.",
                 kWarningText),
             width);
  end_themed_frame();
}

void show_mission_header(const Mission& mission, const TextMap& factions, NoteEditBuffers& note_buffers,
                         std::vector<PendingNoteAction>& pending, const NoteRowLine* line) {
  if (mission_has_standing_risk(mission)) {
    show_standing_warning();
    ImGui::Dummy(ImVec2(0, 6));
  }
  // Taken after the warning, so the tag row lines up with the title and not with the warning above
  // it.
  const float top = ImGui::GetCursorScreenPos().y;
  ImGui::BeginGroup();
  StyledText title = coloured(mission.name, faction_colour(mission.enemy_faction));
  const TextStyleSpec heading = text_style(TextStyle::Heading);
  title.size = heading.size;
  title.family = heading.family;
  inline_label(title);
  ImGui::SameLine();
  show_faction_icon(mission.enemy_faction, 30, factions);

  inline_label(coloured("Level", theme().default_text));
  ImGui::SameLine();
  inline_label(coloured(std::to_string(mission.level), kLevelColour));
  ImGui::SameLine();
  inline_label(coloured("\u00b7 Part " + std::to_string(mission.part), theme().default_text));
  if (mission.attributes.mission_type) {
    ImGui::SameLine();
    inline_label(coloured("\u00b7 " + *mission.attributes.mission_type, theme().default_text));
  }
  show_combat_profile(mission);
  ImGui::EndGroup();
  // The title block and the tag row stand side by side. This is where the next line would start
  // under the block alone; the cursor later moves to the lower of this and the end of the tags, so
  // the description clears both even when the tags wrap onto more lines.
  const float below = ImGui::GetCursorScreenPos().y;
  ImGui::SameLine();
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top));
  show_tag_row(mission.tags, 25, &mission.blitz.method, true);
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, std::max(below, ImGui::GetCursorScreenPos().y)));

  ImGui::Dummy(ImVec2(0, 4));
  show_label(strong("Description"));
  show_label(coloured(double_line_breaks(mission.description), kBodyText));
  ImGui::Dummy(ImVec2(0, 6));
  StyledText subnet = coloured("KORVA Subnet Report", kSubnetColour);
  subnet.size = 13.5f;
  show_label(subnet);
  show_label(coloured(double_line_breaks(mission.subnet_report), kBodyText));
  ImGui::Dummy(ImVec2(0, 6));
  // An empty pocket position marks the mission's own note, as opposed to a pocket's.
  show_note_editor(NoteKey{mission.id, std::nullopt}, note_buffers, mission.notes, pending, line);
}

void show_pocket_header(const Pocket& pocket, const TextMap& factions) {
  ImGui::AlignTextToFramePadding();
  show_tooltip(inline_label(coloured("POCKET-" + std::to_string(pocket.index), theme().default_text)),
               tip_text(pocket.label));
  if (pocket.faction) {
    ImGui::SameLine();
    show_faction_icon(*pocket.faction, 20, factions);
  }
  ImGui::SameLine();
  show_tag_row(pocket.tags, 20, nullptr, true);
}

// Centred on the panel's width [left, right], its centre 13 units below the panel's
// top; returns true when clicked.
bool show_fold_toggle(float left, float right, float top, bool folded) {
  // The toggle is drawn out of the normal flow: the cursor is put back afterwards, so the content
  // continues from where the header left it. For a panel from 0 to 400 the picture spans x 182 to
  // 218.
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const float centre_x = (left + right) / 2;
  ImGui::SetCursorScreenPos(ImVec2(centre_x - kToggleImage / 2, top + kToggleDrop - kToggleImage / 2));
  PackImage image = pack_image(folded ? "expand.png" : "collapse.png", kToggleImage);
  image.tint = to_imu32(folded ? kFoldedColour : kOpenColour);
  const bool clicked = show_pack_image(image).clicked;
  probe_control(ControlKind::Toggle, folded ? "expand pocket" : "fold pocket");
  ImGui::SetCursorScreenPos(cursor);
  return clicked;
}

// Expects the panel's frame to be open already and the cursor at its content's top left. The
// folded flag is the state from before this frame's click, so a change made here shows in this
// panel on the next frame.
void show_pocket_panel(const Mission& mission, const Pocket& pocket, std::size_t i, bool folded,
                       const TextMap& factions, const TextMap& enemies, CollapsedPockets& collapsed,
                       NoteEditBuffers& note_buffers, std::vector<PendingNoteAction>& pending,
                       const NoteRowLine* line) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  // Read before the header moves the cursor, so the toggle is centred on the full content width.
  const float right = region_right();
  show_pocket_header(pocket, factions);
  // Uses the position in the mission's pocket list, not the index shown in the header; the arrows
  // and the body look pockets up by the same key.
  const std::pair<std::string, std::size_t> key{mission.id, i};
  // Opening a pocket returns at once and leaves its content to the next frame. Folding one still
  // draws the open content this time.
  if (show_fold_toggle(start.x, right, start.y, folded)) {
    if (folded) {
      collapsed.erase(key);
      return;
    }
    collapsed.insert(key);
  } else if (folded) {
    return;
  }
  // The toggle reaches below the header row: the open content starts under it.
  const float below_toggle = start.y + kToggleDrop + kToggleImage / 2 + kToggleGap;
  // The toggle ends 13 + 18 = 31 units below the start, and the gap makes it 35. A header that
  // already reaches lower is left alone.
  if (ImGui::GetCursorScreenPos().y < below_toggle) ImGui::SetCursorScreenPos(ImVec2(start.x, below_toggle));
  for (const Ore& ore : pocket.ore) show_label(coloured(ore_line(ore), theme().default_text));
  // Each pair of groups gets a table of its own, with the first group's position as its ID. Five
  // groups give tables at 0, 2 and 4, the last with its right cell empty.
  for (std::size_t g = 0; g < pocket.groups.size(); g += 2) {
    ImGui::PushID(static_cast<int>(g));
    if (ImGui::BeginTable("groups", 2, ImGuiTableFlags_SizingStretchSame)) {
      ImGui::TableNextRow();
      for (std::size_t c = 0; c < 2 && g + c < pocket.groups.size(); ++c) {
        const Group& group = pocket.groups[g + c];
        ImGui::TableSetColumnIndex(static_cast<int>(c));
        ImGui::PushID(static_cast<int>(g + c));
        {
          // The block closes the frame before the next column begins: the frame narrows the cell's
          // right edge and has to restore it while that cell is still current.
          const WideFrame frame(group_frame(group.modifiers.trigger ? kTriggerFill : kGroupFill, kGroupMargin));
          show_group_card(g + c, group, factions, enemies);
        }
        ImGui::PopID();
      }
      ImGui::EndTable();
    }
    ImGui::PopID();
  }
  ImGui::Dummy(ImVec2(0, 6));
  // The failure line goes to every editor; each one shows it only when the line's key is its own.
  show_note_editor(NoteKey{mission.id, i}, note_buffers, pocket.notes, pending, line);
}

void draw_pocket_arrow(Colour colour) {
  const float width = ImGui::GetContentRegionAvail().x;
  // Centres the 24 unit arrow: 400 available moves it 188 to the right. In a narrower space it
  // stays at the left edge.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((width - 24) / 2, 0.0f));
  PackImage arrow = pack_image("downarrow.png", 24);
  arrow.tint = to_imu32(colour);
  show_pack_image(arrow);
}

}  // namespace

void show_mission_body(const Mission& mission, const TextMap& factions, const TextMap& enemies,
                       CollapsedPockets& collapsed_pockets, NoteEditBuffers& note_buffers,
                       std::vector<PendingNoteAction>& pending, const NoteRowLine* line) {
  // Pocket positions repeat from mission to mission, so the mission id scopes all IDs below.
  ImGui::PushID(mission.id.c_str());
  {
    // The block ends the header panel before the separator, which then spans the full width again.
    const WideFrame panel(group_frame(kPanelFill, kPanelMargin));
    show_mission_header(mission, factions, note_buffers, pending, line);
  }
  ImGui::Separator();
  if (mission.pockets.empty()) {
    ImGui::Dummy(ImVec2(0, 6));
    StyledText none = coloured("NO POCKET CONTENTS ON RECORD", kNoPocketColour);
    none.size = 13.0f;
    none.family = bold_family();
    const ImVec2 size = ImGui::CalcTextSize(none.text.c_str());
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((ImGui::GetContentRegionAvail().x - size.x) / 2, 0.0f));
    inline_label(none);
    ImGui::Dummy(ImVec2(0, 6));
  }
  for (std::size_t i = 0; i < mission.pockets.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    if (i > 0) {
      // The arrow takes the colour of the pocket above it. That pocket's toggle has already run in
      // this frame, so a click recolours the arrow at once.
      draw_pocket_arrow(collapsed_pockets.count({mission.id, i - 1}) ? kFoldedColour : kOpenColour);
    }
    ImGui::Dummy(ImVec2(0, 6));
    // Copied before the panel is drawn, because the toggle inside may change the set.
    const bool folded = collapsed_pockets.count({mission.id, i}) > 0;
    {
      const WideFrame panel(group_frame(kPanelFill, kPanelMargin));
      show_pocket_panel(mission, mission.pockets[i], i, folded, factions, enemies, collapsed_pockets, note_buffers,
                        pending, line);
    }
    ImGui::PopID();
  }
  ImGui::PopID();
}

}  // namespace korva
