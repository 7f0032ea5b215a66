// The ROOT tab's last block: the game notice, the support links, the Credits button
// and the version line; and the Credits window's self-rolling thanks.
#pragma once
#include <string>
#include <string_view>

namespace korva {

inline constexpr double kThanksRollSpeed = 28;  // units per second
inline constexpr float kThanksGap = 660;        // empty space before and after the text
inline constexpr std::string_view kVersionLine = "KORVA-DB  0.51 Alpha";

// The special-thanks text: 119 lines joined by line feeds.
const std::string& special_thanks_text();
// The forced scroll offset of the roll at `now`, never past `scroll_max`.
float thanks_scroll_offset(double now, double opened_at, float scroll_max);

void show_credits(bool& thanks_open, double& thanks_opened_at);
void scroll_special_thanks(double thanks_opened_at);

}  // namespace korva
