#include "ui/tooltip.h"

#include <cstdio>

#include "text/rich_text_paint.h"
#include "text/widget_probe.h"
#include "ui/theme_colours.h"

namespace korva {
namespace {

constexpr ImGuiWindowFlags kCardFlags =
    ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
// One notch of the wheel scrolls a card this far.
constexpr float kWheelStep = 50.0f;

// The frame of every card: margin, rounding, fill and a 1-unit border, no shadow.
class CardFrame {
 public:
  CardFrame() {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kTipMargin, kTipMargin));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, kTipRounding);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, kTipRounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, kTipBorderWidth);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, kTipBorderWidth);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, kTipScrollbar);
    ImGui::PushStyleColor(ImGuiCol_PopupBg, to_imvec4(kTipFill));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_imvec4(kTipFill));
    ImGui::PushStyleColor(ImGuiCol_Border, to_imvec4(kTipBorder));
    ImGui::PushStyleColor(ImGuiCol_BorderShadow, to_imvec4(colours::transparent));
  }
  ~CardFrame() {
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(7);
  }
  CardFrame(const CardFrame&) = delete;
  CardFrame& operator=(const CardFrame&) = delete;
};

bool pointer_position(ImVec2& out) {
  if (!ImGui::IsMousePosValid()) return false;
  out = ImGui::GetIO().MousePos;
  return true;
}

// Each card is its own GUI window, named after the card's id.
const char* card_window_name(ImGuiID id, char (&buf)[32]) {
  std::snprintf(buf, sizeof buf, "##tip_%08X", id);
  return buf;
}

void record_card(ImGuiID id, std::string text, const ImRect& rect) {
  if (WidgetProbe* probe = active_probe()) probe->cards.push_back(ProbeCard{id, std::move(text), rect});
}

// The flags of a card window that scrolls as `fit` says.
ImGuiWindowFlags card_flags(const CardFit& fit) {
  ImGuiWindowFlags flags = kCardFlags;
  if (!fit.scrolls_y && !fit.scrolls_x) flags |= ImGuiWindowFlags_NoScrollbar;
  if (fit.scrolls_x) flags |= ImGuiWindowFlags_HorizontalScrollbar;
  return flags;
}

// A card shown anew starts at its top.
void start_at_top_when_new(const char* name) {
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  if (window == nullptr || window->LastFrameActive < ImGui::GetFrameCount() - 1) ImGui::SetNextWindowScroll(ImVec2(0, 0));
}

// A card larger than its room takes the wheel from the widget it belongs to: the
// window beneath does not scroll from the next notch on, the card does. Called
// inside the card's window.
void scroll_with_wheel(const Response& owner, const CardFit& fit) {
  if (!fit.scrolls_y && !fit.scrolls_x) return;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.HoveredId == 0) ImGui::SetHoveredID(owner.id);
  g.HoveredIdUsingMouseWheel = true;
  const float wheel = g.IO.MouseWheel;
  if (wheel == 0) return;
  if (fit.scrolls_y) {
    ImGui::SetScrollY(ImGui::GetScrollY() - wheel * kWheelStep);
  } else {
    ImGui::SetScrollX(ImGui::GetScrollX() - wheel * kWheelStep);
  }
}

}  // namespace

ImGuiID tooltip_id(ImGuiID widget_id) { return ImHashStr("__tip", 0, widget_id); }

Response show_tooltip(const Response& response, StyledText text) {
  ImVec2 pointer;
  if (!response.hovered || !pointer_position(pointer)) return response;
  const ImRect bounds = tooltip_bounds();
  const TipPlacement placement = place_tooltip(bounds, pointer);

  const RichText rich = plain_rich_text(text.text, resolve_style(text, label_defaults()));
  const float body_width = placement.max_width - 2 * kTipMargin;
  TextLayout layout = layout_gui_text(rich, body_width);
  CardFit fit = fit_tooltip_card(placement, layout.size, kTipScrollbar);
  if (fit.scrolls_y) {
    // The scroll bar takes its room from the text.
    layout = layout_gui_text(rich, body_width - kTipScrollbar);
    fit = fit_tooltip_card(placement, layout.size, kTipScrollbar);
  }
  const ImRect rect = tooltip_rect(placement, fit.size, bounds);
  const ImGuiID id = tooltip_id(response.id);
  record_card(id, std::move(text.text), rect);

  CardFrame frame;
  char name[32];
  card_window_name(id, name);
  start_at_top_when_new(name);
  ImGui::SetNextWindowPos(rect.Min, ImGuiCond_Always);
  ImGui::SetNextWindowSize(rect.GetSize(), ImGuiCond_Always);
  ImGui::SetNextWindowContentSize(layout.size);
  if (ImGui::Begin(name, nullptr, card_flags(fit))) {
    scroll_with_wheel(response, fit);
    add_text_layout(layout);
  }
  ImGui::End();
  return response;
}

namespace {

// Where a card with controls was drawn last, so that it can stay there while the
// pointer goes from its widget to its controls. One card shows at a time.
struct HeldCard {
  ImGuiContext* context = nullptr;
  ImGuiID id = 0;
  int frame = -1;
  TipPlacement placement;
  ImVec2 at;
};
thread_local HeldCard held_card;

// Draws the card of `response` with a drawn body, placed as `placement` says
// (at `at` when given, else at the placement's anchor); `takes_pointer`: its
// controls take the pointer. Returns where it went.
ImRect show_body_card(const Response& response, const std::function<void(float width)>& body,
                      const TipPlacement& placement, const ImVec2* at, bool takes_pointer) {
  const ImRect bounds = tooltip_bounds();
  const ImGuiID id = tooltip_id(response.id);
  char name[32];
  card_window_name(id, name);

  // The body's size is known only once drawn: the card takes the size of what its
  // body drew in the frame before. A card drawn for the first time sizes itself
  // (the GUI keeps a new auto-sized window hidden for that frame).
  const ImGuiWindow* previous = ImGui::FindWindowByName(name);
  ImVec2 measured(0, 0);
  CardFit fit;
  if (previous) {
    measured = ImVec2(previous->DC.CursorMaxPos.x - previous->DC.CursorStartPos.x,
                      previous->DC.CursorMaxPos.y - previous->DC.CursorStartPos.y);
    fit = fit_tooltip_card(placement, measured, kTipScrollbar);
  }
  ImRect rect = tooltip_rect(placement, fit.size, bounds);
  if (at) rect = ImRect(*at, ImVec2(at->x + fit.size.x, at->y + fit.size.y));
  record_card(id, std::string(), rect);

  CardFrame frame;
  const float body_width = placement.max_width - 2 * kTipMargin - (fit.scrolls_y ? kTipScrollbar : 0);
  start_at_top_when_new(name);
  ImGui::SetNextWindowPos(rect.Min, ImGuiCond_Always);
  if (previous) {
    ImGui::SetNextWindowSize(fit.size, ImGuiCond_Always);
    ImGui::SetNextWindowContentSize(measured);
  } else {
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(placement.max_width, placement.max_height + 2 * kTipMargin));
  }
  ImGuiWindowFlags flags = card_flags(fit) | (previous ? 0 : ImGuiWindowFlags_AlwaysAutoResize);
  if (takes_pointer) flags &= ~ImGuiWindowFlags_NoMouseInputs;
  if (ImGui::Begin(name, nullptr, flags)) {
    scroll_with_wheel(response, fit);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + body_width);
    body(body_width);
    ImGui::PopTextWrapPos();
  }
  ImGui::End();
  return rect;
}

}  // namespace

Response show_tooltip_body(const Response& response, const std::function<void(float width)>& body) {
  ImVec2 pointer;
  if (!response.hovered || !pointer_position(pointer)) return response;
  show_body_card(response, body, place_tooltip(tooltip_bounds(), pointer), nullptr, false);
  return response;
}

Response show_card_with_controls(const Response& response, const std::function<void(float width)>& body) {
  ImVec2 pointer;
  if (!pointer_position(pointer)) return response;
  const ImGuiID id = tooltip_id(response.id);
  const int frame = ImGui::GetFrameCount();
  HeldCard& held = held_card;
  const bool shown_last_frame = held.context == ImGui::GetCurrentContext() && held.id == id && held.frame == frame - 1;
  if (response.hovered) {
    const TipPlacement placement = place_tooltip(tooltip_bounds(), pointer);
    const ImRect rect = show_body_card(response, body, placement, nullptr, true);
    held = HeldCard{ImGui::GetCurrentContext(), id, frame, placement, rect.Min};
    return response;
  }
  if (!shown_last_frame) return response;
  // Off the widget: the card stays while the pointer is on it, or on its way there
  // (anywhere in the box around the widget and the card).
  char name[32];
  const ImGuiWindow* previous = ImGui::FindWindowByName(card_window_name(id, name));
  if (previous == nullptr) return response;
  ImRect reach(previous->Pos, ImVec2(previous->Pos.x + previous->Size.x, previous->Pos.y + previous->Size.y));
  reach.Add(response.rect);
  if (!reach.Contains(pointer)) return response;
  show_body_card(response, body, held.placement, &held.at, true);
  held.frame = frame;
  return response;
}

}  // namespace korva
