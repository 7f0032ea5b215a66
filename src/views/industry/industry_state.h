// What the INDUSTRY tab keeps: the database's items (only this tab reads them), the
// CLASS, TYPE and SUBTYPE filters, the item chosen, the match list built for the
// filters with its labels, and the labels and filter lists made once and kept.
#pragma once
#include <atomic>
#include <cstddef>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "database/industry_records.h"
#include "database/shared_readers.h"
#include "shell/app.h"

namespace korva {

// The filters the match list was last built for.
struct IndustryFilters {
  std::optional<std::string> industry_class;
  std::optional<std::string> industry_type;
  std::optional<std::string> industry_subtype;
  bool operator==(const IndustryFilters&) const = default;
  bool operator<(const IndustryFilters& o) const {
    return std::tie(industry_class, industry_type, industry_subtype) <
           std::tie(o.industry_class, o.industry_type, o.industry_subtype);
  }
};

// INDUSTRY: the labels of one list, made once for it: a list's labels depend on its
// names alone, and setting names apart is too slow for a frame.
struct IndustryMatchLabels {
  std::vector<std::string> rows;   // each match's label in the item list
  std::vector<std::string> faces;  // and on the item box's face
};
// Labels made off the frame, and the flag that stops the work when the App goes, so
// that a closing program does not wait for lists nobody will read.
struct IndustryLabelJob {
  std::shared_future<std::map<IndustryFilters, IndustryMatchLabels>> labels;
  std::shared_ptr<std::atomic<bool>> stop;

  IndustryLabelJob() = default;
  IndustryLabelJob(IndustryLabelJob&&) noexcept = default;
  IndustryLabelJob& operator=(IndustryLabelJob&& other) noexcept {
    if (this != &other) {
      halt();
      labels = std::move(other.labels);
      stop = std::move(other.stop);
    }
    return *this;
  }
  ~IndustryLabelJob() { halt(); }
  void halt() {
    if (stop) *stop = true;
  }
};
struct IndustryChoiceList {
  std::vector<std::string> entries;  // a filter list's values (without "-")
  std::vector<std::string> labels;   // as the list shows them
};

struct IndustryState {
  IndustryDb industry;
  IdTextMap hull_icons;  // the items' hull pictures
  std::optional<std::string> industry_class;
  std::optional<std::string> industry_type;
  std::optional<std::string> industry_subtype;
  std::optional<std::size_t> selected_item;
  std::vector<std::size_t> matches;
  std::optional<IndustryFilters> matches_filters;  // none: never built
  std::vector<std::string> match_rows;   // each match's label in the item list, built with them
  std::vector<std::string> match_faces;  // and on the item box's face
  std::map<IndustryFilters, IndustryMatchLabels> match_labels;  // by the filters of the list
  // The labels of the longest lists (no filter, each class, each class and type), made
  // off the frame from a copy of the item names as the program starts (the start
  // hook); moved into match_labels when first wanted.
  IndustryLabelJob start_labels;
  // The CLASS, TYPE and SUBTYPE lists (0, 1, 2) by the filters that narrow them.
  std::map<std::pair<int, IndustryFilters>, IndustryChoiceList> choice_lists;
};

inline IndustryState& industry_part(App& app) { return part_of(app.tabs.industry); }
inline const IndustryState& industry_part(const App& app) { return part_of(app.tabs.industry); }

}  // namespace korva
