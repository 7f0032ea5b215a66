// What a price round that could not read the market's book says of it, in the
// words the DEEP FEED card and the lines beside a missing price show.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "feeds/messages.h"

namespace korva {

// The sentence of a book whose first page did not say how many pages it has or,
// when `named_too_few` is not 0, named that many while the page after them held orders.
std::string book_not_whole_sentence(std::uint32_t named_too_few = 0);
// The sentence of a book that changed while it was read, naming how: its pages
// named other counts, a page of the count page 1 named was not there, or its pages
// came from different snapshots. Empty for BookChange::None.
std::string book_change_sentence(BookChange change, std::uint32_t named_pages, std::uint32_t missing_page);
// The sentence of a book that held no order, or far fewer than the last complete
// round's, in `region_name`; it says that the prices held stay.
std::string short_book_sentence(const ShortBook& book, std::string_view region_name);

}  // namespace korva
