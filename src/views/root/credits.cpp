/*
 * Draws the closing block of the tab and the text that rolls in the Credits window. show_credits
 * writes the open flag and the opening time into variables its caller owns, and the caller passes
 * that time to scroll_special_thanks. The roll keeps no position of its own: each frame works out
 * the offset anew from the time elapsed. The thanks text is joined once, on first use, and split
 * into lines again for drawing.
 */
#include "views/root/credits.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include <imgui.h>

#include "platform/process.h"
#include "shell/window_runner.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/look_button.h"
#include "ui/theme.h"
#include "ui/theme_colours.h"

namespace korva {
namespace {

struct SupportPiece {
  std::string_view text;
  std::string_view link;  // empty: plain text
};

// Fixed addresses of the maker; only these are ever handed to the browser.
constexpr std::array<SupportPiece, 4> kSupportRow{{
    {"Support this and other", ""},
    {"Tarnwell Studio", "https://tarnwell.studio"},
    {"projects on", ""},
    {"Open Collective", "https://opencollective.com/tarnwell-studio"},
}};

constexpr std::string_view kNotice =
    "EVE Online and every related logo, asset, name and piece of data are the property of its maker, used here "
    "under that maker's licence for outside developers. This program is not endorsed by the maker and has no "
    "part in running the game.";

constexpr std::string_view kDataSource =
    "The game data comes from the game maker's static data export, used under the game maker's developer licence "
    "(non-commercial use, with credit).";

// Each name adds one line to the thanks text, in this order. The 111 names after 8 opening lines,
// blank ones included, make the 119 lines the header states, so adding a name changes that count.
constexpr std::string_view kContributors[] = {
    "Aran Thal",
    "Arir Brand",
    "Arus Sorrel",
    "Belek Lark",
    "Belor Crane",
    "Belor Kade",
    "Belor Merrow",
    "Belun Thal",
    "Belyn Crane",
    "Corek Holt",
    "Coria Rook",
    "Coros Lark",
    "Coryn Fenn",
    "Draan Quill",
    "Draen Kade",
    "Drair Fenn",
    "Draor Stroud",
    "Draos Lark",
    "Draun Sorrel",
    "Eskae Holt",
    "Eskan Drake",
    "Eskan Quill",
    "Eskath Drake",
    "Eskath Holt",
    "Eskek Ashby",
    "Eskek Brand",
    "Eskor Vane",
    "Eskyn Kade",
    "Eskyn Vane",
    "Eskyn Voss",
    "Fenen Quill",
    "Galen Sorrel",
    "Galir Brand",
    "Galos Drake",
    "Galun Fenn",
    "Halae Kade",
    "Ithor Drake",
    "Ithos Lark",
    "Ithus Voss",
    "Joror Brand",
    "Joros Vane",
    "Jorun Merrow",
    "Joryn Fenn",
    "Kelia Fenn",
    "Kelyn Drake",
    "Kelyn Rook",
    "Lorek Merrow",
    "Lorek Vane",
    "Loror Ashby",
    "Lorun Drake",
    "Marath Fenn",
    "Marath Stroud",
    "Maros Holt",
    "Nevek Vane",
    "Nevia Thal",
    "Nevor Sorrel",
    "Orrae Fenn",
    "Orrae Lark",
    "Orrath Merrow",
    "Orren Brand",
    "Orryn Drake",
    "Pelae Drake",
    "Pelae Lark",
    "Pelath Kade",
    "Pelek Thal",
    "Pelia Lark",
    "Pelir Stroud",
    "Pelun Voss",
    "Pelus Merrow",
    "Pelyn Merrow",
    "Quinen Brand",
    "Quinir Drake",
    "Quinyn Quill",
    "Rasek Drake",
    "Rasia Crane",
    "Rasos Quill",
    "Solan Sorrel",
    "Solir Drake",
    "Solir Quill",
    "Solun Fenn",
    "Solus Brand",
    "Solus Stroud",
    "Toran Merrow",
    "Torek Stroud",
    "Torir Rook",
    "Torun Ashby",
    "Torun Stroud",
    "Ulan Merrow",
    "Ulek Holt",
    "Ulor Sorrel",
    "Ulun Rook",
    "Vaskath Vane",
    "Vaskek Ashby",
    "Vaskek Fenn",
    "Vasken Quill",
    "Vasken Voss",
    "Wenath Drake",
    "Wenia Voss",
    "Wenor Merrow",
    "Xeran Voss",
    "Xeria Brand",
    "Xeror Sorrel",
    "Xerus Stroud",
    "Yraen Rook",
    "Yraos Crane",
    "Yraun Ashby",
    "Zedae Ashby",
    "Zedae Merrow",
    "Zedor Fenn",
    "Zedus Stroud",
    "Zedyn Sorrel",};

// When xdg-open is not found, the click does nothing and no message is shown. The address goes as
// one entry of the argument list, not as part of a command string.
void open_link(std::string_view address) {
  if (const auto opener = find_program("xdg-open")) launch_program(*opener, {std::string(address)});
}

// `total_width` has to be measured beforehand, because the left margin is set before the first
// piece is drawn. A row wider than the region starts at the left edge instead of at a negative
// margin.
void show_support_links(float total_width) {
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - total_width) * 0.5f));
  for (std::size_t i = 0; i < kSupportRow.size(); ++i) {
    const SupportPiece& piece = kSupportRow[i];
    if (i > 0) ImGui::SameLine();
    RunStyle style = label_defaults();
    if (!piece.link.empty()) {
      style.colour = theme().hyperlink;
      style.underline = true;
    }
    // The index gives each piece its own ID scope.
    ImGui::PushID(static_cast<int>(i));
    const Response response = add_text_layout(layout_gui_text(plain_rich_text(piece.text, style)));
    if (!piece.link.empty()) {
      probe_control(ControlKind::Button, piece.text);
      if (response.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      if (response.clicked) open_link(piece.link);
    }
    ImGui::PopID();
  }
}

}  // namespace

const std::string& special_thanks_text() {
  static const std::string text = [] {
    std::string t =
        "Special Thanks to\n\n"
        "My family, for their patience with the many evenings this took.\n\n"
        "The game's maker, for a universe worth charting.\n\n"
        "The contributors of the community mission wiki,\n"
        "whose notes inspired and informed this program:";
    // The line feed goes before each name, so the text ends with the last name and the roll gets
    // no blank line there.
    for (std::string_view name : kContributors) {
      t += '\n';
      t += name;
    }
    return t;
  }();
  return text;
}

// Opened at 10 and now at 15 gives 5 * 28 = 140, or 100 if `scroll_max` is 100. A clock behind the
// opening time gives 0, and so does a negative `scroll_max`. The time is subtracted as double and
// narrowed to float only at the end.
float thanks_scroll_offset(double now, double opened_at, float scroll_max) {
  const double offset = std::max(0.0, now - opened_at) * kThanksRollSpeed;
  return static_cast<float>(std::min(offset, static_cast<double>(std::max(scroll_max, 0.0f))));
}

void show_credits(bool& thanks_open, double& thanks_opened_at) {
  // A region 800 wide gives a column of 560 with an indent of 120; one 400 wide gives a column of
  // 400 with no indent.
  const float width = std::min(ImGui::GetContentRegionAvail().x, 560.0f);
  const float indent = std::max(0.0f, (ImGui::GetContentRegionAvail().x - width) * 0.5f);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
  show_label(StyledText{std::string(kNotice), {}, {}, {}}, width);
  // The label before this ended its line and put the cursor back at the left, so the indent is
  // applied again.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
  show_label(StyledText{std::string(kDataSource), {}, {}, {}}, width);
  // Four pieces on one row have three gaps between them; this count must follow the size of
  // kSupportRow. The links are measured in the plain label style, so the centring relies on colour
  // and underline adding no width.
  float total = 3 * ImGui::GetStyle().ItemSpacing.x;
  for (const SupportPiece& piece : kSupportRow) total += layout_gui_text(plain_rich_text(piece.text, label_defaults())).size.x;
  show_support_links(total);
  ImGui::Dummy(ImVec2(0, 12));
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - 110) * 0.5f));
  if (look_button("credits", "Credits", ImVec2(110, 28), ButtonLook{})) {
    thanks_open = true;
    // Pressing the button while the window is open overwrites the time too, which starts the roll
    // again from the top.
    thanks_opened_at = ImGui::GetTime();
  }
  ImGui::Dummy(ImVec2(0, 14));
  const StyledText version = style_text(12, true, kVersionLine, colours::version_green);
  // Laid out before it is drawn because centring needs its width; the same layout is then painted.
  const TextLayout layout = layout_gui_text(plain_rich_text(version.text, resolve_style(version, label_defaults())));
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - layout.size.x) * 0.5f));
  add_text_layout(layout);
}

void scroll_special_thanks(double thanks_opened_at) {
  // The offset is forced below on each frame, so the scrollbar and the mouse wheel are switched
  // off.
  ImGui::BeginChild("##thanks_roll", ImVec2(0, 0), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::Dummy(ImVec2(0, kThanksGap));
  const std::string& text = special_thanks_text();
  std::size_t start = 0;
  int line_no = 0;
  // `<=` lets the last line through: when no line feed is left, `end` becomes the text's size and
  // `start` then passes it. For "a\n\nb" the ranges are 0-1, 2-2 (a blank line) and 3-4, and
  // `start` = 5 ends the loop.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const TextLayout layout = layout_gui_text(plain_rich_text(std::string_view(text).substr(start, end - start), label_defaults()));
    ImGui::PushID(line_no++);
    ImGui::SetCursorPosX(std::max(0.0f, (ImGui::GetContentRegionAvail().x - layout.size.x) * 0.5f));
    // An empty line still takes a line's height, which keeps the paragraphs apart.
    if (end > start) add_text_layout(layout); else ImGui::Dummy(ImVec2(0, ImGui::GetTextLineHeight()));
    ImGui::PopID();
    start = end + 1;
  }
  ImGui::Dummy(ImVec2(0, kThanksGap));
  ImGui::SetScrollY(thanks_scroll_offset(ImGui::GetTime(), thanks_opened_at, ImGui::GetScrollMaxY()));
  ImGui::EndChild();
  // The offset changes with time alone, so frames have to keep coming without input for the text
  // to move.
  request_continuous_frames();
}

}  // namespace korva
