// A recording of what the widgets drew, for headless tests of the views: images
// (asset path, rectangle, whether the placeholder box stood in), the pictures the
// views asked for and what they drew instead, hover cards (GUI id, text, rectangle),
// texts (each run with its style, rectangle, clip rectangle and window layer) and
// the controls a user can operate (kind, GUI id, label, rectangle). Nothing is
// recorded unless a ProbeRecording is alive on the thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "text/rich_text.h"

namespace korva {

// Where a record was drawn: the window it was drawn in, its top-level window (the
// layer: records of different layers may overlap) and its place in the drawing
// order of the frame.
struct ProbePlace {
  ImGuiID window = 0;
  ImGuiID layer = 0;  // kForegroundLayer: above all windows
  std::uint32_t order = 0;
  bool hidden = false;  // in a window not shown this frame (one sizing itself before it appears)
};
inline constexpr ImGuiID kForegroundLayer = 1;

struct ProbeImage {
  std::string path;  // the asset path ("factions/ore.png")
  ImRect rect;
  bool placeholder = false;  // the texture cache drew its placeholder box (missing or undecodable)
  ProbePlace place;
};

// A picture a view wanted and what it drew in its place: the same path (its own
// picture), another asset path (a group, hull or "no icon" picture), or empty (a
// stand-in drawn without a picture: a letter, a "?" mark, a drawn frame).
struct ProbePicture {
  std::string asked;
  std::string drawn;
};

struct ProbeCard {
  ImGuiID id = 0;
  std::string text;  // empty for a card with a drawn body
  ImRect rect;
};

struct ProbeText {
  std::string text;
  RunStyle style;
  ImRect rect;
  ImRect clip;  // the clip rectangle it was drawn under
  ProbePlace place;
};

// An opaque panel painted over whatever its window drew before it (`place.order`).
struct ProbeCover {
  ImRect rect;
  ProbePlace place;
};

// A frame's outline: a line of `width` along the rectangle's edges.
struct ProbeOutline {
  ImRect rect;
  float width = 1;
  ProbePlace place;
};

// What a user does with a control: press a button, open a combo box and pick one of
// its entries, type into a field, flip a toggle or fold, or drag and wheel an area.
enum class ControlKind : unsigned char { Button, Combo, ComboItem, TextField, Toggle, Area };

struct ProbeControl {
  ControlKind kind = ControlKind::Button;
  ImGuiID id = 0;
  std::string label;  // what it shows, or its id text where it shows none
  ImRect rect;
  ImRect visible;  // the part of `rect` inside its window's clipping (empty: scrolled away)
  ProbePlace place;
  // This frame a press of the left button began on it (it took the press), or the
  // press it held ended with a release over it (a click, for a button).
  bool took_press = false;
  bool released_on = false;
};

struct WidgetProbe {
  std::vector<ProbeImage> images;
  std::vector<ProbePicture> pictures;
  std::vector<ProbeCard> cards;
  std::vector<ProbeText> texts;
  std::vector<ProbeControl> controls;
  std::vector<ProbeCover> covers;
  std::vector<ProbeOutline> outlines;
  // Rectangles whose content moves through them (a ticker strip): a text cut at
  // their edges is partly out of view, not cut.
  std::vector<ImRect> moving_views;
  std::uint32_t next_order = 0;

  void clear();
  // The recorded texts joined in drawing order (handy for "does it show X").
  std::string all_text() const;
  const ProbeText* find_text(std::string_view text) const;
  const ProbeImage* find_image(std::string_view path) const;
  // The first control of that kind showing `label`, or null.
  const ProbeControl* find_control(ControlKind kind, std::string_view label) const;
};

// Records the item just submitted (ImGui's last item: its id and rectangle) as a
// control, when a recording is alive. Every widget a user operates calls it once
// per frame it is drawn, so the headless walks can find and drive it.
void probe_control(ControlKind kind, std::string_view label);

// The same for a control that is no ImGui item of its own (a window's close button).
void probe_control_at(ControlKind kind, ImGuiID id, std::string_view label, const ImRect& rect);

// Records a picture drawn over `rect` under its asset path (or a name of its own,
// "portrait"), when a recording is alive.
void probe_image(std::string_view path, const ImRect& rect, bool placeholder = false);

// Records that a view wanted the picture `asked` and drew `drawn` in its place
// (the same path, another picture, or empty for a stand-in without a picture).
void probe_picture(std::string_view asked, std::string_view drawn);

// Records a text run painted over `rect` into `list`, with the list's current clip
// rectangle and the window layer it belongs to.
void probe_text(std::string_view text, const RunStyle& style, const ImRect& rect, const ImDrawList& list);

// Records an opaque panel filled over `rect` in the current window, covering what
// the window drew before: at the start of the panel (`begin_cover` gives its place,
// before the panel's own content), or now.
ProbePlace begin_cover();
void probe_cover(const ImRect& rect, const ProbePlace& from);
void probe_cover(const ImRect& rect);
// Records a frame's outline drawn `width` wide along `rect` in the current window.
void probe_outline(const ImRect& rect, float width);
// Records a rectangle whose content moves through it by itself.
void probe_moving_view(const ImRect& rect);

// The probe being recorded into on this thread, or null.
WidgetProbe* active_probe();

// Records into a fresh probe while it lives; nests by shadowing the outer one.
class ProbeRecording {
 public:
  ProbeRecording();
  ~ProbeRecording();
  ProbeRecording(const ProbeRecording&) = delete;
  ProbeRecording& operator=(const ProbeRecording&) = delete;
  WidgetProbe& probe() { return probe_; }

 private:
  WidgetProbe probe_;
  WidgetProbe* outer_;
};

}  // namespace korva
