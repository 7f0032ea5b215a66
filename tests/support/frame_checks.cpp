/*
 * Turns the rectangles, paint orders and paths recorded in a WidgetProbe into fault messages; an
 * empty list means nothing was found. Build the ScrollViews while the ImGui context that drew the
 * frame is still current, then pass them with the probe to text_faults; the other checks work from
 * probes plus a control filter or a pack query. The unnamed helpers apply the two slack constants,
 * so touching edges and rounding do not count. Paint order is compared only within one window: a
 * later panel excuses a collision in text_faults but is itself the fault in covered_faults.
 */
#include "support/frame_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace korva::test {
namespace {

ImRect intersection(const ImRect& a, const ImRect& b) {
  return ImRect(std::max(a.Min.x, b.Min.x), std::max(a.Min.y, b.Min.y), std::min(a.Max.x, b.Max.x),
                std::min(a.Max.y, b.Max.y));
}

bool near(float a, float b, float slack) { return std::fabs(a - b) <= slack; }

// Overlapping by more than the slack on both axes.
bool overlap(const ImRect& a, const ImRect& b) {
  const ImRect both = intersection(a, b);
  return both.GetWidth() > kTextSlack && both.GetHeight() > kTextSlack;
}

// The slack widens `outer` on each side, so a panel that stops 1 short of the box still holds it.
bool contains(const ImRect& outer, const ImRect& inner) {
  return inner.Min.x >= outer.Min.x - kTextSlack && inner.Min.y >= outer.Min.y - kTextSlack &&
         inner.Max.x <= outer.Max.x + kTextSlack && inner.Max.y <= outer.Max.y + kTextSlack;
}

// A panel of the window painted after `order` that holds `r`.
bool hidden_by_later_panel(const WidgetProbe& probe, const ProbePlace& place, const ImRect& r) {
  // One panel must hold all of `r`; two that cover it only between them do not count, nor does one
  // with the same order as `place`.
  return std::any_of(probe.covers.begin(), probe.covers.end(), [&](const ProbeCover& c) {
    return c.place.window == place.window && c.place.order > place.order && contains(c.rect, r);
  });
}

// Whether a frame's line runs through the box: a vertical edge of the outline (its
// line `width` wide) reaching more than the slack into the box's width along its
// height, or a horizontal one into its height along its width.
bool crosses(const ImRect& box, const ProbeOutline& outline) {
  const ImRect& o = outline.rect;
  const float half = outline.width / 2;
  const auto inside = [&](float e, float lo, float hi) { return e + half > lo + kTextSlack && e - half < hi - kTextSlack; };
  // Shared length on each axis, negative when the two are apart. Without it, an outline edge far
  // above or below the box would count just for having a matching x.
  const float along_y = std::min(box.Max.y, o.Max.y) - std::max(box.Min.y, o.Min.y);
  const float along_x = std::min(box.Max.x, o.Max.x) - std::max(box.Min.x, o.Min.x);
  return (along_y > kTextSlack && (inside(o.Min.x, box.Min.x, box.Max.x) || inside(o.Max.x, box.Min.x, box.Max.x))) ||
         (along_x > kTextSlack && (inside(o.Min.y, box.Min.y, box.Max.y) || inside(o.Max.y, box.Min.y, box.Max.y)));
}

bool inside_an_area(const WidgetProbe& probe, const ImRect& r) {
  return std::any_of(probe.controls.begin(), probe.controls.end(), [&](const ProbeControl& c) {
    return c.kind == ControlKind::Area && has_area(c.visible) && contains(c.visible, r);
  });
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool allowed_pair(const std::vector<TextAllowance>& allowed, std::string_view a, std::string_view b) {
  // Matches whole texts in either order. Entries with an empty `other` are allowances for cuts and
  // must not excuse a collision.
  return std::any_of(allowed.begin(), allowed.end(), [&](const TextAllowance& e) {
    return !e.other.empty() && ((e.text == a && e.other == b) || (e.text == b && e.other == a));
  });
}

bool allowed_cut(const std::vector<TextAllowance>& allowed, std::string_view text) {
  return std::any_of(allowed.begin(), allowed.end(),
                     [&](const TextAllowance& e) { return e.other.empty() && e.text == text; });
}

// A clip edge that is the edge of a view scrolled on that axis: the text is partly
// out of view there, not cut.
bool scrolled_edge(const std::vector<ImRect>& views, float edge, bool min_side, bool vertical, const ImRect& clip) {
  return std::any_of(views.begin(), views.end(), [&](const ImRect& v) {
    const float view_edge = vertical ? (min_side ? v.Min.y : v.Max.y) : (min_side ? v.Min.x : v.Max.x);
    // The view must also share room with the clip on the other axis; otherwise an unrelated view
    // elsewhere whose edge has the same coordinate would explain the cut.
    const bool across = vertical ? (v.Min.x < clip.Max.x && clip.Min.x < v.Max.x)
                                 : (v.Min.y < clip.Max.y && clip.Min.y < v.Max.y);
    return across && near(view_edge, edge, kTextSlack);
  });
}

// Which sides of the clip the text crosses without a scrolling view to explain it.
std::string cut_sides(const ProbeText& t, const ScrollViews& views) {
  std::string sides;
  const ImRect& c = t.clip;
  // With a clip from x 0 to 100, a text spanning -5..50 adds "left " unless a horizontally
  // scrolled view has its left edge within 1 of 0. Each word brings a trailing space, and the last
  // one is dropped at the end.
  if (t.rect.Min.x < c.Min.x - kTextSlack && !scrolled_edge(views.horizontal, c.Min.x, true, false, c)) sides += "left ";
  if (t.rect.Max.x > c.Max.x + kTextSlack && !scrolled_edge(views.horizontal, c.Max.x, false, false, c)) sides += "right ";
  if (t.rect.Min.y < c.Min.y - kTextSlack && !scrolled_edge(views.vertical, c.Min.y, true, true, c)) sides += "top ";
  if (t.rect.Max.y > c.Max.y + kTextSlack && !scrolled_edge(views.vertical, c.Max.y, false, true, c)) sides += "bottom ";
  if (!sides.empty()) sides.pop_back();
  return sides;
}

using ControlKey = std::tuple<ControlKind, ImGuiID, std::string>;
// Pairs a control across two probes. One whose label changed gets a different key and so counts as
// absent, not as moved.
ControlKey key_of(const ProbeControl& c) { return {c.kind, c.id, c.label}; }

// Compares all four edges, so a control that only changed size is not in the same place.
bool same_place(const ImRect& a, const ImRect& b) {
  return near(a.Min.x, b.Min.x, kPlaceSlack) && near(a.Min.y, b.Min.y, kPlaceSlack) &&
         near(a.Max.x, b.Max.x, kPlaceSlack) && near(a.Max.y, b.Max.y, kPlaceSlack);
}

}  // namespace

// Strict comparisons make this false for zero-sized and for inverted rectangles, which is what
// lets callers pass it an intersection directly.
bool has_area(const ImRect& r) { return r.Min.x < r.Max.x && r.Min.y < r.Max.y; }

std::string describe(const ImRect& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.1f,%.1f)-(%.1f,%.1f)", r.Min.x, r.Min.y, r.Max.x, r.Max.y);
  return buf;
}

ScrollViews scroll_views(const WidgetProbe& probe) {
  ScrollViews views;
  // With no current context only the probe's own areas and moving views are used.
  if (const ImGuiContext* g = ImGui::GetCurrentContext()) {
    for (const ImGuiWindow* w : g->Windows) {
      // ImGui keeps windows from earlier frames in this list; one not submitted lately would
      // otherwise excuse cuts with an old rectangle.
      if (!w->Active) continue;
      if (w->ScrollMax.y > 0) views.vertical.push_back(w->InnerClipRect);
      if (w->ScrollMax.x > 0) views.horizontal.push_back(w->InnerClipRect);
    }
  }
  for (const ProbeControl& c : probe.controls) {
    if (c.kind != ControlKind::Area || !has_area(c.visible)) continue;
    views.vertical.push_back(c.visible);
    views.horizontal.push_back(c.visible);
  }
  for (const ImRect& r : probe.moving_views) {
    views.vertical.push_back(r);
    views.horizontal.push_back(r);
  }
  return views;
}

const std::vector<TextAllowance>& text_allowances() {
  // Static because text_faults binds its default argument to this reference.
  static const std::vector<TextAllowance> none;
  return none;
}

std::vector<std::string> text_faults(const WidgetProbe& probe, const ScrollViews& views,
                                     const std::vector<TextAllowance>& allowed) {
  std::vector<std::string> faults;
  struct Shown {
    const ProbeText* text;
    ImRect visible;
  };
  std::vector<Shown> shown;
  for (const ProbeText& t : probe.texts) {
    // White space alone shows nothing, nor a window that is not shown yet.
    if (t.place.hidden || t.text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    // Judged on the full box before clipped-away texts are dropped, so a text wholly outside its
    // clip is still reported.
    const std::string sides = cut_sides(t, views);
    if (!sides.empty() && !allowed_cut(allowed, t.text))
      faults.push_back("text cut by its clip (" + sides + "): " + quoted(t.text) + " " + describe(t.rect) +
                       " in clip " + describe(t.clip));
    const ImRect visible = intersection(t.rect, t.clip);
    if (!has_area(visible)) continue;
    // Holds a pointer into probe.texts, so the probe must stay unchanged until the sweep ends.
    shown.push_back({&t, visible});
    for (const ProbeOutline& o : probe.outlines)
      if (o.place.window == t.place.window && crosses(visible, o))
        faults.push_back("frame line across text: " + quoted(t.text) + " " + describe(t.rect) + " crosses the outline " +
                         describe(o.rect));
  }
  // Sweep along x: only boxes that overlap in x are compared.
  std::sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.visible.Min.x < b.visible.Min.x; });
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // The sort by left edge lets the loop stop early: if box i spans 0..50, a box starting at 49
    // ends the scan, since those after it start no further left.
    for (std::size_t j = i + 1; j < shown.size() && shown[j].visible.Min.x < shown[i].visible.Max.x - kTextSlack; ++j) {
      const ProbeText& a = *shown[i].text;
      const ProbeText& b = *shown[j].text;
      if (a.place.layer != b.place.layer) continue;
      const ImRect both = intersection(shown[i].visible, shown[j].visible);
      // The loop condition looks only at left edges, so width is tested again here: a box spanning
      // 10..10.5 starts well inside 0..50 but overlaps by just 0.5.
      if (both.GetWidth() <= kTextSlack || both.GetHeight() <= kTextSlack) continue;
      if (allowed_pair(allowed, a.text, b.text)) continue;
      // The panel needs to come only after the text painted first. With texts at orders 3 and 7
      // and a panel at 5, the panel hides the lower text and the upper one stays readable.
      const ProbePlace& first = a.place.order < b.place.order ? a.place : b.place;
      if (hidden_by_later_panel(probe, first, both)) continue;
      faults.push_back("texts collide: " + quoted(a.text) + " " + describe(a.rect) + " and " + quoted(b.text) + " " +
                       describe(b.rect));
    }
  }
  return faults;
}

std::vector<std::string> covered_faults(const WidgetProbe& probe) {
  std::vector<std::string> faults;
  // The first panel drawn later in the same window over `r`, or null.
  const auto under = [&](const ProbePlace& place, const ImRect& r) -> const ProbeCover* {
    // Any overlap beyond the slack is enough here, unlike hidden_by_later_panel, which needs the
    // whole box held. Returning at the first match gives one fault per item, however many panels
    // lie over it.
    for (const ProbeCover& c : probe.covers)
      if (c.place.window == place.window && c.place.order > place.order && overlap(c.rect, r)) return &c;
    return nullptr;
  };
  const auto fault = [&](std::string what, const ImRect& r, const ProbeCover& c) {
    faults.push_back(what + " " + describe(r) + " lies under a panel drawn over it " + describe(c.rect));
  };
  for (const ProbeImage& i : probe.images)
    if (const ProbeCover* c = i.place.hidden ? nullptr : under(i.place, i.rect)) fault("picture " + quoted(i.path), i.rect, *c);
  for (const ProbeControl& c : probe.controls) {
    // The visible part decides whether the control is covered, while the message shows its full
    // rectangle.
    if (c.kind == ControlKind::Area || c.place.hidden || !has_area(c.visible)) continue;
    if (const ProbeCover* cover = under(c.place, c.visible)) fault("control " + quoted(c.label), c.rect, *cover);
  }
  for (const ProbeText& t : probe.texts) {
    const ImRect visible = intersection(t.rect, t.clip);
    if (t.place.hidden || !has_area(visible) || inside_an_area(probe, visible)) continue;
    if (const ProbeCover* c = under(t.place, visible)) fault("text " + quoted(t.text), t.rect, *c);
  }
  return faults;
}

std::vector<std::string> moved_controls(const WidgetProbe& before, const WidgetProbe& after, const ControlFilter& keep) {
  std::map<ControlKey, const ProbeControl*> earlier;
  // `keep` sees the control as it stood before the step, so a control is chosen by its old
  // position. For controls sharing a key, emplace keeps the first one.
  for (const ProbeControl& c : before.controls)
    if (has_area(c.visible) && !c.place.hidden && (!keep || keep(c))) earlier.emplace(key_of(c), &c);
  std::vector<std::string> faults;
  for (const ProbeControl& c : after.controls) {
    const auto it = earlier.find(key_of(c));
    // A control that appeared, vanished or scrolled out of sight between the probes is not a move.
    if (it == earlier.end() || !has_area(c.visible) || c.place.hidden) continue;
    if (same_place(it->second->rect, c.rect)) continue;
    faults.push_back("control " + quoted(c.label) + " moved from " + describe(it->second->rect) + " to " +
                     describe(c.rect));
    earlier.erase(it);  // a control drawn twice reports once
  }
  return faults;
}

ControlFilter above_or_beside(const ImRect& driven) {
  // Captures `driven` by value, so the filter may outlive the argument. If the driven control ends
  // at y 120, a control with its top at 110 must stay put, while one starting at 119.6 counts as
  // below and may shift. The same_place test leaves out the driven control itself.
  return [driven](const ProbeControl& c) {
    return c.rect.Min.y < driven.Max.y - kPlaceSlack && !same_place(c.rect, driven);
  };
}

std::vector<std::string> picture_faults(const WidgetProbe& probe, const PackQuery& packed) {
  std::vector<std::string> faults;
  for (const ProbePicture& p : probe.pictures) {
    // The pack is asked only when something else was drawn; an empty `drawn` means no picture file
    // took its place.
    if (p.drawn == p.asked || !packed(p.asked)) continue;
    faults.push_back("picture " + quoted(p.asked) + " is in the pack but " +
                     (p.drawn.empty() ? std::string("a drawn stand-in") : quoted(p.drawn)) + " was drawn in its place");
  }
  for (const ProbeImage& i : probe.images)
    if (i.placeholder && packed(i.path))
      faults.push_back("picture " + quoted(i.path) + " is in the pack but drew the placeholder box");
  // std::unique drops only neighbouring repeats, so the sort must come first. A picture recorded
  // several times then reports once.
  std::sort(faults.begin(), faults.end());
  faults.erase(std::unique(faults.begin(), faults.end()), faults.end());
  return faults;
}

std::vector<std::string> unserved_pictures(const WidgetProbe& probe, const PackQuery& packed) {
  std::vector<std::string> out;
  for (const ProbePicture& p : probe.pictures)
    if (p.drawn != p.asked && !packed(p.asked))
      out.push_back(p.asked + " -> " + (p.drawn.empty() ? std::string("a drawn stand-in") : p.drawn));
  for (const ProbeImage& i : probe.images)
    if (i.placeholder && !packed(i.path)) out.push_back(i.path + " -> the placeholder box");
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace korva::test
