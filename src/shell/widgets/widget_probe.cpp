#include "shell/widgets/widget_probe.h"

namespace korva {
namespace {
thread_local WidgetProbe* current_probe = nullptr;
}

void WidgetProbe::clear() {
  images.clear();
  cards.clear();
  texts.clear();
  controls.clear();
}

std::string WidgetProbe::all_text() const {
  std::string out;
  for (const ProbeText& t : texts) out += t.text;
  return out;
}

const ProbeText* WidgetProbe::find_text(std::string_view text) const {
  for (const ProbeText& t : texts)
    if (t.text == text) return &t;
  return nullptr;
}

const ProbeImage* WidgetProbe::find_image(std::string_view path) const {
  for (const ProbeImage& i : images)
    if (i.path == path) return &i;
  return nullptr;
}

const ProbeControl* WidgetProbe::find_control(ControlKind kind, std::string_view label) const {
  for (const ProbeControl& c : controls)
    if (c.kind == kind && c.label == label) return &c;
  return nullptr;
}

void probe_control_at(ControlKind kind, ImGuiID id, std::string_view label, const ImRect& rect) {
  if (current_probe == nullptr) return;
  ImRect visible = rect;
  if (const ImGuiWindow* window = ImGui::GetCurrentContext()->CurrentWindow) visible.ClipWithFull(window->ClipRect);
  if (visible.Min.x >= visible.Max.x || visible.Min.y >= visible.Max.y) visible = ImRect();
  current_probe->controls.push_back({kind, id, std::string(label), rect, visible});
}

void probe_image(std::string_view path, const ImRect& rect) {
  if (current_probe != nullptr) current_probe->images.push_back(ProbeImage{std::string(path), rect});
}

void probe_control(ControlKind kind, std::string_view label) {
  if (current_probe == nullptr) return;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  probe_control_at(kind, g.LastItemData.ID, label, g.LastItemData.Rect);
}

WidgetProbe* active_probe() { return current_probe; }

ProbeRecording::ProbeRecording() : outer_(current_probe) { current_probe = &probe_; }
ProbeRecording::~ProbeRecording() { current_probe = outer_; }

}  // namespace korva
