// JOURNAL states for the screenshots: the import window, and the delete warning
// over an imported pilot.
#include "scene.h"

namespace korva {
namespace {

CharProfile scene_pilot() {
  CharProfile p;
  p.name = "Ria Vask";
  p.corp_name = "Tribal Liberation Force";
  p.bio = "Raised on Pator.";
  return p;
}

const bool registered = register_scene({"journal_import",
                                        [](App& app) {
                                          app.current_tab = Tab::Journal;
                                          app.import_window_open = true;
                                          app.import_name = "Ria Vask";
                                        },
                                        nullptr, 8}) &&
                        register_scene({"journal_delete",
                                        [](App& app) {
                                          app.current_tab = Tab::Journal;
                                          app.character = scene_pilot();
                                          app.delete_window_open = true;
                                        },
                                        nullptr, 8});

}  // namespace
}  // namespace korva
