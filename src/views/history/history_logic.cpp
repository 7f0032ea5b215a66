/*
 * Works out colours, text splits and probe labels for the timeline without keeping any state. The
 * string views returned by the two splitting functions point into the caller's text, which must
 * outlive them.
 */
#include "views/history/history_logic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "json/unicode_text.h"
#include "ui/theme_colours.h"

namespace korva {
namespace {

constexpr std::array<std::pair<std::string_view, AgeColours>, 6> kAgePalette{{
    {"Empyrean Age", {colours::age_empyrean_fill, colours::age_empyrean_text}},
    {"Jovian Age", {colours::age_jovian_fill, colours::age_jovian_text}},
    {"Gate Age", {colours::age_gate_fill, colours::age_gate_text}},
    {"New Eden", {colours::age_new_eden_fill, colours::age_new_eden_text}},
    {"Eden Age", {colours::age_eden_fill, colours::age_eden_text}},
    {"Dark Age", {colours::age_dark_fill, colours::age_dark_text}},
}};
constexpr AgeColours kOtherAge{colours::age_other_fill, colours::age_other_text};

constexpr std::string_view kSubnetLead = "The Subnet";

}  // namespace

AgeColours age_palette(std::string_view age) {
  for (const auto& [name, colours] : kAgePalette)
    if (name == age) return colours;
  return kOtherAge;
}

Colour scale_colour(Colour colour, int percent) {
  // Premultiplied channels first, then scaled together with the alpha.
  const float a = colour.a / 255.0f;
  auto scaled = [&](float channel) {
    // Adding 0.5 before the cast, which cuts off the fraction, rounds to the nearest: 50 at 55 %
    // is 27.5 and becomes 28. The clamp comes before the cast because converting a float outside
    // the target's range is undefined.
    const float v = channel * static_cast<float>(percent) / 100.0f + 0.5f;
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
  };
  const std::uint8_t pa = scaled(colour.a);
  return from_premultiplied(scaled(std::round(colour.r * a)), scaled(std::round(colour.g * a)),
                            scaled(std::round(colour.b * a)), pa);
}

SubnetSplit split_subnet_note(std::string_view text) {
  // Only the last paragraph can be the note: "A", "B" and "The Subnet: x" with blank lines between
  // give "A" and "B" as the main text and the rest as the note. If another paragraph follows the
  // note, the text comes back whole.
  const std::size_t at = text.rfind("\n\n");
  if (at == std::string_view::npos) return {text, {}};
  const std::string_view rest = text.substr(at);
  const std::string_view note = trim(rest);
  if (!note.starts_with(kSubnetLead)) return {text, {}};
  return {trim_end(text.substr(0, at)), note};
}

std::string age_fold_label(std::string_view age) { return "fold " + std::string(age); }

// `entry` counts from 0 and the label from 1, so index 2 reads "3".
std::string entry_fold_label(std::string_view age, std::size_t entry, const HistoryEntry& e) {
  std::string label = age_fold_label(age) + " " + std::to_string(entry + 1) + ": " + e.date;
  if (!e.title.empty()) label += " " + e.title;
  return label;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // Ends on the piece after the last line feed, so there is at least one line: empty text gives
  // one empty line, and "a" with a line feed gives "a" and an empty one.
  while (true) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
}

}  // namespace korva
