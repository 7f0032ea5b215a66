// ROOT states for the screenshots: the reset warning (alone, with files set aside
// in the player's folders to tick, after an erase that left a file, and one that
// deleted nothing), the LOCAL
// DATA card asking before a move replaces a file, the chat-log card unfolded and the
// rolling credits.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "scene.h"
#include "store/pilot_store.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "views/root/local_data.h"
#include "views/root/root_sections.h"
#include "views/root/root_state.h"

namespace korva {
namespace {

// A folder of the player's whose path is about 200 characters long, made for real
// in the scenes' data folder, with a pilot file of another record in it when asked.
std::filesystem::path long_folder(bool with_their_file) {
  std::filesystem::path folder = app_data_dir().parent_path() / "home" / "pilot" / "Sync";
  for (const char* part : {"Campaign notes and logs of the wormhole corporation", "Shared with the alliance",
                           "Backups of every pilot file kept by date"})
    folder /= part;
  std::filesystem::create_directories(folder);
  if (with_their_file) {
    Store theirs;
    theirs.location = "Dodixie";
    write_pilot_file(theirs, folder / "pilot.korva");
  }
  return folder;
}

// The pilot file back at its default place once the picture is taken.
void back_to_default_at(int last, int frame) {
  if (frame == last) set_pilot_store_location(default_pilot_store_path());
}

// A folder chooser that stays open (the stand-in sleeps; the program's end closes it).
void open_slow_chooser(App& app) {
  const std::filesystem::path bin = app_data_dir().parent_path() / "chooser-bin";
  std::filesystem::create_directories(bin);
  std::ofstream(bin / "zenity") << "#!/bin/sh\nsleep 120\n";
  ::chmod((bin / "zenity").c_str(), 0755);
  const char* path = std::getenv("PATH");
  setenv("PATH", (bin.string() + ":" + (path != nullptr ? path : "")).c_str(), 1);
  ask_for_folder(app.folder_ask, ChooserFor::PilotFolder);
}

const bool registered =
    register_scene({"root_reset",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      root_part(app).reset_window_open = true;
                    },
                    nullptr, 8}) &&
    register_scene({"root_reset_aside_files",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      root_part(app).reset_window_open = true;
                      root_part(app).reset_aside_files = {{"/home/pilot/Sync/pilot.korva.replaced-20261216T111500Z", true},
                                               {"/home/pilot/Sync/pilot.korva.unreadable-20261201T090000Z", false}};
                    },
                    nullptr, 8}) &&
    // A data folder holding more than the program's files, and many files set aside:
    // each list scrolls inside the window; the file the next start reads says so.
    register_scene({"root_reset_not_the_apps",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      root_part(app).reset_window_open = true;
                      app.pilot_notice_closed = true;
                      auto& files = root_part(app).reset_aside_files;
                      files = {{"/home/pilot/.local/share/korva-db/pilot.korva", false, ResetFile::Kind::ReadNext}};
                      for (int i = 10; i < 40; ++i)
                        files.push_back({"/home/pilot/.local/share/korva-db/pilot.korva.other-20261217T2106" +
                                             std::to_string(i) + "Z",
                                         false, ResetFile::Kind::SetAside});
                      files.push_back({"/home/pilot/.local/share/korva-db/notes.txt", false, ResetFile::Kind::NotTheApps});
                      files.push_back({"/home/pilot/.local/share/korva-db/pilot (conflicted copy 2026-12-17).korva", false,
                                       ResetFile::Kind::NotTheApps});
                    },
                    nullptr, 8}) &&
    register_scene({"root_reset_leftovers",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      root_part(app).reset_window_open = true;
                      root_part(app).reset_aside_files = {{"/home/pilot/Sync/pilot.korva.replaced-20261216T111500Z", false}};
                      app.erase_left = {{"/home/pilot/Sync/pilot.korva", "permission denied"}};
                    },
                    nullptr, 8}) &&
    register_scene({"root_reset_refused",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      root_part(app).reset_window_open = true;
                      app.erase_refused =
                          "the pilot file /home/pilot/Sync/pilot.korva could not be removed: the folder is read-only";
                    },
                    nullptr, 8}) &&
    register_scene({"local_data_replace_question",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      root_part(app).pilot_move_asked = "/home/pilot/Sync/pilot.korva";
                    },
                    nullptr, 8}) &&
    // The question, the notes after each way a move ends and RESET DEVICE's list with
    // paths of about 200 characters: never broken inside a name, whole on hover.
    register_scene({"local_data_question_long",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      move_pilot_file_to(app, long_folder(true) / "pilot.korva");
                    },
                    nullptr, 8}) &&
    register_scene({"local_data_replaced_long",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      move_pilot_file_to(app, long_folder(true) / "pilot.korva");
                      answer_pilot_move(app, true);
                    },
                    [](App&, int f) { back_to_default_at(7, f); }, 8}) &&
    register_scene({"local_data_replaced_hover",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      move_pilot_file_to(app, long_folder(true) / "pilot.korva");
                      answer_pilot_move(app, true);
                    },
                    [](App&, int f) {
                      scene_pointer(ImVec2(447, 318));
                      back_to_default_at(7, f);
                    },
                    8}) &&
    register_scene({"local_data_left_long",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      move_pilot_file_to(app, long_folder(true) / "pilot.korva");
                      answer_pilot_move(app, false);
                    },
                    nullptr, 8}) &&
    register_scene({"local_data_refused_long",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      app.pilot_path_input = "/proc/self" + long_folder(false).string() + "/pilot.korva";
                      use_typed_pilot_path(app);
                    },
                    nullptr, 8}) &&
    register_scene({"root_reset_aside_long",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      root_part(app).reset_window_open = true;
                      const std::string folder = long_folder(false).string();
                      root_part(app).reset_aside_files = {{folder + "/pilot.korva.replaced-20261216T111500Z", true},
                                               {folder + "/pilot.korva.unreadable-20261201T090000Z", false}};
                    },
                    [](App&, int) { scene_pointer(ImVec2(520, 587)); }, 8}) &&
    // The folder chooser open: the window draws on, its clock ticking (the second
    // picture comes a few seconds after the first).
    register_scene({"root_chooser_open",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      open_slow_chooser(app);
                    },
                    nullptr, 4}) &&
    register_scene({"root_chooser_open_later",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      open_slow_chooser(app);
                    },
                    nullptr, 16}) &&
    register_scene({"root_chat_logs_folded_open_reading_off",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      app.log_read = false;
                      root_part(app).log_section_open = true;
                      app.log_dir = long_folder(false).string();
                    },
                    [](App&, int) { scene_pointer(ImVec2(600, 440)); }, 8}) &&
    register_scene({"root_chat_logs_no_chooser",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      app.log_read = true;
                      root_part(app).log_section_open = true;
                      root_part(app).log_dir_status = std::string(kNoChooser);
                    },
                    nullptr, 8}) &&
    register_scene({"root_chat_logs",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      app.log_read = true;
                      root_part(app).log_section_open = true;
                      app.log_dir = "/home/pilot/Documents/EVE/logs/Chatlogs";
                    },
                    nullptr, 8}) &&
    register_scene({"root_credits",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      root_part(app).thanks_open = true;
                      root_part(app).thanks_opened_at = 0;
                    },
                    nullptr, 8});

}  // namespace
}  // namespace korva
