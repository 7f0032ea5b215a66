// What the window says about the pilot file in trouble: a file kept aside at start,
// one that cannot be read now (the notice, and the LOCAL DATA card with its
// choices), a close refused while it is on hold and after a full disk, and a path
// typed into LOCAL DATA that is refused. These scenes leave the store broken, so
// they come last.
#include <cerrno>
#include <cstdio>

#include "scene.h"
#include "shell/pilot_file_state.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "views/root/local_data.h"

namespace korva {
namespace {

int unreadable(const std::filesystem::path& path) { return path.filename() == "pilot.korva" ? EIO : 0; }
int full_disk(const std::filesystem::path& target) { return target.filename() == "pilot.korva" ? ENOSPC : 0; }

// A pilot file in the data folder, loaded again as a start would.
void start_with_pilot_file(App& app, const char* bytes) {
  reset_shared_store_for_tests();
  const std::filesystem::path path = default_pilot_store_path();
  set_pilot_store_location(path);
  if (bytes != nullptr) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(bytes, f);
    std::fclose(f);
  }
  lock_shared_store().record();
  app.pilot_path = path;
  note_pilot_file(app);
  app.pilot_notice_closed = false;
  app.close_refused = false;
}

const bool registered =
    register_scene({"pilot_file_kept_aside",
                    [](App& app) {
                      start_with_pilot_file(app, "not a pilot file at all, but some other bytes");
                      app.current_tab = Tab::Main;
                    },
                    nullptr, 8}) &&
    register_scene({"pilot_file_kept_aside_root",
                    [](App& app) {
                      app.pilot_notice_closed = true;
                      app.current_tab = Tab::Root;
                    },
                    nullptr, 8}) &&
    register_scene({"pilot_file_unread",
                    [](App& app) {
                      set_read_hook(unreadable);
                      start_with_pilot_file(app, nullptr);
                      app.current_tab = Tab::Main;
                    },
                    nullptr, 8}) &&
    register_scene({"pilot_file_unread_root",
                    [](App& app) {
                      app.pilot_notice_closed = true;
                      app.current_tab = Tab::Root;
                    },
                    nullptr, 8}) &&
    register_scene({"pilot_file_unread_power",
                    [](App& app) {
                      // A change of the player's own: a journal entry.
                      update_shared_store([](Store& s) { s.journal = {{"k", "Ambush", "Lost a frigate.", true, "YC 128"}}; });
                      save_pilot_store_and_wait(true);
                      app.close_refused = true;
                    },
                    nullptr, 8}) &&
    register_scene({"pilot_file_power_disk_full",
                    [](App& app) {
                      set_read_hook(nullptr);
                      start_with_pilot_file(app, nullptr);
                      set_write_fault_hook(full_disk);
                      update_shared_store([](Store& s) { s.location = "Amarr"; });
                      save_pilot_store_and_wait(true);
                      app.close_refused = true;
                      app.current_tab = Tab::Journal;
                    },
                    nullptr, 8}) &&
    register_scene({"local_data_typed_path_refused",
                    [](App& app) {
                      app.close_refused = false;
                      set_write_fault_hook(nullptr);
                      save_pilot_store_and_wait(true);
                      app.pilot_path_input = "Documents/pilot.korva";
                      use_typed_pilot_path(app);
                      app.current_tab = Tab::Root;
                    },
                    nullptr, 8}) &&
    // A pilot file whose path is near the system's limit: the close refused after a
    // full disk, the path cut in the middle and every button in the window.
    register_scene({"pilot_file_power_long_path",
                    [](App& app) {
                      std::string deep = app_data_dir().string();
                      while (deep.size() < 4000) deep += "/" + std::string(60, 'd');
                      const std::filesystem::path path = std::filesystem::path(deep) / "pilot.korva";
                      set_pilot_store_location(path);
                      app.pilot_path = path;
                      app.pilot_path_input = path.string();
                      set_write_fault_hook(full_disk);
                      update_shared_store([](Store& s) { s.location = "Hek"; });
                      save_pilot_store_and_wait(true);
                      app.pilot_path_note.clear();
                      app.close_refused = true;
                      app.current_tab = Tab::Root;
                    },
                    nullptr, 8});

}  // namespace
}  // namespace korva
