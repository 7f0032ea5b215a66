#include "views/root/root_sections.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <filesystem>
#include <system_error>

#include <imgui.h>

#include "chat_logs/chat_log_folders.h"
#include "data_pack/data_pack.h"
#include "platform/folder_picker.h"
#include "shell/app.h"
#include "shell/pilot_file_state.h"
#include "shell/pilot_notices.h"
#include "store/kept_files.h"
#include "store/pilot_store.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "text/response.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/erase_warning.h"
#include "ui/look_button.h"
#include "ui/middle_cut.h"
#include "ui/pack_images.h"
#include "ui/text_field.h"
#include "ui/texture_cache.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "views/root/local_data.h"
#include "views/root/root_logic.h"
#include "views/root/root_state.h"

namespace korva {
namespace {

constexpr float kCardMargin = 12;
constexpr Colour kNoteColour = colours::root_note;
constexpr Colour kFoldColour = colours::fold_green;
// The longest LOCAL DATA's list of kept files stands before it scrolls, in lines.
constexpr std::size_t kKeptListLines = 5;

RunStyle note_style(Colour colour) {
  RunStyle style;
  style.size = 12;
  style.colour = colour;
  return style;
}

// The note's rows centred in the column; at least `min_height` tall.
void centred_note(std::string_view text, float width, Colour colour, float min_height = 0) {
  const RunStyle style = note_style(colour);
  const TextLayout layout = layout_gui_text(plain_rich_text(text, style), width);
  // Each row centred in the column.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImDrawList& list = *ImGui::GetWindowDrawList();
  for (std::size_t r = 0; r < layout.rows.size(); ++r) {
    TextLayout row = layout_gui_text(plain_rich_text(
        std::string_view(layout.text).substr(layout.rows[r].byte_begin, layout.rows[r].byte_end - layout.rows[r].byte_begin), style));
    paint_text_layout(list, ImVec2(origin.x + std::max(0.0f, (width - row.size.x) * 0.5f), origin.y + layout.rows[r].top), row);
  }
  ImGui::Dummy(ImVec2(width, std::max(layout.size.y, min_height)));
}

// The usual folder to take: one that holds Local logs before one that holds none.
std::optional<std::string> found_chat_log_folder() {
  if (const std::optional<std::filesystem::path> folder = pick_chat_log_folder(chat_log_folder_candidates()))
    return path_text(*folder);
  return std::nullopt;
}

}  // namespace

float begin_root_card(std::string_view id) {
  ImGui::PushID(id.data(), id.data() + id.size());
  const float avail = ImGui::GetContentRegionAvail().x;
  const float outer = std::min(avail, kRootCardWidth);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - outer) * 0.5f));
  const Theme& t = theme();
  begin_themed_frame(FrameStyle{.fill = colours::panel_fill,
                                .border = t.non_interactive.border,
                                .rounding = t.non_interactive.rounding,
                                .inner_margin = ImVec2(kCardMargin, kCardMargin)});
  const float width = outer - 2 * kCardMargin;
  ImGui::PushItemWidth(width);
  return width;
}

void end_root_card() {
  ImGui::PopItemWidth();
  end_themed_frame();
  ImGui::PopID();
}

void show_reset_device_button(bool& reset_window_open) {
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - 180) * 0.5f));
  if (look_button("reset_device", "RESET DEVICE", ImVec2(180, 30),
                  ButtonLook{.font_size = 13,
                             .bold = true,
                             .text = colours::warning_title,
                             .fill = colours::reset_fill,
                             .border = colours::reset_border}))
    reset_window_open = true;
}

namespace {

// The longest each of RESET DEVICE's lists stands before it scrolls, in lines.
constexpr std::size_t kResetListLines = 6;

// One group of RESET DEVICE's list: its note, then a line for each file of `kinds`
// with its tick box and its path, cut in the middle to the line so the file's own
// name and time stay, whole on hover; scrolled inside the window when long.
void show_reset_group(std::string_view id, std::string_view note, std::vector<ResetFileLine>& files,
                      std::initializer_list<ResetFile::Kind> kinds) {
  const auto of_group = [&](const ResetFileLine& f) { return std::find(kinds.begin(), kinds.end(), f.kind) != kinds.end(); };
  if (std::none_of(files.begin(), files.end(), of_group)) return;
  show_label(StyledText{std::string(note), {}, {}, theme().warning}, kResetWarningWidth);
  ImGui::Dummy(ImVec2(0, 4));
  const RunStyle read_next = note_style(theme().warning);
  const float row = ImGui::GetFrameHeight();
  const float gap = ImGui::GetStyle().ItemSpacing.y;
  // Its rows at the narrowest the line can be (beside a scroll bar).
  const float narrowest = kResetWarningWidth - ImGui::GetStyle().ScrollbarSize - row - ImGui::GetStyle().ItemSpacing.x;
  const float said = layout_gui_text(plain_rich_text(kResetReadNext, read_next), narrowest).size.y;
  float content = -gap;
  for (const ResetFileLine& f : files)
    if (of_group(f)) content += row + gap + (f.kind == ResetFile::Kind::ReadNext ? said + gap : 0);
  const float room = begin_scrolled_rows(id, kResetWarningWidth, content,
                                         static_cast<float>(kResetListLines) * (row + gap) - gap);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!of_group(files[i])) continue;
    ImGui::PushID(static_cast<int>(i));
    themed_checkbox("##erase_too", files[i].ticked);
    probe_control(ControlKind::Toggle, files[i].path);
    ImGui::SameLine();
    const float line = room - ImGui::GetFrameHeight() - ImGui::GetStyle().ItemSpacing.x;
    show_path_line("aside_file", files[i].path, line, resolve_style(StyledText{}, label_defaults()));
    // Left unticked, this one is the record after the restart: said on its line.
    if (files[i].kind == ResetFile::Kind::ReadNext) {
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + room - line);  // under the path, not the tick box
      show_label(StyledText{std::string(kResetReadNext), read_next.size, {}, theme().warning}, line);
    }
    ImGui::PopID();
  }
  end_scrolled_rows();
  ImGui::Dummy(ImVec2(0, 10));
}

}  // namespace

void show_reset_warning(bool& reset_window_open, std::vector<ResetFileLine>& aside_files,
                        std::vector<EraseLeftover>& left, std::optional<std::string>& refused) {
  // Each goes only when ticked here by name: what the program set aside (another
  // pilot's file, a file that could not be read, one that took the pilot file's
  // place), and every file in its data folder that it did not make.
  const auto show_aside_files = [&] {
    show_reset_group("set_aside_list", kResetAsideFilesNote, aside_files, {ResetFile::Kind::SetAside});
    show_reset_group("not_the_apps_list", kResetOtherFilesNote, aside_files,
                     {ResetFile::Kind::ReadNext, ResetFile::Kind::NotTheApps});
  };
  const EraseWarning look{.warning = StyledText{std::string(kResetDeviceWarning), {}, {}, {}},
                          .width = kResetWarningWidth,
                          .button_id = "delete_all",
                          .button_width = 130};
  switch (show_erase_warning(look, erase_leftovers_text(left), refused ? erase_refusal_text(*refused) : std::string(),
                             show_aside_files)) {
    case EraseChoice::Erase: {
      std::vector<std::filesystem::path> chosen;
      for (const ResetFileLine& file : aside_files)
        if (file.ticked) chosen.emplace_back(file.path);
      if (erase_record(true, chosen).empty()) restart_now();
      left = erase_leftovers();
      refused = erase_refusal();
      break;
    }
    case EraseChoice::Restart: restart_now(); break;
    case EraseChoice::Cancel:
      reset_window_open = false;
      refused.reset();
      break;
    case EraseChoice::None: break;
  }
}

void show_market_section(App& app) {
  const float width = begin_root_card("market_network");
  const float left = ImGui::GetCursorPosX();
  show_label(title_text("MARKET NETWORK"), kNoWrap);
  ImGui::SameLine();
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), left + width - 220));
  std::uint64_t working = app.market_hub;
  if (begin_themed_combo("##market_hub", hub_label(app.market_hub), 220, paint_combo_arrow)) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
    for (std::uint64_t i = 0; i < 5; ++i) {
      ImGui::PushID(static_cast<int>(i));
      if (themed_combo_item(hub_label(i), i == app.market_hub) && i != app.market_hub) working = i;
      ImGui::PopID();
    }
    ImGui::PopStyleVar();
    end_themed_combo();
  }
  change_market_hub(app, working);
  ImGui::Dummy(ImVec2(0, 4));
  centred_note("Sampled by region, so this is the cheapest sell order anywhere in that region rather than at the "
               "station itself. Switching drops the prices already held and starts the sweep again.",
               width, kNoteColour);
  end_root_card();
}

namespace {

// One answer to a card's question: its button's id, label and width.
struct Answer {
  std::string_view id;
  std::string_view label;
  float width;
};
// The two answers, centred in the column: the first acts on the files (in the danger
// colour), the second leaves everything. Which was pressed: true for the first.
std::optional<bool> question_answers(float width, const Answer& acts, const Answer& leaves) {
  const float both = acts.width + ImGui::GetStyle().ItemSpacing.x + leaves.width;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - both) * 0.5f));
  std::optional<bool> pressed;
  if (look_button(acts.id, acts.label, ImVec2(acts.width, 28),
                  ButtonLook{.font_size = 12, .bold = true, .text = colours::danger_text}))
    pressed = true;
  ImGui::SameLine();
  if (look_button(leaves.id, leaves.label, ImVec2(leaves.width, 28), ButtonLook{.font_size = 12, .bold = true}))
    pressed = false;
  return pressed;
}

// The kept files' rows: a Remove button (or, once removed, the word), the path cut in
// the middle to the row, whole on hover, and a mark on one that cannot be opened.
void show_kept_file_rows(App& app, float width) {
  RootState& part = root_part(app);
  const RunStyle path_style = note_style(colours::path_grey);
  const RunStyle mark_style = note_style(theme().warning);
  const ImVec2 button(64, 20);
  // Whole points from row to row, so the region (the toolkit sizes it in whole
  // points) holds the last row whole.
  const float pitch = std::round(button.y + ImGui::GetStyle().ItemSpacing.y);
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const auto height = [&](std::size_t rows) { return static_cast<float>(rows) * pitch - (pitch - button.y); };
  const float room = begin_scrolled_rows("kept_files_list", width, height(app.kept_found.size()), height(kKeptListLines));
  const TextLayout cannot_open = layout_gui_text(plain_rich_text(kKeptCannotOpen, mark_style));
  // The texts stand in the middle of the button's height; every row is as tall.
  const float text_down = std::floor((button.y - layout_gui_text(plain_rich_text("Ag", path_style)).size.y) * 0.5f);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  for (std::size_t i = 0; i < app.kept_found.size(); ++i) {
    const KeptFile& file = app.kept_found[i];
    ImGui::PushID(static_cast<int>(i));
    const float row_top = origin.y + static_cast<float>(i) * pitch;
    ImGui::SetCursorScreenPos(ImVec2(origin.x, row_top));
    const bool removed = std::find(part.kept_removed.begin(), part.kept_removed.end(), file.path) != part.kept_removed.end();
    if (removed) {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const TextLayout word = layout_gui_text(plain_rich_text("removed", path_style));
      paint_text_layout(*ImGui::GetWindowDrawList(),
                        ImVec2(at.x + (button.x - word.size.x) * 0.5f, at.y + (button.y - word.size.y) * 0.5f), word);
      ImGui::Dummy(button);
    } else if (look_button("remove_kept_file", "Remove", button, ButtonLook{.font_size = 12})) {
      ask_to_remove_kept_file(app, file);
    }
    const float mark = file.opens || removed ? 0 : cannot_open.size.x + spacing;
    const float line = std::max(20.0f, room - button.x - spacing - mark);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + button.x + spacing, row_top + text_down));
    show_path_line("kept_path", path_text(file.path), line, path_style);
    if (mark > 0) {
      ImGui::SetCursorScreenPos(ImVec2(origin.x + room - cannot_open.size.x, row_top + text_down));
      add_text_layout(cannot_open);
    }
    ImGui::PopID();
  }
  end_scrolled_rows();
}

}  // namespace

void show_local_data_card(App& app) {
  RootState& part = root_part(app);
  // The chooser's answer first, so this frame shows what came of it.
  if (const std::optional<FolderChoice> answer = take_folder_answer(app.folder_ask, ChooserFor::PilotFolder)) {
    if (answer->kind == FolderChoice::Kind::Chosen) move_pilot_file_to(app, pilot_file_in(answer->folder));
  }
  age_pilot_path_note(app, ImGui::GetTime());
  const float width = begin_root_card("local_data");
  const float left = ImGui::GetCursorPosX();
  show_label(title_text("LOCAL DATA"), kNoWrap);
  ImGui::SameLine();
  // Each press on the card is its next action: the last one's note goes.
  if (look_button("browse", "Browse", ImVec2(70, 24), ButtonLook{}) &&
      ask_for_folder(app.folder_ask, ChooserFor::PilotFolder))
    clear_pilot_path_note(app);
  ImGui::SameLine();
  if (look_button("default", "Default", ImVec2(70, 24), ButtonLook{}))
    move_pilot_file_to(app, default_pilot_store_path());
  ImGui::SameLine();
  const float field_width = std::max(40.0f, left + width - ImGui::GetCursorPosX());
  if (text_field("##pilot_path", app.pilot_path_input, "path to the .korva file", ImVec2(field_width, 0))) {
    // A new path: the answer (or the question) about the last one no longer applies.
    clear_pilot_path_note(app);
    part.pilot_move_asked.clear();
  }
  const bool entered = ImGui::IsItemDeactivated() &&
                       (ImGui::IsKeyPressedMap(ImGuiKey_Enter) || ImGui::IsKeyPressedMap(ImGuiKey_KeyPadEnter));
  field_text_on_hover("pilot_path_whole", app.pilot_path_input,
                      field_width - 2 * ImGui::GetStyle().FramePadding.x);
  if (entered) use_typed_pilot_path(app);
  ImGui::Dummy(ImVec2(0, 4));
  const std::string current = path_text(app.pilot_path);
  const auto warning_note = [&](std::string_view id, std::string_view text, std::vector<std::string> paths,
                                float min_height = 0) {
    paths.push_back(current);  // any note may name where the pilot file is
    show_text_naming_paths(id, text, paths, width,
                           PathTextLook{.style = note_style(theme().warning), .centred = true, .min_height = min_height});
  };
  if (!part.pilot_move_asked.empty()) {
    // Nothing changes until the player says which.
    warning_note("move_question", pilot_move_question(part.pilot_move_asked, app.pilot_path, app.location_file_path),
                 {path_text(part.pilot_move_asked), path_text(app.location_file_path)});
    ImGui::Dummy(ImVec2(0, 4));
    if (const std::optional<bool> replace =
            question_answers(width, {"replace_it", kReplaceButton, 120}, {"leave_everything", kLeaveButton, 140}))
      answer_pilot_move(app, *replace);
    end_root_card();
    return;
  }
  // What went wrong with the pilot file is said here, where it is, before anything
  // else; all of it from memory.
  bool warned = false;
  if (folder_asked_by(app.folder_ask, ChooserFor::PilotFolder)) {
    centred_note("The folder chooser is open: the pilot file moves to the folder you choose there.", width,
                 kNoteColour);
    warned = true;
  }
  if (app.unlocked_why) {
    std::vector<std::string> named;
    for (const std::filesystem::path& path : app.unlocked_why->paths) named.push_back(path_text(path));
    warning_note("unlocked", unlocked_notice_text(*app.unlocked_why), std::move(named));
    warned = true;
  }
  if (const std::optional<std::string> notice = pilot_file_notice(app)) {
    warning_note("status_path", *notice,
                 {path_text(app.location_file.file), path_text(app.pilot_status.path),
                  path_text(app.pilot_status.kept_as), path_text(app.pilot_status.folder)});
    if (app.pilot_on_hold && !app.pilot_status.not_pilot_file) {  // only another folder helps such a file
      ImGui::Dummy(ImVec2(0, 4));
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - 238) * 0.5f));
      std::string said;
      if (show_unread_file_choices(app, said) == UnreadChoice::ReadAgain && !said.empty())
        set_pilot_path_note(app, said,
                            {path_text(app.pilot_status.path), path_text(app.pilot_status.kept_as),
                             path_text(app.pilot_status.folder)});
      // A refused START AFRESH is said under the buttons, which stay where they are.
      if (const std::optional<std::string> refused = afresh_refused_text(app.pilot_status)) {
        ImGui::Dummy(ImVec2(0, 4));
        std::vector<std::string> named;
        for (const std::filesystem::path& path : afresh_refused_paths(app.pilot_status)) named.push_back(path_text(path));
        warning_note("afresh_refused", *refused, std::move(named));
      }
    }
    warned = true;
  }
  if (!app.pilot_path_note.empty()) {
    warning_note("path_note", app.pilot_path_note, app.pilot_path_note_paths);
    warned = true;
  }
  const std::optional<SaveOutcome> failed_save = failed_save_to_tell(app);
  if (const std::optional<std::string> failed = failed_save_text(failed_save)) {
    warning_note("failed_save_path", *failed, {path_text(failed_save->path)});
    warned = true;
  }
  take_kept_removals(app);
  if (!app.kept_found.empty()) {
    // The files kept aside that lie on disk (found at start, and after a save kept
    // one): each on a line of its own, newest first, the list scrolled when long;
    // under it the question about removing one, then how the removal went.
    if (warned) ImGui::Dummy(ImVec2(0, 4));
    // While a removal is under way or its row still stands, the words over the list
    // keep their height: the list does not move when the count in them goes down.
    const bool holding = !part.kept_removed.empty() || !part.kept_removals.empty();
    warning_note("kept_files", kept_files_list_text(kept_files_left(app), app.pilot_path), {},
                 holding ? part.kept_text_height : 0);
    part.kept_text_height = ImGui::GetItemRectSize().y;
    ImGui::Dummy(ImVec2(0, 4));
    show_kept_file_rows(app, width);
    ImGui::Dummy(ImVec2(0, 4));
    if (const std::optional<KeptFile>& asked = part.kept_remove_asked) {
      const float top = ImGui::GetCursorPosY();
      warning_note("kept_remove_question", kept_remove_question(*asked), {path_text(asked->path.parent_path())});
      ImGui::Dummy(ImVec2(0, 4));
      if (const std::optional<bool> remove =
              question_answers(width, {"remove_kept", kRemoveKeptButton, 110}, {"keep_kept", kKeepKeptButton, 100}))
        answer_kept_removal(app, *remove);
      part.kept_question_height = ImGui::GetCursorPosY() - top - ImGui::GetStyle().ItemSpacing.y;
      ImGui::Dummy(ImVec2(0, 4));
    } else if (!part.kept_note.empty() || !part.kept_removals.empty()) {
      // Where the question stood, as tall, until the line goes.
      warning_note("kept_note", part.kept_note, part.kept_note_paths, part.kept_question_height);
      ImGui::Dummy(ImVec2(0, 4));
    } else {
      part.kept_question_height = 0;
    }
  }
  if (!warned) {
    // As tall as the longer of the two descriptions, so the cards below stay put
    // when the pilot file is first written (or the path typed names none).
    float tallest = 0;
    for (std::string_view description : {kPilotFileMissing, kPilotFileThere})
      tallest = std::max(tallest, layout_gui_text(plain_rich_text(description, note_style(kNoteColour)), width).size.y);
    centred_note(local_data_line(app.pilot_path_input, app.pilot_path, app.pilot_file_there), width, kNoteColour,
                 tallest);
  }
  end_root_card();
}

std::string kept_files_list_text(const std::vector<KeptFile>& left, const std::filesystem::path& pilot) {
  const std::size_t count = left.size();
  const auto opening =
      static_cast<std::size_t>(std::count_if(left.begin(), left.end(), [](const KeptFile& f) { return f.opens; }));
  std::string text = count == 0   ? std::string("The files the app kept aside that were listed here are removed")
                     : count == 1 ? std::string("A file the app kept aside lies on disk")
                                  : std::to_string(count) + " files the app kept aside lie on disk, newest first";
  text += ". ";
  if (count == 0) return text;
  // Said only of what can be opened: a file the app could not open, or one that is
  // no pilot file, would only be held or set aside again.
  if (opening == count) {
    text += open_kept_instead_text(count == 1 ? "it" : "one", pilot);
  } else if (opening > 0) {
    text += "Those marked \"" + std::string(kKeptCannotOpen) + "\" are no pilot file this app can open. " +
            open_kept_instead_text(opening == 1 ? "the other one" : "one of the others", pilot);
  } else {
    text += count == 1 ? "It is no pilot file this app can open: it is kept in case something of yours is in it."
                       : "None is a pilot file this app can open: they are kept in case something of yours is in them.";
  }
  return text + " Remove deletes one from the disk, after asking.";
}

void show_chatlog_section(bool& log_read, std::string& log_dir, std::string& log_dir_status, bool& log_section_open,
                          FolderAsk& chooser, std::string_view count_text, std::string_view followed_text,
                          const std::vector<std::string>& named_files) {
  // The chooser's answers first, so this frame shows what came of them.
  if (const std::optional<FolderChoice> answer = take_folder_answer(chooser, ChooserFor::ChatLogReading)) {
    if (answer->kind == FolderChoice::Kind::Chosen) {
      log_dir = path_text(answer->folder);
      log_dir_status.clear();
    } else if (log_dir.empty()) {  // else a folder was found or typed meanwhile: that stands
      log_dir_status = std::string(answer->kind == FolderChoice::Kind::Cancelled ? kNoFolderChosen : kNoChooser);
    }
    store_set_log_reading(log_read, log_dir);
  }
  if (const std::optional<FolderChoice> answer = take_folder_answer(chooser, ChooserFor::ChatLogFolder)) {
    if (answer->kind == FolderChoice::Kind::Chosen) {
      log_dir = path_text(answer->folder);
      log_dir_status.clear();
      store_set_log_reading(log_read, log_dir);
    }
  }
  const float width = begin_root_card("chat_logs");
  const float left = ImGui::GetCursorPosX();
  bool ticked = log_read;
  const bool changed = themed_checkbox("Enable Log Reading", ticked);
  probe_control(ControlKind::Toggle, "Enable Log Reading");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", "Reads the Local channel logs EVE writes to disk. Nothing is sent anywhere; the app only "
                            "reads the files.");
  ImGui::SameLine();
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), left + width - 20));
  const ImVec2 fold = ImGui::GetCursorScreenPos();
  if (released_click(ImGui::InvisibleButton("##fold", ImVec2(20, 20)))) log_section_open = !log_section_open;
  probe_control(ControlKind::Toggle, "##fold");
  const std::string_view fold_image = fold_icon_path(log_section_open);
  if (picture_packed(fold_image)) {
    paint_pack_picture(*ImGui::GetWindowDrawList(), fold_image, fold, ImVec2(fold.x + 20, fold.y + 20),
                       to_imu32(kFoldColour));
  } else {
    RunStyle style{bold_family(), 13, kFoldColour};
    const TextLayout mark = layout_gui_text(plain_rich_text(log_section_open ? "v" : ">", style));
    paint_text_layout(*ImGui::GetWindowDrawList(),
                      ImVec2(fold.x + (20 - mark.size.x) * 0.5f, fold.y + (20 - mark.size.y) * 0.5f), mark);
  }
  if (changed) {
    log_read = ticked;
    if (log_read && log_dir.empty()) {
      if (const auto found = found_chat_log_folder()) {
        log_dir = *found;
        log_dir_status = "found automatically";
      } else if (!ask_for_folder(chooser, ChooserFor::ChatLogReading)) {
        log_dir_status = "nothing found in the usual places; browse to it";
      }
    }
    store_set_log_reading(log_read, log_dir);
    if (log_read) log_section_open = true;
  }
  // Folded open, the part shows what it holds whether or not reading is on: the
  // folder can be chosen before reading is switched on.
  if (log_section_open) {
    ImGui::Dummy(ImVec2(0, 6));
    if (look_button("browse", "Browse", ImVec2(70, 24), ButtonLook{}) &&
        ask_for_folder(chooser, ChooserFor::ChatLogFolder))
      log_dir_status.clear();
    ImGui::SameLine();
    if (look_button("search", "Search for it", ImVec2(110, 24), ButtonLook{})) {
      if (const auto found = found_chat_log_folder()) {
        log_dir = *found;
        log_dir_status = "found automatically";
      } else {
        log_dir_status = "nothing found in the usual places; browse to it";
      }
      store_set_log_reading(log_read, log_dir);
    }
    ImGui::SameLine();
    // A folder typed by hand was not found by the search: its note goes.
    const float field_width = std::max(40.0f, left + width - ImGui::GetCursorPosX());
    if (text_field("##log_dir", log_dir, "path to the Chatlogs folder", ImVec2(field_width, 0)))
      log_dir_status.clear();
    if (ImGui::IsItemDeactivated()) store_set_log_reading(log_read, log_dir);
    field_text_on_hover("log_dir_whole", log_dir, field_width - 2 * ImGui::GetStyle().FramePadding.x);
    ImGui::Dummy(ImVec2(0, 4));
    const bool waiting = folder_asked_by(chooser, ChooserFor::ChatLogFolder) ||
                         folder_asked_by(chooser, ChooserFor::ChatLogReading);
    std::vector<std::string> named = named_files;
    named.push_back(log_dir);
    const PathTextLook look{.style = note_style(colours::path_grey), .centred = true};
    const std::string line = chatlog_status_line(waiting ? std::string(kChooserOpen) : log_dir_status, count_text);
    if (!line.empty()) show_text_naming_paths("status_line", line, named, width, look);
    if (!followed_text.empty()) show_text_naming_paths("followed", followed_text, named, width, look);
    centred_note("The client writes these only while Log Chat to File is on: Escape, Chat, tick it, then relog the "
                 "character.",
                 width, kNoteColour);
  }
  end_root_card();
}

}  // namespace korva
