// What the window says about the pilot file in trouble: a file that does not open at
// start (held, then kept aside by START AFRESH), one that cannot be read now (the
// notice, and the LOCAL DATA card with its choices), a close refused while it is on
// hold and after a full disk, and a path typed into LOCAL DATA that is refused; another
// computer's save of this record offered under the running window (and BOTH CHANGED,
// and what the start after READ IT NOW says); the erases that delete nothing or leave a
// folder, a link to a folder, a location file not used and no lock. These scenes
// leave the store broken, so they come last.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "feeds/pilot_file_watch.h"
#include "scene.h"
#include "shell/pilot_file_news.h"
#include "shell/pilot_file_state.h"
#include "shell/pilot_notices.h"
#include "store/kept_files.h"
#include "store/pilot_store.h"
#include "store/store_claim.h"
#include "store/store_envelope.h"
#include "store/store_files.h"
#include "store/store_json.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "views/journal/journal_state.h"
#include "views/root/local_data.h"

namespace korva {
namespace {

int unreadable(const std::filesystem::path& path) { return path.filename() == "pilot.korva" ? EIO : 0; }
int full_disk(const std::filesystem::path& target) { return target.filename() == "pilot.korva" ? ENOSPC : 0; }

// The files earlier scenes kept aside are no part of the next one's picture.
void forget_kept_files(App& app) {
  app.kept_found.clear();
  app.kept_start_text.clear();
}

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
  forget_kept_files(app);
  app.pilot_notice_closed = false;
  app.close_refused = false;
}

// A pilot file as another computer's KORVA-DB writes it.
void write_foreign_pilot_file(const std::filesystem::path& path, const Store& record) {
  StoreKey key;
  build_store_key(key);
  const std::vector<std::uint8_t> bytes = seal_store_envelope(write_store_json(record), key);
  std::filesystem::create_directories(path.parent_path());
  const std::filesystem::path beside = path.string() + ".syncing";
  FILE* f = std::fopen(beside.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  std::filesystem::rename(beside, path);  // as a sync tool puts it in place
}

// A pilot file of this run's record at the default place, read as a start reads it.
Store start_with_own_record(App& app) {
  set_write_fault_hook(nullptr);
  set_read_hook(nullptr);
  reset_shared_store_for_tests();
  const std::filesystem::path path = default_pilot_store_path();
  set_pilot_store_location(path);
  Store mine;
  mine.character = CharProfile{.id = 2112625428, .name = "Ava Nord"};
  mine.location = "Jita";
  lock_shared_store().slot() = mine;
  save_pilot_store_and_wait(true);
  reset_shared_store_for_tests();
  const Store read = lock_shared_store().record();
  app.pilot_path = path;
  app.pilot_path_input = path.string();
  app.pilot_path_note.clear();
  app.kept_files.clear();
  app.kept_files_told = 0;
  forget_kept_files(app);
  note_pilot_file(app);
  app.pilot_notice_closed = true;
  app.close_refused = false;
  app.changed_file.reset();
  app.changed_file_shown = false;
  app.both_changed.clear();
  app.both_changed_offered = false;
  app.restart_told.clear();
  return read;
}

// What the watch on the pilot file says once the file has stood still.
void offer_as_the_watch_does(App& app) {
  PilotFileWatcher watcher(app.pilot_path);
  const auto now = std::chrono::steady_clock::now();
  watcher.look(now);
  if (std::optional<PilotFileNews> news = watcher.look(now + kStillFor)) app.changed_file = std::move(*news);
}

// A pilot imported and saved, in the store and in the App.
void with_a_pilot(App& app) {
  const CharProfile pilot{.id = 2112000001, .name = "Ria Vask", .corp_name = "Tribal Liberation Force"};
  update_shared_store([&](Store& s) { s.character = pilot; });
  save_pilot_store_and_wait(true);
  app.character = pilot;
}

// DELETE RECORD with a folder where an older loose file of the pilot's would be:
// the erase goes ahead and leaves the folder.
void erase_leaving_a_folder(App& app) {
  set_write_fault_hook(nullptr);
  start_with_pilot_file(app, nullptr);
  with_a_pilot(app);
  std::filesystem::create_directories(app_data_dir() / "notes.json");
  erase_record(false);
  note_pilot_file(app);
}

const bool registered =
    register_scene({"pilot_file_does_not_open",
                    [](App& app) {
                      start_with_pilot_file(app, "not a pilot file at all, but some other bytes");
                      app.current_tab = Tab::Main;
                    },
                    nullptr, 8}) &&
    register_scene({"pilot_file_kept_aside",
                    [](App& app) {
                      start_pilot_file_afresh();  // START AFRESH
                      note_pilot_file(app);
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
                      update_shared_store([](Store& s) { s.notes["Amarr"] = "Docked."; });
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
                      update_shared_store([](Store& s) { s.notes["Hek"] = "Docked."; });
                      save_pilot_store_and_wait(true);
                      app.pilot_path_note.clear();
                      app.close_refused = true;
                      app.current_tab = Tab::Root;
                    },
                    nullptr, 8}) &&
    // A sync tool put the other computer's newer save of this record in place of the
    // pilot file while the program ran: the next save keeps it aside and says so.
    register_scene({"pilot_file_other_kept",
                    [](App& app) {
                      Store theirs = start_with_own_record(app);
                      theirs.journal = {{"Travel", "From the laptop", "Written on the other computer.", false, ""}};
                      write_foreign_pilot_file(default_pilot_store_path(), theirs);
                      update_shared_store([](Store& s) { s.location = "Amarr"; });
                      save_pilot_store_and_wait(true);
                      app.current_tab = Tab::Journal;
                    },
                    nullptr, 8}) &&
    // The other computer's save of this record renamed in under the running window:
    // offered at once, READ IT NOW or KEEP WORKING.
    register_scene({"pilot_file_changed_offered",
                    [](App& app) {
                      Store theirs = start_with_own_record(app);
                      theirs.journal = {{"Travel", "From the laptop", "Written on the other computer.", false, ""}};
                      write_foreign_pilot_file(default_pilot_store_path(), theirs);
                      offer_as_the_watch_does(app);
                      app.current_tab = Tab::Journal;
                    },
                    nullptr, 8}) &&
    // The same, of a save made from the file as this window first read it while this
    // window saved an entry: the box says that file lacks this window's saves.
    register_scene({"pilot_file_changed_lacking",
                    [](App& app) {
                      Store theirs = start_with_own_record(app);
                      update_shared_store([](Store& s) {
                        s.journal.push_back({"Combat", "Written here", "Saved in this window.", true, ""});
                      });
                      save_pilot_store_and_wait(true);
                      theirs.journal.push_back({"Travel", "From the laptop", "Written on the other computer.", false, ""});
                      write_foreign_pilot_file(default_pilot_store_path(), theirs);
                      offer_as_the_watch_does(app);
                      app.current_tab = Tab::Journal;
                    },
                    nullptr, 8}) &&
    // READ IT NOW where that save and this window changed one mission's note.
    register_scene({"pilot_file_changed_both",
                    [](App& app) {
                      Store theirs = start_with_own_record(app);
                      const std::string mission = app.missions.at(0).id;
                      theirs.notes[mission] = "From the laptop.";
                      write_foreign_pilot_file(default_pilot_store_path(), theirs);
                      update_shared_store([&](Store& s) { s.notes[mission] = "Typed here."; });
                      offer_as_the_watch_does(app);
                      read_changed_file(app, BothChangedAnswer::Ask);
                      app.both_changed_pointer.reset();
                      app.current_tab = Tab::Missions;
                    },
                    nullptr, 8}) &&
    // The start READ IT NOW made: what it read, said once.
    register_scene({"pilot_file_changed_read",
                    [](App& app) {
                      start_with_own_record(app);
                      app.restart_told = std::string(kReadChangedNote) + std::string(kCarriedNote);
                      app.current_tab = Tab::Journal;
                    },
                    nullptr, 8}) &&
    // A busy sync tool putting the other computer's save in place again and again
    // while the player writes: every file kept is told in one box, counted and listed.
    register_scene({"pilot_file_many_kept",
                    [](App& app) {
                      Store theirs = start_with_own_record(app);
                      theirs.journal = {{"Travel", "From the laptop", "Written on the other computer.", false, ""}};
                      for (int i = 0; i < 30; ++i) {
                        write_foreign_pilot_file(default_pilot_store_path(), theirs);
                        update_shared_store([i](Store& s) { s.notes["m1"] = "Typed here " + std::to_string(i); });
                        save_pilot_store_and_wait(true);
                      }
                      app.current_tab = Tab::Missions;
                    },
                    nullptr, 8}) &&
    // The next start beside them: told how many, the newest named; LOCAL DATA lists them.
    register_scene({"pilot_file_kept_at_start",
                    [](App& app) {
                      app.kept_files_told = app.kept_files.size();
                      app.kept_found = find_kept_files(default_pilot_store_path(), app_data_dir());
                      app.kept_start_text = kept_files_notice_text(app.kept_found, app.pilot_path).value_or("");
                      app.pilot_notice_closed = false;
                      app.current_tab = Tab::Main;
                    },
                    nullptr, 8}) &&
    register_scene({"pilot_file_kept_at_start_root",
                    [](App& app) {
                      app.pilot_notice_closed = true;
                      app.current_tab = Tab::Root;
                    },
                    nullptr, 8}) &&
    // Remove pressed on the newest: the question names it, under the list.
    register_scene({"pilot_file_kept_remove_question",
                    [](App& app) {
                      app.pilot_notice_closed = true;
                      app.current_tab = Tab::Root;
                    },
                    [](App& app, int frame) {
                      if (frame == 2 && !app.kept_found.empty()) ask_to_remove_kept_file(app, app.kept_found.front());
                    },
                    8}) &&
    // The location file names a document of the player's: left as it is, saves held.
    register_scene({"pilot_file_not_a_pilot_file",
                    [](App& app) {
                      start_with_own_record(app);
                      const std::filesystem::path doc = app_data_dir().parent_path() / "Documents" / "plans.korva";
                      std::filesystem::create_directories(doc.parent_path());
                      FILE* f = std::fopen(doc.c_str(), "wb");
                      for (int i = 0; i < 40; ++i) std::fputs("Notes for the next roam, not a pilot file at all.\n", f);
                      std::fclose(f);
                      reset_shared_store_for_tests();
                      set_pilot_store_location(doc);
                      lock_shared_store().record();
                      app.pilot_path = doc;
                      app.pilot_path_input = doc.string();
                      note_pilot_file(app);
                      app.pilot_notice_closed = false;
                      app.current_tab = Tab::Main;
                    },
                    nullptr, 8}) &&
    register_scene({"pilot_file_not_a_pilot_file_root",
                    [](App& app) {
                      app.pilot_notice_closed = true;
                      app.current_tab = Tab::Root;
                    },
                    nullptr, 8}) &&
    // REPLACE IT onto another pilot's file on a full disk: the move fails and the file
    // goes back under its own name.
    register_scene({"local_data_replace_failed_put_back",
                    [](App& app) {
                      start_with_own_record(app);
                      const std::filesystem::path usb = app_data_dir().parent_path() / "usb" / "pilot.korva";
                      Store theirs;
                      theirs.character = CharProfile{.id = 91, .name = "Ria Ashdown"};
                      write_foreign_pilot_file(usb, theirs);
                      set_write_fault_hook(full_disk);
                      move_pilot_file_to(app, usb);
                      answer_pilot_move(app, true);
                      set_write_fault_hook(nullptr);
                      app.current_tab = Tab::Root;
                    },
                    nullptr, 8}) &&
    // DELETE RECORD on a full disk: nothing was deleted, and CANCEL goes on.
    register_scene({"erase_refused_disk_full",
                    [](App& app) {
                      set_write_fault_hook(nullptr);
                      start_with_pilot_file(app, nullptr);
                      with_a_pilot(app);
                      set_write_fault_hook(full_disk);
                      erase_record(false);
                      set_write_fault_hook(nullptr);
                      app.erase_refused = erase_refusal();
                      journal_part(app).delete_window_open = true;
                      app.current_tab = Tab::Journal;
                    },
                    nullptr, 8}) &&
    // An erase that left a folder behind: RESTART only, no close box.
    register_scene({"erase_left_a_folder",
                    [](App& app) {
                      erase_leaving_a_folder(app);
                      journal_part(app).delete_window_open = true;
                      app.current_tab = Tab::Journal;
                    },
                    nullptr, 8}) &&
    // After it, a change of the player's and POWER: NOT SAVED, RESTART.
    register_scene({"erase_then_power",
                    [](App& app) {
                      erase_leaving_a_folder(app);
                      update_shared_store([](Store& s) { s.market = 1; });
                      save_pilot_store_and_wait(true);
                      app.close_refused = true;
                      app.current_tab = Tab::Root;
                    },
                    nullptr, 8}) &&
    // A pilot file that is a link to a folder: no START AFRESH, another folder.
    register_scene({"pilot_file_link_to_folder",
                    [](App& app) {
                      std::filesystem::remove_all(app_data_dir() / "notes.json");
                      start_with_pilot_file(app, nullptr);
                      const std::filesystem::path photos = app_data_dir().parent_path() / "photos";
                      std::filesystem::create_directories(photos);
                      std::filesystem::remove(default_pilot_store_path());
                      std::filesystem::create_symlink(photos, default_pilot_store_path());
                      start_with_pilot_file(app, nullptr);
                      app.current_tab = Tab::Main;
                    },
                    nullptr, 8}) &&
    register_scene({"pilot_file_link_to_folder_root",
                    [](App& app) {
                      note_pilot_file(app);
                      app.pilot_notice_closed = true;
                      app.current_tab = Tab::Root;
                    },
                    nullptr, 8}) &&
    // store_location.txt written by hand naming a device: not used, and said.
    register_scene({"location_file_not_used",
                    [](App& app) {
                      std::filesystem::remove(default_pilot_store_path());
                      reset_shared_store_for_tests();
                      FILE* f = std::fopen(store_location_path().c_str(), "wb");
                      std::fputs("/dev/null\n", f);
                      std::fclose(f);
                      lock_shared_store().record();
                      note_pilot_file(app);
                      app.pilot_notice_closed = false;
                      app.current_tab = Tab::Main;
                    },
                    nullptr, 8}) &&
    register_scene({"location_file_not_used_root",
                    [](App& app) {
                      note_pilot_file(app);
                      app.pilot_notice_closed = true;
                      app.current_tab = Tab::Root;
                    },
                    nullptr, 8}) &&
    // No lock: the folder the pilot file's link leads to cannot be made. Last, as
    // the claim stays unlocked for the rest of the run.
    register_scene({"pilot_file_no_lock",
                    [](App& app) {
                      std::filesystem::remove(store_location_path());
                      const std::filesystem::path blocker = app_data_dir().parent_path() / "blocker";
                      FILE* f = std::fopen(blocker.c_str(), "wb");
                      std::fputs("a file where a folder should be", f);
                      std::fclose(f);
                      std::filesystem::remove(default_pilot_store_path());
                      std::filesystem::create_symlink(blocker / "Sync" / "pilot.korva", default_pilot_store_path());
                      reset_shared_store_for_tests();
                      claim_local_data();
                      lock_shared_store().record();
                      note_pilot_file(app);
                      app.pilot_notice_closed = false;
                      app.current_tab = Tab::Main;
                    },
                    nullptr, 8}) &&
    register_scene({"pilot_file_no_lock_root",
                    [](App& app) {
                      note_pilot_file(app);
                      app.pilot_notice_closed = true;
                      app.current_tab = Tab::Root;
                    },
                    nullptr, 8});

}  // namespace
}  // namespace korva
