// A recording of what the widgets drew, for headless tests of the views: images
// (asset path and rectangle), hover cards (GUI id, text, rectangle), texts (each
// run with its style and rectangle) and the controls a user can operate (kind, GUI
// id, label, rectangle). Nothing is recorded unless a ProbeRecording is alive on the
// thread.
#pragma once
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "shell/widgets/rich_text.h"

namespace korva {

struct ProbeImage {
  std::string path;  // the asset path ("factions/ore.png")
  ImRect rect;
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
};

struct WidgetProbe {
  std::vector<ProbeImage> images;
  std::vector<ProbeCard> cards;
  std::vector<ProbeText> texts;
  std::vector<ProbeControl> controls;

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
void probe_image(std::string_view path, const ImRect& rect);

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
