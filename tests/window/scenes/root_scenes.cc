// ROOT states for the screenshots: the reset warning, the chat-log card unfolded
// and the rolling credits.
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
