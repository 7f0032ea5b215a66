// The JOURNAL tab's rules without drawing: the entry made from an imported
// biography, taking the import result, report entries, edits and deletes, the
// size of an entry's body field and the colours and names of the pilot sheet.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "feeds/messages.h"
#include "store/store_record.h"
#include "text/colour.h"
#include "threads/channel.h"
#include "views/journal/journal_state.h"

namespace korva {

struct App;

inline constexpr std::string_view kBioKind = "Bio";
inline constexpr std::string_view kPortraitRejected = "portrait rejected: unexpected dimensions";
inline constexpr std::string_view kReportKinds[3] = {"Combat Report", "Status Report", "Personal Log"};

// The confirmed "Bio" entry of a profile, stamped with `stamp`.
JournalEntry make_bio_entry(const CharProfile& profile, std::string stamp);
bool has_bio_entry(const std::vector<JournalEntry>& journal);

// Puts the Bio entry at the front when the profile has a biography and the journal
// has no Bio entry yet; true when it did.
bool add_bio_entry(std::vector<JournalEntry>& journal, const CharProfile& profile, std::string stamp);

// What taking one import result did to the application state.
enum class ImportIntake { Nothing, Error, Profile, Closed };
// Polls the import's channel once without waiting and applies what came (an error text, a
// profile with its Bio entry, or the end of the channel), which also closes the
// import window. `journal_saved` tells whether the journal was stored.
ImportIntake take_import_result(App& app, const std::string& stamp, bool* journal_saved = nullptr);

// Calls the running import off: it asks nothing more, stores nothing, and its
// answer is no longer taken. Nothing without one.
void cancel_import(App& app);

// The portrait of the shown character was refused (too large a picture): it is
// dropped from the profile in App and in the pilot store (saved), so the sheet and
// journal show without it, now and at the next start, and the message says so.
void drop_rejected_portrait(App& app);

// A new unconfirmed entry of the kind, empty otherwise.
JournalEntry report_entry(std::string_view kind);
// Removes the entry at `position`; false (and nothing removed) outside the list.
bool remove_entry(std::vector<JournalEntry>& journal, std::optional<std::size_t> position);
// Confirms an entry: read-only from now on, stamped.
void confirm_entry(JournalEntry& entry, std::string stamp);
// Rows of an unconfirmed entry's body field: lines of the body plus one, 5 to 30.
int body_field_rows(std::string_view body);

// The portrait frame colour of a bloodline name.
Colour bloodline_colour(std::string_view bloodline);
// The faction whose militia the corporation is, or empty.
std::string_view militia_faction(std::string_view corp_name);
// The faction name that colours a race label.
std::string_view race_faction_name(std::string_view race);

}  // namespace korva
