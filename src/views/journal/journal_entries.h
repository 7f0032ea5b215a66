// The JOURNAL tab's journal: the report-kind buttons and the entries, newest first.
#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "store/store_record.h"

namespace korva {

// The three report-kind buttons centred in a row `row_width` wide; a click appends
// an unconfirmed entry and stores the journal at once. True when it appended.
bool show_report_kinds(float row_width, float spacing, float button_width, std::vector<JournalEntry>& journal);

// Every entry, the last first. An edit or a confirm sets `changed`; CANCEL ENTRY
// sets `delete_request` to the entry's position.
void show_journal_entries(std::vector<JournalEntry>& journal, bool& changed,
                          std::optional<std::size_t>& delete_request);

// The entries' fields are told apart by their places in the list. After an entry
// is removed, another entry can come to stand at the place of the last one edited;
// the GUI must not hand it that field's undo history. Call it after every removal.
void forget_entry_edit_history();

}  // namespace korva
