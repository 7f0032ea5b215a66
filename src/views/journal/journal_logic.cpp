/*
 * Changes the journal and import state that the drawing code shows. An import's answer comes
 * through a channel kept in the tab's state: take_import_result polls it, ends the import, then
 * keeps either the error text or the profile, with a Bio entry for the journal. cancel_import
 * drops that channel before an answer is taken, and drop_rejected_portrait strips the picture from
 * the shown profile and the shared store alike. The entry helpers and name lookups work on what
 * they are handed and leave storing to the caller.
 */
#include "views/journal/journal_logic.h"

#include <algorithm>
#include <utility>

#include "feeds/character_import.h"
#include "shell/app.h"
#include "store/pilot_store.h"
#include "store/store_operations.h"
#include "views/journal/journal_state.h"
#include "ui/theme_colours.h"

namespace korva {

// Made already confirmed, so it is drawn read-only from the start. A pilot named "Ada" gets the
// title "Ada - Personal Record".
JournalEntry make_bio_entry(const CharProfile& profile, std::string stamp) {
  return JournalEntry{std::string(kBioKind), profile.name + " - Personal Record", profile.bio, true, std::move(stamp)};
}

bool has_bio_entry(const std::vector<JournalEntry>& journal) {
  return std::any_of(journal.begin(), journal.end(), [](const JournalEntry& e) { return e.kind == kBioKind; });
}

// An existing Bio entry wins: a later import neither replaces nor updates it, even when the
// biography differs.
bool add_bio_entry(std::vector<JournalEntry>& journal, const CharProfile& profile, std::string stamp) {
  if (profile.bio.empty() || has_bio_entry(journal)) return false;
  journal.insert(journal.begin(), make_bio_entry(profile, std::move(stamp)));
  return true;
}

ImportIntake take_import_result(App& app, const std::string& stamp, bool* journal_saved) {
  JournalState& part = journal_part(app);
  // Cleared first, so that every early return below reports false.
  if (journal_saved) *journal_saved = false;
  if (!part.import_rx) return ImportIntake::Nothing;
  ImportOutcome outcome;
  const PollState state = part.import_rx->try_recv(outcome);
  // Still running: nothing is touched, and the next call polls again.
  if (state == PollState::Empty) return ImportIntake::Nothing;
  // The import is over whatever came, so its channel, cancel handle and flags are cleared before
  // the outcome is looked at.
  part.import_rx.reset();
  part.import_cancel.reset();
  part.import_pending = false;
  part.import_window_open = false;
  // The channel ended without an outcome, so `outcome` holds nothing to use and the earlier
  // message stays.
  if (state == PollState::Closed) return ImportIntake::Closed;
  if (!outcome.ok) {
    part.import_message = outcome.message;
    return ImportIntake::Error;
  }
  // Must come before the move into `app.character` below, since the Bio entry is built from
  // `outcome.profile`.
  if (add_bio_entry(part.journal, outcome.profile, stamp)) {
    store_set_journal(part.journal);
    if (journal_saved) *journal_saved = true;
  }
  app.character = std::move(outcome.profile);
  // ensure_portrait does nothing while a texture is held, so the old one has to go for the new
  // pilot's picture to be made.
  part.portrait_texture.reset();
  part.import_message.clear();
  return ImportIntake::Profile;
}

void cancel_import(App& app) {
  JournalState& part = journal_part(app);
  if (!part.import_pending) return;
  // Has to run before the handle is reset, as it is what carries the call to the import. The
  // import window's flag is left as it is.
  cancel_character_import(part.import_cancel);
  part.import_cancel.reset();
  part.import_rx.reset();
  part.import_pending = false;
}

void drop_rejected_portrait(App& app) {
  JournalState& part = journal_part(app);
  if (!app.character) return;
  // With the bytes gone ensure_portrait returns early, instead of trying the same picture again in
  // the next frame.
  app.character->portrait.clear();
  part.portrait_texture.reset();
  part.import_message = std::string(kPortraitRejected);
  const std::uint64_t id = app.character->id;
  update_shared_store([id](Store& store) {
    // The id guards against the store holding another pilot by then, whose portrait must stay.
    if (store.character && store.character->id == id) store.character->portrait.clear();
  });
  save_pilot_store(true);
}

JournalEntry report_entry(std::string_view kind) { return JournalEntry{std::string(kind), {}, {}, false, {}}; }

bool remove_entry(std::vector<JournalEntry>& journal, std::optional<std::size_t> position) {
  // An unset position counts as outside the list, so a caller can pass its delete request on
  // without testing it.
  if (!position || *position >= journal.size()) return false;
  journal.erase(journal.begin() + static_cast<std::ptrdiff_t>(*position));
  return true;
}

void confirm_entry(JournalEntry& entry, std::string stamp) {
  entry.confirmed = true;
  entry.stamp = std::move(stamp);
}

int body_field_rows(std::string_view body) {
  int lines = 0;
  // A last line without a line break still counts: "a\nb" has one break but 2 lines, and "a\n" has
  // 1. Ten lines give 11 rows; an empty body gives 1, raised to 5.
  if (!body.empty()) {
    lines = static_cast<int>(std::count(body.begin(), body.end(), '\n'));
    if (body.back() != '\n') ++lines;
  }
  return std::clamp(lines + 1, 5, 30);
}

Colour bloodline_colour(std::string_view bloodline) {
  struct Row {
    std::string_view name;
    Colour colour;
  };
  static constexpr Row rows[] = {
      {"Amarr", colours::bloodline_amarr},    {"Khanid", colours::bloodline_khanid},   {"Ni-Kunni", colours::bloodline_ni_kunni},
      {"Achura", colours::bloodline_achura},   {"Civire", colours::bloodline_civire},    {"Deteis", colours::bloodline_deteis},
      {"Gallente", colours::bloodline_gallente}, {"Intaki", colours::bloodline_intaki},    {"Jin-Mei", colours::bloodline_jin_mei},
      {"Brutor", colours::bloodline_brutor},     {"Sebiestor", colours::bloodline_sebiestor}, {"Vherokior", colours::bloodline_vherokior},
      {"Static", colours::bloodline_static},   {"Modifier", colours::bloodline_modifier}, {"Drifter", colours::bloodline_drifter},
      {"Koschoi", colours::bloodline_koschoi},    {"Narodnya", colours::bloodline_narodnya},   {"Nakva", colours::bloodline_nakva},
      // The game's own spelling of the third of these bloodlines.
      {"Navka", colours::bloodline_navka},
  };
  // Names must match exactly, case included; an unlisted one gets the common fallback colour.
  for (const Row& row : rows)
    if (row.name == bloodline) return row.colour;
  return colours::bloodline_other;
}

std::string_view militia_faction(std::string_view corp_name) {
  if (corp_name == "State Protectorate") return "Caldari State";
  if (corp_name == "Tribal Liberation Force") return "Minmatar Republic";
  if (corp_name == "24th Imperial Crusade") return "Amarr Empire";
  if (corp_name == "Federal Defense Union") return "Gallente Federation";
  return {};
}

std::string_view race_faction_name(std::string_view race) {
  if (race == "Amarr") return "Amarr Empire";
  if (race == "Caldari") return "Caldari State";
  if (race == "Gallente") return "Gallente Federation";
  if (race == "Minmatar") return "Minmatar Republic";
  // An unlisted race comes back as the caller's own view, valid only as long as the text behind
  // it, unlike the literals above.
  return race;
}

}  // namespace korva
