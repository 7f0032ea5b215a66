// Text formats: names cut to a number of characters, descriptions broken into
// sentence lines, and the two asset-path slugs of names.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// The text itself when it has at most max characters (Unicode scalar values), else
// its first max - 2 characters and "..".
std::string truncate_chars(std::string_view text, std::size_t max);

// The names cut as truncate_chars cuts them, except where two of them would then read
// alike, or a cut one would read like a whole name of the list ("Large Trimark Armor
// Pump.." beside "Large Trimark Armor Pump I"): those keep as few of their last words
// after ".. " as sets them apart ("Drone Navigation Compu.. I" beside "Drone Navigation
// Comp.. II"); where no run of last words does, each gets a cut in the middle that
// keeps pieces of the words that set it apart and that no other name of the list
// reads as ("Standu..Compon..Materi.. I"); a name even that cannot set apart ends in
// " #n". No two names get one label, and no label is one another name of the list
// already reads as. The same name given twice gets one label.
std::vector<std::string> truncate_apart(const std::vector<std::string_view>& names, std::size_t max);
// The label of `name` among `names` (added to them when it is not one), as the list
// above would show it.
std::string truncate_apart(std::string_view name, const std::vector<std::string_view>& names, std::size_t max);

// The text cut to max characters so that it ends in its last `words` words after
// ".. " ("Special Ed.. Attack Frigates"), keeping at least four characters before them;
// empty when the text has no such words or they leave no room.
std::string truncate_keeping_tail(std::string_view text, std::size_t words, std::size_t max);

// ". ", "! " and "? " end a line; a text of 260 bytes or more also gets a blank line
// after every third line.
std::string split_sentences(std::string_view text);

// Lower case; ASCII letters and digits kept; each run of other characters after a
// kept one becomes one "_"; a leading run dropped, trailing "_" removed.
std::string slugify(std::string_view text);

// Lower case, apostrophes (U+0027) removed, spaces to "_", everything else kept.
std::string slugify_faction(std::string_view text);

}  // namespace korva
