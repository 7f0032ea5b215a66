// What the walks judge in a drawn frame, as a player would see it: texts that run
// into each other or are cut by their clip, controls that move without input or when
// a selection changes, and pictures that the pack holds but were not drawn. Each
// check compares rectangles and paths recorded by the widget probe (never pixels)
// and answers with one message per fault; ui_harness runs them after every step.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "text/widget_probe.h"

namespace korva::test {

// Texts may poke this far into each other or out of their clip before it counts.
inline constexpr float kTextSlack = 1.0f;
// Rectangles closer than this are the same place.
inline constexpr float kPlaceSlack = 0.5f;

// Where a text may be cut because it is scrolled or panned partly out of view: the
// visible rectangles of windows and areas whose content moves on that axis.
struct ScrollViews {
  std::vector<ImRect> vertical;
  std::vector<ImRect> horizontal;
};
// The scrolling windows of the current GUI context (those with room to scroll), the
// probe's areas (which pan or scroll their content both ways) and its moving views.
ScrollViews scroll_views(const WidgetProbe& probe);

// A collision or cut the checks accept: `text` with `other` (empty: a cut of `text`
// by its clip), and why the view means it. The shipped list is empty.
struct TextAllowance {
  std::string text;
  std::string other;
  std::string why;
};
const std::vector<TextAllowance>& text_allowances();

// Two texts of one window layer whose visible boxes overlap by more than the slack
// on both axes (unless a panel painted after the first of them hides the overlap),
// texts whose box leaves its clip rectangle where no scrolling view explains it, and
// texts that a frame's outline runs across.
std::vector<std::string> text_faults(const WidgetProbe& probe, const ScrollViews& views,
                                     const std::vector<TextAllowance>& allowed = text_allowances());

// Pictures and controls (areas aside) that a panel painted later in their window
// lies over, and texts under such a panel outside any area (whose content may pass
// beneath the area's own panels).
std::vector<std::string> covered_faults(const WidgetProbe& probe);

// Controls present and visible in both probes whose rectangle differs, limited to
// those `keep` selects (all when empty).
using ControlFilter = std::function<bool(const ProbeControl&)>;
std::vector<std::string> moved_controls(const WidgetProbe& before, const WidgetProbe& after,
                                        const ControlFilter& keep = {});

// The controls a step that drove `driven` must leave in place: every other control
// whose top lies above the driven control's bottom (above it or beside it).
ControlFilter above_or_beside(const ImRect& driven);

// Pictures a view asked for that the pack holds but that were not drawn (another
// picture or a stand-in in their place), and pack pictures that drew the
// placeholder box.
using PackQuery = std::function<bool(std::string_view asset_path)>;
std::vector<std::string> picture_faults(const WidgetProbe& probe, const PackQuery& packed);
// Pictures asked for that the pack does not hold, each with what stood in for it
// ("types/34.png -> ui/noicon.png", "planets/Shattered.png -> a drawn stand-in").
std::vector<std::string> unserved_pictures(const WidgetProbe& probe, const PackQuery& packed);

// Whether the rectangle covers any room (a control scrolled away has an empty one).
bool has_area(const ImRect& r);
std::string describe(const ImRect& r);

}  // namespace korva::test
