// How a path stands in what a frame drew: within one row, whole or cut in the
// middle (its start before the ellipsis, its end after it), and whole in the hover
// card of that row.
#pragma once
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/ui_harness.h"
#include "ui/middle_cut.h"

namespace korva::test {

// Whether `row` names `path` whole, or cut in the middle; `cut` tells which.
inline bool row_names(std::string_view row, std::string_view path, bool& cut) {
  cut = false;
  if (row.find(path) != std::string_view::npos) return true;
  for (std::size_t mark = row.find(kMiddleCutMark); mark != std::string_view::npos;
       mark = row.find(kMiddleCutMark, mark + 1)) {
    // The longest start of the path that ends at the mark, and end of it after the mark.
    std::size_t head = std::min(mark, path.size());
    while (head > 0 && row.substr(mark - head, head) != path.substr(0, head)) --head;
    const std::string_view after = row.substr(mark + kMiddleCutMark.size());
    std::size_t tail = std::min(after.size(), path.size());
    while (tail > 0 && after.substr(0, tail) != path.substr(path.size() - tail)) --tail;
    if (head > 0 && tail > 0 && head + tail < path.size()) {
      cut = true;
      return true;
    }
  }
  return false;
}

// The drawn row that names `path` (whole or cut); a failure when no single row does,
// which is how a path broken across rows shows. A cut one is hovered, and its card
// must hold the path whole.
inline std::optional<ProbeText> expect_path_in_one_row(UiHarness& ui, const std::string& path, std::string_view what) {
  std::optional<ProbeText> found;
  bool cut = false;
  for (const ProbeText& t : ui.probe().texts) {
    bool this_cut = false;
    if (row_names(t.text, path, this_cut)) {
      found = t;
      cut = this_cut;
      break;
    }
  }
  if (!found) {
    ADD_FAILURE() << what << ": no row names " << path << "\n" << ui.probe().all_text();
    return std::nullopt;
  }
  if (!cut) return found;
  const ImVec2 at = found->rect.GetCenter();
  ui.hover(at);
  ui.frame();
  bool whole = false;
  for (const ProbeCard& card : ui.probe().cards) whole = whole || card.text.find(path) != std::string::npos;
  EXPECT_TRUE(whole) << what << ": hovering the cut " << path << " shows it whole";
  ui.hover(ImVec2(447, 1000));  // away again
  return found;
}

}  // namespace korva::test
