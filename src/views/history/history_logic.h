// The HISTORY timeline's pure parts: each age's colours, colours drawn at a lower
// opacity, and the split of an entry's trailing "The Subnet" paragraph into a note.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "database/history_records.h"
#include "text/colour.h"

namespace korva {

struct AgeColours {
  Colour fill;    // background of the age's panels
  Colour accent;  // age title, entry dates, fold icons
  friend bool operator==(const AgeColours&, const AgeColours&) = default;
};

// The age's colours by its exact name; any other name gets the neutral row.
AgeColours age_palette(std::string_view age);

// The colour at `percent` % opacity: every premultiplied channel, alpha included,
// scaled, rounded and clamped; returned in straight alpha.
Colour scale_colour(Colour colour, int percent);

// An entry's text without its trailing subnet note, and the note (empty: none).
struct SubnetSplit {
  std::string_view main;
  std::string_view note;
};
SubnetSplit split_subnet_note(std::string_view text);

// What the fold icons are known by in the tests' probe: "fold <age>" and
// "fold <age> <entry number from 1>: <date> <title>".
std::string age_fold_label(std::string_view age);
std::string entry_fold_label(std::string_view age, std::size_t entry, const HistoryEntry& e);

// The text's lines, split at every line feed (a trailing line feed gives a last,
// empty line; carriage returns stay).
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace korva
