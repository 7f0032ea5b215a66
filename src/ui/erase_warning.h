// The body of a window that warns before an erase that ends in a restart, shared by
// DELETE RECORD and RESET DEVICE: the warning, what the window shows under it, then
// either what the erase could not remove with RESTART (the only way on: the window
// then has no close box), or why it deleted nothing with CANCEL, or the red button
// beside CANCEL. What each press does is the caller's.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/text_styles.h"

namespace korva {

struct EraseWarning {
  StyledText warning{};
  float width = 300;           // of the texts
  std::string_view button_id;  // of the red button, "DELETE AND RESTART"
  float button_width = 130;    // of the red button and RESTART
  std::optional<float> leftovers_size{};  // of what was left; unset: the label size
};

enum class EraseChoice { None, Erase, Restart, Cancel };

// `leftovers`: what the last erase could not remove, in words (empty: nothing, or no
// erase yet). `refused`: why the last erase deleted nothing, in words (empty: it
// went ahead, or no erase yet). `between`: drawn under the warning, when given.
EraseChoice show_erase_warning(const EraseWarning& look, std::string_view leftovers, std::string_view refused,
                               const std::function<void()>& between = {});

}  // namespace korva
