#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include <imgui.h>
#include <imgui_internal.h>

#include "data_pack/data_pack.h"
#include "feeds/character_import.h"
#include "shell/app.h"
#include "shell/pilot_file_state.h"
#include "shell/tab_dispatcher.h"
#include "shell/window_runner.h"
#include "store/store_operations.h"
#include "text/fit_text.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "ui/clock_text.h"
#include "ui/look_button.h"
#include "ui/middle_cut.h"
#include "ui/pack_images.h"
#include "ui/texture_cache.h"
#include "ui/theme.h"
#include "ui/theme_colours.h"
#include "ui/tooltip.h"
#include "views/journal/journal_entries.h"
#include "views/journal/journal_logic.h"
#include "views/journal/journal_state.h"
#include "views/journal/journal_windows.h"
#include "views/journal/pilot_sheet.h"

namespace korva {
namespace {

constexpr Colour kRecordTint = colours::journal_record_tint;
constexpr Colour kMessageColour = colours::message_orange;
const ImVec2 kRecordArea(92, 96);

void paint_import_spinner(ImVec2 centre) {
  const float t = static_cast<float>(ImGui::GetTime());
  ImVec2 points[29];
  for (int j = 0; j < 28; ++j) {
    const float angle = 2.2f * t + 2.0f * std::numbers::pi_v<float> * 0.45f * static_cast<float>(j) / 28.0f;
    points[j] = ImVec2(centre.x + 32 * std::cos(angle), centre.y + 32 * std::sin(angle));
  }
  const float last = 2.2f * t + 0.9f * std::numbers::pi_v<float>;
  points[28] = ImVec2(centre.x + 32 * std::cos(last), centre.y + 32 * std::sin(last));
  ImGui::GetWindowDrawList()->AddPolyline(points, 29, to_imu32(colours::clock_green), 0, 2.5f);
  request_continuous_frames();
}

namespace {

void show_record_button(App& app) {
  JournalState& part = journal_part(app);
  const ImVec2 flow = ImGui::GetCursorPos();
  const float right = ImGui::GetWindowContentRegionMax().x;
  ImGui::SetCursorPos(ImVec2(right - kRecordArea.x, flow.y));
  ImGui::BeginChild("##record_button", kRecordArea, false, ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
  const bool has_pilot = app.character.has_value();
  const Colour tint = has_pilot ? kRecordTint : colours::white;
  const std::string_view label = has_pilot ? "Delete\nRecord" : "Import\nCharacter";
  const std::string_view control_label = has_pilot ? "Delete Record" : "Import Character";
  const float centre_x = ImGui::GetWindowPos().x + kRecordArea.x * 0.5f;
  // While an import runs the button opens the import window again, where the
  // import can be called off.
  bool clicked = false;
  Response response;
  if (picture_packed("ui/character.png")) {
    PackImage image = pack_image("ui/character.png", 52);
    image.tint = to_imu32(tint);
    ImGui::SetCursorPosX((kRecordArea.x - 52) * 0.5f);
    response = show_pack_image_button(image, control_label);
    clicked = response.clicked;
    float y = ImGui::GetItemRectMax().y + 2;
    std::size_t start = 0;
    while (start <= label.size()) {
      const std::size_t end = std::min(label.find('\n', start), label.size());
      const StyledText line = style_text(11, true, label.substr(start, end - start), tint);
      const TextLayout layout = layout_gui_text(plain_rich_text(line.text, resolve_style(line, label_defaults())));
      paint_text_layout(*ImGui::GetWindowDrawList(), ImVec2(centre_x - layout.size.x * 0.5f, y), layout);
      y += layout.size.y;
      start = end + 1;
    }
  } else {
    clicked = look_button(
        "record", control_label, ImVec2(kRecordArea.x, 28),
        ButtonLook{.font_size = 13, .bold = true, .text = tint, .fill = colours::button_fill, .border = colours::button_border});
    response = item_response();
  }
  show_tooltip(response, tip_text(has_pilot            ? "Delete this pilot's record, notes and journal"
                                  : part.import_pending ? "An import is running: open it to call it off"
                                                       : "Import character from EVE"));
  if (clicked) (has_pilot ? part.delete_window_open : part.import_window_open) = true;
  if (part.import_pending) paint_import_spinner(ImVec2(centre_x, ImGui::GetWindowPos().y + 26));
  ImGui::EndChild();
  ImGui::SetCursorPos(flow);
}

void show_journal_windows(App& app) {
  JournalState& part = journal_part(app);
  if (part.delete_window_open) {
    // Once the erase went ahead and left something, RESTART is the only way on: no
    // close box (nor does Escape close it).
    bool open = true;
    bool* close_box = erase_leftovers().empty() ? &open : nullptr;
    if (begin_centred_window("DELETE RECORD", close_box, 15, true, kRecordTint))
      show_delete_pilot_warning(part.delete_window_open, app.erase_refused);
    end_centred_window();
    if (!open) {
      part.delete_window_open = false;
      app.erase_refused.reset();
    }
  }
  if (part.import_window_open) {
    bool open = true;
    if (begin_centred_window("IMPORT CHARACTER", &open, 15, true, std::nullopt)) show_import_panel(app);
    end_centred_window();
    if (!open) part.import_window_open = false;
  }
}

// Makes the portrait texture once per imported profile. A picture too large is
// dropped from the profile, so the sheet shows without it from now on.
void ensure_portrait(App& app) {
  JournalState& part = journal_part(app);
  if (part.portrait_texture || app.character->portrait.empty()) return;
  const NamedTextureLoad load = load_texture_from_bytes("portrait", app.character->portrait,
                                                         static_cast<int>(portrait_max_side), TextureFilter::Linear);
  if (load.status == NamedTextureStatus::BadDimensions) {
    drop_rejected_portrait(app);
    return;
  }
  if (load.status == NamedTextureStatus::Loaded) part.portrait_texture = load.texture;
}

constexpr const char* kEntriesRegion = "##journal_entries";

// One line, cut at its end to the width and whole on hover, in the middle of the
// band [top, bottom); the cursor is left where it was.
void show_band_line(const std::string& text, float top, float bottom) {
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  RunStyle style;
  style.size = 13;
  style.colour = theme().warning;
  GuiTextMeasure measure;
  const std::string shown = cut_at_end_to_width(text, ImGui::GetContentRegionAvail().x, style, measure);
  const TextLayout layout = layout_gui_text(plain_rich_text(shown, style));
  ImGui::SetCursorScreenPos(ImVec2(cursor.x, top + std::max(0.0f, (bottom - top - layout.size.y) * 0.5f)));
  add_text_layout(layout);
  whole_text_on_hover("save_failed", text, shown != text);
  ImGui::SetCursorScreenPos(cursor);
}

// Whether the entries' region had more to show than its height in the frame before.
bool entries_scroll_before() {
  ImGuiWindow* parent = ImGui::GetCurrentWindow();
  char name[256];
  std::snprintf(name, sizeof name, "%s/%s_%08X", parent->Name, kEntriesRegion, parent->GetID(kEntriesRegion));
  const ImGuiWindow* region = ImGui::FindWindowByName(name);
  return region != nullptr && region->ScrollMax.y > 0;
}

}  // namespace

void show_journal_arm(App& app) {
  JournalState& part = journal_part(app);
  take_import_result(app, format_stardate());
  show_record_button(app);
  show_journal_windows(app);
  // Wrapped left of the record button: a transport or JSON error can be longer than
  // the row.
  const float message_width = ImGui::GetContentRegionAvail().x - kRecordArea.x - ImGui::GetStyle().ItemSpacing.x;
  if (!part.import_message.empty())
    show_label(style_text(15, false, part.import_message, kMessageColour), std::max(message_width, 60.0f));
  ImGui::Dummy(ImVec2(0, 10));
  if (!app.character) {
    ImGui::BeginGroup();
    show_no_pilot();
    ImGui::EndGroup();
    return;
  }
  ensure_portrait(app);
  const CharProfile profile = *app.character;
  const NamedDesc race = named_desc_or_empty(part.races, profile.race_id);
  const NamedDesc bloodline = named_desc_or_empty(part.bloodlines, profile.bloodline_id);
  show_pilot_sheet(profile, race, bloodline, part.npc_factions, part.portrait_texture);
  // The band between the sheet and the report buttons: a separator, or, while a
  // change's save has failed, the line that says so in its place. Either takes the
  // same room, so nothing below moves when the line comes or goes.
  const float band_top = ImGui::GetCursorScreenPos().y;
  const std::optional<std::string> failed = failed_save_since(app, part.journal_save_pressed_at);
  ImGui::Dummy(ImVec2(0, 10));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 6));
  if (failed) {
    ImGui::Dummy(ImVec2(0, 0));  // the room the separator takes in the layout
  } else {
    ImGui::Separator();
  }
  ImGui::PopStyleVar();
  ImGui::Dummy(ImVec2(0, 8));
  if (failed) show_band_line(*failed, band_top, ImGui::GetCursorScreenPos().y);
  // Each stamp is taken before its save is asked for (see failed_save_since).
  const auto before_saving = std::chrono::steady_clock::now();
  if (show_report_kinds(538, 14, 170, part.journal)) part.journal_save_pressed_at = before_saving;
  ImGui::Dummy(ImVec2(0, 8));
  bool changed = false;
  std::optional<std::size_t> delete_request;
  // The scroll bar's room is kept while the entries fit (the bar hidden then), so
  // adding or removing one never moves the others sideways.
  const bool scrolls = entries_scroll_before();
  if (!scrolls) {
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, to_imvec4(colours::transparent));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, to_imvec4(colours::transparent));
  }
  ImGui::BeginChild(kEntriesRegion, ImVec2(0, 0), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
  if (!scrolls) ImGui::PopStyleColor(2);
  show_journal_entries(part.journal, changed, delete_request);
  ImGui::EndChild();
  if (remove_entry(part.journal, delete_request)) {
    forget_entry_edit_history();
    changed = true;
  }
  if (changed) {
    part.journal_save_pressed_at = std::chrono::steady_clock::now();
    store_set_journal(part.journal);
  }
}

// The pilot's entries from the record; the pilot sheet's tables from the database.
void start_journal_arm(App& app, TabStart& start) {
  app.tabs.journal = make_tab_part<JournalState>();
  JournalState& part = journal_part(app);
  part.journal = start.store.journal;
  part.races = std::move(start.db.races);
  part.bloodlines = std::move(start.db.bloodlines);
  part.npc_factions = std::move(start.db.npc_factions);
}

}  // namespace

TabArm journal_arm() { return {.show = show_journal_arm, .start = start_journal_arm}; }

}  // namespace korva
