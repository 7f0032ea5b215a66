// ROOT states for the screenshots: the reset warning (alone, with files set aside
// in the player's folders to tick, after an erase that left a file, and one that
// deleted nothing), the LOCAL
// DATA card asking before a move replaces a file, the chat-log card unfolded and the
// rolling credits.
#include "scene.h"

namespace korva {
namespace {

const bool registered =
    register_scene({"root_reset",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      app.reset_window_open = true;
                    },
                    nullptr, 8}) &&
    register_scene({"root_reset_aside_files",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      app.reset_window_open = true;
                      app.reset_aside_files = {{"/home/pilot/Sync/pilot.korva.replaced-20261216T111500Z", true},
                                               {"/home/pilot/Sync/pilot.korva.unreadable-20261201T090000Z", false}};
                    },
                    nullptr, 8}) &&
    register_scene({"root_reset_leftovers",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      app.reset_window_open = true;
                      app.reset_aside_files = {{"/home/pilot/Sync/pilot.korva.replaced-20261216T111500Z", false}};
                      app.erase_left = {{"/home/pilot/Sync/pilot.korva", "permission denied"}};
                    },
                    nullptr, 8}) &&
    register_scene({"root_reset_refused",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      app.reset_window_open = true;
                      app.erase_refused =
                          "the pilot file /home/pilot/Sync/pilot.korva could not be removed: the folder is read-only";
                    },
                    nullptr, 8}) &&
    register_scene({"local_data_replace_question",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      app.pilot_move_asked = "/home/pilot/Sync/pilot.korva";
                    },
                    nullptr, 8}) &&
    register_scene({"root_chat_logs",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      app.log_read = true;
                      app.log_section_open = true;
                      app.log_dir = "/home/pilot/Documents/EVE/logs/Chatlogs";
                    },
                    nullptr, 8}) &&
    register_scene({"root_credits",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      app.thanks_open = true;
                      app.thanks_opened_at = 0;
                    },
                    nullptr, 8});

}  // namespace
}  // namespace korva
