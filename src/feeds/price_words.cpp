#include "feeds/price_words.h"

namespace korva {

std::string book_not_whole_sentence() {
  return "The market's book could not be read whole: its first page did not say how many pages it has.";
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

}  // namespace korva
