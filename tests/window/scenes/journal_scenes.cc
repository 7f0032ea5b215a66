// JOURNAL states for the screenshots: the import window; the delete warning over an
// imported pilot; the sheet right after an import, with its portrait and Bio entry;
// an entry being written in non-ASCII text; a failed import's message.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <cerrno>
#include <chrono>

#include "scene.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_operations.h"
#include "support/png_bytes.h"
#include "views/journal/journal_state.h"

namespace korva {
namespace {

// A 256 x 256 head-and-shoulders silhouette on a dusky gradient, standing in for
// the image server's portrait.
std::vector<std::uint8_t> scene_portrait() {
  constexpr int side = 256;
  std::vector<std::uint8_t> pixels(side * side * 4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const float t = static_cast<float>(y) / side;
      float r = 30 + 40 * t, g = 45 + 70 * t, b = 70 + 60 * t;
      const float head = std::hypot(x - 128.0f, (y - 105.0f) * 0.85f);
      const float shoulders = std::hypot((x - 128.0f) / 105.0f, (y - 262.0f) / 80.0f);
      if (head < 46 || shoulders < 1) {
        const float rim = head < 46 ? std::clamp((head - 38) / 8, 0.0f, 1.0f) : std::clamp((shoulders - 0.88f) / 0.12f, 0.0f, 1.0f);
        r = 18 + 150 * rim;
        g = 22 + 120 * rim;
        b = 26 + 70 * rim;
      }
      std::uint8_t* p = &pixels[static_cast<std::size_t>(y * side + x) * 4];
      p[0] = static_cast<std::uint8_t>(r);
      p[1] = static_cast<std::uint8_t>(g);
      p[2] = static_cast<std::uint8_t>(b);
      p[3] = 255;
    }
  }
  return test::png_from_rgba(side, side, pixels);
}

CharProfile scene_pilot() {
  CharProfile p;
  p.id = 90000001;
  p.name = "Ria Vask";
  p.birthday = "2010-05-03";
  p.race_id = 2;       // Minmatar
  p.bloodline_id = 4;  // Brutor
  p.corporation_id = 1000182;
  p.corp_name = "Tribal Liberation Force";
  p.start_corp = "Republic Military School";
  p.start_corp_desc = "Trains the <b>Republic</b>'s pilots.";
  p.start_corp_faction = 500002;
  p.bio = "Raised on <b>Pator</b>. Flies for the <font color=\"#ff33ccff\">Republic</font>.";
  return p;
}

// The state an import leaves: the profile with its portrait, the Bio entry in front.
void imported(App& app) {
  app.current_tab = Tab::Journal;
  app.character = scene_pilot();
  app.character->portrait = scene_portrait();
  journal_part(app).journal = {JournalEntry{"Bio", "Ria Vask - Personal Record", app.character->bio, true,
                              "STARDATE 03/05/122.18:40"}};
}

// After the import, a confirmed report whose title is far longer than its row.
void imported_with_long_title(App& app) {
  imported(app);
  journal_part(app).journal.push_back(JournalEntry{
      "Combat Report",
      "Wormhole sweep through J115405 and the Thera static, three days of scanning with the "
      "corporation's new fleet doctrine",
      "Short report.", true, "STARDATE 04/05/122.21:02"});
}

int full_disk(const std::filesystem::path& target) { return target.filename() == "pilot.korva" ? ENOSPC : 0; }

// An entry being written while the disk is full: its change's save fails. With
// `power`, POWER was pressed too and the NOT SAVED box stands.
void entry_save_failed(App& app, bool power) {
  imported(app);
  journal_part(app).journal.push_back(JournalEntry{"Combat Report", "Gate camp at Amamake", "Two hostiles.", false, ""});
  set_write_fault_hook(full_disk);
  journal_part(app).journal_save_pressed_at = std::chrono::steady_clock::now();
  store_set_journal(journal_part(app).journal);
  wait_for_pilot_saves();
  app.close_refused = power;
}
// The disk has room again once the picture is taken, for the scenes after.
void disk_back_at_last(App&, int frame) {
  if (frame == 7) set_write_fault_hook(nullptr);
}

// The title of the newest journal entry, below the record sheet.
const ImVec2 kNewestTitle(200, 334);

const bool registered =
    register_scene({"journal_import",
                    [](App& app) {
                      app.current_tab = Tab::Journal;
                      journal_part(app).import_window_open = true;
                      journal_part(app).import_name = "Ria Vask";
                    },
                    nullptr, 8}) &&
    register_scene({"journal_delete",
                    [](App& app) {
                      app.current_tab = Tab::Journal;
                      app.character = scene_pilot();
                      journal_part(app).delete_window_open = true;
                    },
                    nullptr, 8}) &&
    register_scene({"journal_imported", imported, nullptr, 8}) &&
    register_scene({"journal_entry_editing",
                    [](App& app) {
                      imported(app);
                      journal_part(app).journal.push_back(JournalEntry{"Combat Report", "Gate camp at Amamake",
                                                         "Two hostiles, one kill. 100% of the loot recovered.", true,
                                                         "STARDATE 04/05/122.21:02"});
                      journal_part(app).journal.push_back(JournalEntry{
                          "Personal Log", "\xC3\x86r\xC3\xB8 \xE6\x9D\xB1\xE4\xBA\xAC patrol %s ##",
                          "Left Hek at d\xC3\xA6gning, \xC3\xB8stlig kurs.\nM\xC3\xB8tte en fl\xC3\xA5te ved "
                          "\xE6\x9D\xB1\xE4\xBA\xAC-stasjonen.\n100% ## %d",
                          false, ""});
                    },
                    nullptr, 8}) &&
    register_scene({"journal_long_title_and_body",
                    [](App& app) {
                      imported_with_long_title(app);
                      std::string body;
                      for (int line = 1; line <= 40; ++line)
                        body += "Row " + std::to_string(line) + ": scanned, bookmarked, moved on.\n";
                      journal_part(app).journal.push_back(JournalEntry{"Personal Log", "Forty rows", body, false, ""});
                    },
                    nullptr, 8}) &&
    // A confirmed title cut to fit, hovered: its card reads it whole.
    register_scene({"journal_long_title_hover",
                    [](App& app) {
                      imported_with_long_title(app);
                    },
                    [](App&, int) { scene_pointer(kNewestTitle); }, 8}) &&
    register_scene({"journal_save_failed", [](App& app) { entry_save_failed(app, false); }, disk_back_at_last, 8}) &&
    register_scene({"journal_not_saved_box", [](App& app) { entry_save_failed(app, true); }, disk_back_at_last, 8}) &&
    register_scene({"journal_import_failed",
                    [](App& app) {
                      app.current_tab = Tab::Journal;
                      journal_part(app).import_message =
                          "Failed to read JSON: [json.exception.parse_error.101] parse error at line 1, column 16: "
                          "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal";
                    },
                    nullptr, 8});

}  // namespace
}  // namespace korva
