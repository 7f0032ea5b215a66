#include "feeds/price_words.h"

namespace korva {

std::string book_not_whole_sentence(std::uint32_t named_too_few) {
  if (named_too_few == 0)
    return "The market's book could not be read whole: its first page did not say how many pages it has.";
  return "The market's book could not be read whole: its first page named " + std::to_string(named_too_few) +
         (named_too_few == 1 ? " page" : " pages") + ", but page " + std::to_string(named_too_few + 1) +
         " held orders too.";
}

std::string book_change_sentence(BookChange change, std::uint32_t named_pages, std::uint32_t missing_page) {
  switch (change) {
    case BookChange::None: return {};
    case BookChange::Count:
      return "The market's book changed while it was read: its pages did not agree on how many there are.";
    case BookChange::Missing:
      // A count past the book's end reads the same as a book that shrank: both are said.
      return "The market's book changed while it was read, or its first page miscounted: it named " +
             std::to_string(named_pages) + " pages, but page " + std::to_string(missing_page) + " was not there.";
    case BookChange::Snapshot:
      return "The market's book changed while it was read: its pages kept coming from different snapshots of it.";
  }
  return {};
}

std::string short_book_sentence(const ShortBook& book, std::string_view region_name) {
  const std::string region = region_name.empty() ? std::string("the hub's region") : std::string(region_name);
  constexpr std::string_view kept = ": the prices held stay as they were.";
  if (book.orders == 0) return "The market answered no orders for " + region + std::string(kept);
  return "The market answered " + std::to_string(book.orders) + (book.orders == 1 ? " order" : " orders") + " for " +
         region + ", under a tenth of the " + std::to_string(book.before) + " of its last complete round" +
         std::string(kept);
}

}  // namespace korva
