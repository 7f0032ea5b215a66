/*
 * Lays out the ROOT tab from top to bottom on each frame and supplies the show and start functions
 * for it. start_root_arm creates the RootState that the drawing code reads through root_part, so
 * it has to run before show_root_arm. The sections set open flags in that state, and the windows
 * are drawn right after, in the same frame.
 */
#include <imgui.h>

#include "shell/app.h"
#include "shell/tab_dispatcher.h"
#include "text/font_registry.h"
#include "ui/look_button.h"
#include "views/root/credits.h"
#include "views/root/root_logic.h"
#include "views/root/root_sections.h"
#include "views/root/root_state.h"

namespace korva {
namespace {

namespace {

void show_reset_window(App& app) {
  RootState& part = root_part(app);
  // Once the erase went ahead and left something, RESTART is the only way on: no
  // close box (nor does Escape close it).
  bool open = true;
  bool* close_box = app.erase_left.empty() ? &open : nullptr;
  if (begin_centred_window("RESET DEVICE", close_box, 15, true, std::nullopt))
    show_reset_warning(part.reset_window_open, part.reset_aside_files, app.erase_left, app.erase_refused);
  // Called whether or not the begin call returned true.
  end_centred_window();
  if (!open) {
    part.reset_window_open = false;
    // Closing the window also drops the refusal, so it does not show when the window is next
    // opened.
    app.erase_refused.reset();
  }
}

void show_credits_window(App& app) {
  RootState& part = root_part(app);
  bool open = true;
  const TextStyleSpec heading = text_style(TextStyle::Heading);
  if (begin_centred_window("Credits", &open, heading.size, false, std::nullopt, ImVec2(660, 690)))
    scroll_special_thanks(part.thanks_opened_at);
  end_centred_window();
  // `open` starts as true on each frame, so this turns false only when the window was closed
  // during this one.
  part.thanks_open = open;
}

}  // namespace

void show_root_arm(App& app) {
  RootState& part = root_part(app);
  ImGui::Dummy(ImVec2(0, 8));
  // Read before the button can set the flag, so the change is seen in the frame of the click.
  const bool reset_was_open = part.reset_window_open;
  show_reset_device_button(part.reset_window_open);
  // The files it may erase besides its own are listed once, as the window opens.
  if (part.reset_window_open && !reset_was_open) part.reset_aside_files = reset_aside_file_list();
  if (part.reset_window_open) show_reset_window(app);
  ImGui::Dummy(ImVec2(0, 14));
  show_market_section(app);
  ImGui::Dummy(ImVec2(0, 14));
  show_local_data_card(app);
  ImGui::Dummy(ImVec2(0, 14));
  std::vector<std::string> named_files;
  if (app.log_listing) named_files.push_back(app.log_listing->newest);
  if (app.log_followed) named_files.push_back(app.log_followed->file);
  show_chatlog_section(app.log_read, app.log_dir, part.log_dir_status, part.log_section_open, app.folder_ask,
                       local_log_count_text(app), followed_log_text(app), named_files);
  ImGui::Dummy(ImVec2(0, ImGui::GetContentRegionAvail().y * 0.1f));
  show_credits(part.thanks_open, part.thanks_opened_at);
  if (part.thanks_open) show_credits_window(app);
}

void start_root_arm(App& app, TabStart&) { app.tabs.root = make_tab_part<RootState>(); }

}  // namespace

TabArm root_arm() { return {.show = show_root_arm, .start = start_root_arm}; }

}  // namespace korva
