// ROOT after a journal entry was added while the pilot file's folder cannot be
// written: the LOCAL DATA card says the save failed and why.
#include "scene.h"
#include "store/pilot_store.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "views/journal/journal_state.h"

namespace korva {
namespace {

const bool registered = register_scene({"root_save_failed",
                                        [](App& app) {
                                          set_pilot_store_location("/proc/self/korva/pilot.korva");
                                          journal_part(app).journal.insert(journal_part(app).journal.begin(),
                                                             JournalEntry{"Combat", "Ambush at Nourvukaiken",
                                                                          "Lost a frigate.", true, "YC 128"});
                                          store_set_journal(journal_part(app).journal);
                                          save_pilot_store(true);
                                          app.current_tab = Tab::Root;
                                        },
                                        nullptr, 8});

}  // namespace
}  // namespace korva
