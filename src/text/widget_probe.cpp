/*
 * Collects what widgets draw into the probe of the innermost live recording on this thread;
 * without one the recording functions store nothing. Records that carry a place get it from
 * place_now, which reads ImGui's current window and hands out a running number, so a function has
 * to be called at the moment its item is drawn. The find functions search the lists from the front
 * and return pointers into them, which later recording or clearing can invalidate.
 */
#include "text/widget_probe.h"

#include <cfloat>

namespace korva {
namespace {
thread_local WidgetProbe* current_probe = nullptr;

// The current window and its layer, next in the drawing order; the foreground layer
// for the list above all windows.
ProbePlace place_now(const ImDrawList* list = nullptr) {
  ProbePlace place;
  // Needs a live probe, which the callers test for first. Each call uses up a number, so calls
  // must follow the drawing order.
  place.order = current_probe->next_order++;
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (g == nullptr) return place;
  if (list != nullptr && g->WithinFrameScope && list == ImGui::GetForegroundDrawList()) {
    place.layer = kForegroundLayer;
  } else if (g->CurrentWindow != nullptr) {
    place.window = g->CurrentWindow->ID;
    place.layer = g->CurrentWindow->RootWindow->ID;
    // A child of a hidden window is not shown either, so the walk goes up until it meets a hidden
    // window or runs out of parents.
    for (const ImGuiWindow* w = g->CurrentWindow; w != nullptr && !place.hidden; w = w->ParentWindow)
      place.hidden = w->Hidden;
  }
  return place;
}

// The part of `rect` inside the current window's clip rectangle.
ImRect clipped_to_window(const ImRect& rect) {
  ImRect r = rect;
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (g != nullptr && g->CurrentWindow != nullptr) {
    const ImDrawList& list = *g->CurrentWindow->DrawList;
    if (list._ClipRectStack.Size > 0) {
      const ImVec4 c = list._ClipRectStack.back();
      r.ClipWithFull(ImRect(c.x, c.y, c.z, c.w));
    }
  }
  return r;
}

}  // namespace

void WidgetProbe::clear() {
  images.clear();
  pictures.clear();
  cards.clear();
  texts.clear();
  controls.clear();
  covers.clear();
  outlines.clear();
  moving_views.clear();
  // Numbering restarts with the lists, so orders compare only between records made since the last
  // clear.
  next_order = 0;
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
  // Whatever lies fully outside the clipping becomes the same zero rectangle, not a sliver at the
  // clip edge.
  if (visible.Min.x >= visible.Max.x || visible.Min.y >= visible.Max.y) visible = ImRect();
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  ProbeControl control{kind, id, std::string(label), rect, visible, place_now()};
  // The widget must have handled its input before this runs, as that is what sets the active id.
  // Id 0 is ruled out because ActiveId is 0 when nothing is active.
  control.took_press = id != 0 && g.ActiveId == id && g.ActiveIdIsJustActivated && g.IO.MouseClicked[0];
  // The control was active last frame and has let go in this one; a release outside its rectangle
  // does not count as a click.
  control.released_on = id != 0 && g.ActiveIdPreviousFrame == id && g.ActiveId != id && g.IO.MouseReleased[0] &&
                        rect.Contains(g.IO.MousePos);
  current_probe->controls.push_back(std::move(control));
}

void probe_image(std::string_view path, const ImRect& rect, bool placeholder) {
  if (current_probe != nullptr)
    current_probe->images.push_back(ProbeImage{std::string(path), rect, placeholder, place_now()});
}

void probe_picture(std::string_view asked, std::string_view drawn) {
  if (current_probe != nullptr) current_probe->pictures.push_back(ProbePicture{std::string(asked), std::string(drawn)});
}

void probe_text(std::string_view text, const RunStyle& style, const ImRect& rect, const ImDrawList& list) {
  if (current_probe == nullptr) return;
  // A list without a clip rectangle gets an unbounded one, so its text does not read as cut off.
  const ImVec4 c = list._ClipRectStack.Size > 0 ? list._ClipRectStack.back() : ImVec4(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX);
  current_probe->texts.push_back(ProbeText{std::string(text), style, rect, ImRect(c.x, c.y, c.z, c.w), place_now(&list)});
}

// Takes the number before the panel's content: with 5 here and texts 6 and 7 after it, the cover
// is stored last but still sorts below them.
ProbePlace begin_cover() { return current_probe != nullptr ? place_now() : ProbePlace{}; }

void probe_cover(const ImRect& rect, const ProbePlace& from) {
  if (current_probe != nullptr) current_probe->covers.push_back(ProbeCover{clipped_to_window(rect), from});
}

void probe_cover(const ImRect& rect) {
  if (current_probe != nullptr) current_probe->covers.push_back(ProbeCover{clipped_to_window(rect), place_now()});
}

void probe_outline(const ImRect& rect, float width) {
  if (current_probe != nullptr) current_probe->outlines.push_back(ProbeOutline{rect, width, place_now()});
}

void probe_moving_view(const ImRect& rect) {
  if (current_probe != nullptr) current_probe->moving_views.push_back(rect);
}

void probe_control(ControlKind kind, std::string_view label) {
  if (current_probe == nullptr) return;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  probe_control_at(kind, g.LastItemData.ID, label, g.LastItemData.Rect);
}

WidgetProbe* active_probe() { return current_probe; }

// Nested recordings must end in the reverse order of their start, as each puts back the probe it
// found.
ProbeRecording::ProbeRecording() : outer_(current_probe) { current_probe = &probe_; }
ProbeRecording::~ProbeRecording() { current_probe = outer_; }

}  // namespace korva
