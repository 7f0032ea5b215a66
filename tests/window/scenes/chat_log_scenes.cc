// The pilot's position as the chat logs give it: a wormhole the map does not draw, a
// system a Japanese client names in its own words, and the ROOT card saying whose
// log is read.
#include "scene.h"
#include "views/root/root_state.h"

namespace korva {
namespace {

// The follow button's place in the window (the map's top-left corner plus 25).
const ImVec2 kFollowButton{60, 155};

void pilot_reading_logs(App& app, std::string location) {
  app.current_tab = Tab::Main;
  app.character = CharProfile{.id = 90000001, .name = "Ria Ashdown"};
  app.log_read = true;
  app.log_dir = "/home/pilot/Documents/EVE/logs/Chatlogs";
  app.location = std::move(location);
  app.pilot_system.reset();
}

const bool registered =
    register_scene({"map_pilot_outside_the_map", [](App& app) { pilot_reading_logs(app, "J123450"); },
                    [](App&, int) { scene_pointer(kFollowButton); }, 8}) &&
    register_scene({"map_pilot_translated_name", [](App& app) { pilot_reading_logs(app, "ニューカルダリ"); },
                    [](App&, int) { scene_pointer(kFollowButton); }, 8}) &&
    register_scene({"root_chat_logs_whose_log",
                    [](App& app) {
                      pilot_reading_logs(app, "Jita");
                      app.current_tab = Tab::Root;
                      root_part(app).log_section_open = true;
                      app.log_follow_dir = app.log_dir;
                      app.log_listing = LocalLogListing{true, 20000, "Lokal_20261216_040506_90000001.txt"};
                      app.log_followed = FollowedLog{"Lokal_20261216_040506_90000001.txt", "Ria Ashdown"};
                    },
                    nullptr, 8});

}  // namespace
}  // namespace korva
