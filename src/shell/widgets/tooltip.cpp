#include "shell/widgets/tooltip.h"

#include <cstdio>

#include "shell/widgets/rich_text_paint.h"
#include "shell/widgets/widget_probe.h"

namespace korva {
namespace {

constexpr ImGuiWindowFlags kCardFlags =
    ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
    ImGuiWindowFlags_NoNav;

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
    ImGui::PushStyleColor(ImGuiCol_PopupBg, to_imvec4(kTipFill));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_imvec4(kTipFill));
    ImGui::PushStyleColor(ImGuiCol_Border, to_imvec4(kTipBorder));
    ImGui::PushStyleColor(ImGuiCol_BorderShadow, ImVec4(0, 0, 0, 0));
  }
  ~CardFrame() {
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(6);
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

}  // namespace

ImGuiID tooltip_id(ImGuiID widget_id) { return ImHashStr("__tip", 0, widget_id); }

Response show_tooltip(const Response& response, StyledText text) {
  ImVec2 pointer;
  if (!response.hovered || !pointer_position(pointer)) return response;
  const ImRect bounds = tooltip_bounds();
  const TipPlacement placement = place_tooltip(bounds, pointer);

  RunStyle defaults = label_defaults();
  const TextLayout layout = layout_gui_text(plain_rich_text(text.text, resolve_style(text, defaults)),
                                            placement.max_width - 2 * kTipMargin);
  const ImVec2 size = tooltip_card_size(placement, layout.size);
  const ImRect rect = tooltip_rect(placement, size, bounds);
  const ImGuiID id = tooltip_id(response.id);
  record_card(id, std::move(text.text), rect);

  CardFrame frame;
  char name[32];
  ImGui::SetNextWindowPos(rect.Min, ImGuiCond_Always);
  ImGui::SetNextWindowSize(rect.GetSize(), ImGuiCond_Always);
  if (ImGui::Begin(card_window_name(id, name), nullptr, kCardFlags)) {
    const ImVec2 body_min(rect.Min.x + kTipMargin, rect.Min.y + kTipMargin);
    const ImVec2 body_max(rect.Max.x - kTipMargin, rect.Max.y - kTipMargin);
    ImDrawList& list = *ImGui::GetWindowDrawList();
    list.PushClipRect(body_min, body_max, true);
    paint_text_layout(list, body_min, layout);
    list.PopClipRect();
  }
  ImGui::End();
  return response;
}

Response show_tooltip_body(const Response& response, const std::function<void(float width)>& body) {
  ImVec2 pointer;
  if (!response.hovered || !pointer_position(pointer)) return response;
  const ImRect bounds = tooltip_bounds();
  const TipPlacement placement = place_tooltip(bounds, pointer);
  const ImGuiID id = tooltip_id(response.id);
  char name[32];
  card_window_name(id, name);

  // The body's size is known only once drawn: the card takes the size of what its
  // body drew in the frame before. A card drawn for the first time sizes itself
  // (the GUI keeps a new auto-sized window hidden for that frame).
  const ImGuiWindow* previous = ImGui::FindWindowByName(name);
  ImVec2 size(0, 0);
  if (previous) {
    const ImVec2 body(previous->DC.CursorMaxPos.x - previous->DC.CursorStartPos.x,
                      previous->DC.CursorMaxPos.y - previous->DC.CursorStartPos.y);
    size = tooltip_card_size(placement, body);
  }
  const ImRect rect = tooltip_rect(placement, size, bounds);
  record_card(id, std::string(), rect);

  CardFrame frame;
  const float body_width = placement.max_width - 2 * kTipMargin;
  ImGui::SetNextWindowPos(rect.Min, ImGuiCond_Always);
  if (previous) {
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
  } else {
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(placement.max_width, placement.max_height + 2 * kTipMargin));
  }
  if (ImGui::Begin(name, nullptr, kCardFlags | (previous ? 0 : ImGuiWindowFlags_AlwaysAutoResize))) {
    const ImVec2 body_min = ImGui::GetCursorScreenPos();
    ImGui::PushClipRect(body_min, ImVec2(body_min.x + body_width, body_min.y + placement.max_height), true);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + body_width);
    body(body_width);
    ImGui::PopTextWrapPos();
    ImGui::PopClipRect();
  }
  ImGui::End();
  return response;
}

}  // namespace korva
