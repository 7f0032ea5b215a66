/*
 * Picks the side of the pointer a hover card opens on, sizes it for its text and settles its final
 * rectangle. place_tooltip gives the limits, fit_tooltip_card turns a measured body into a card
 * size under them, and tooltip_rect positions that size. Apart from the bounds kept per thread,
 * the results depend on the arguments alone.
 */
#include "ui/tooltip_placement.h"

#include <algorithm>
#include <limits>

namespace korva {
namespace {
thread_local ImRect current_bounds = unbounded_rect();
}

ImRect unbounded_rect() {
  constexpr float inf = std::numeric_limits<float>::infinity();
  return ImRect(-inf, -inf, inf, inf);
}

ImRect tooltip_bounds() { return current_bounds; }
void set_tooltip_bounds(const ImRect& bounds) { current_bounds = bounds; }

TipPlacement place_tooltip(const ImRect& b, ImVec2 p) {
  const float right = b.Max.x - p.x - kTipGap;
  const float left = p.x - b.Min.x - kTipGap;
  const float below = b.Max.y - p.y - kTipGap;
  const float above = p.y - b.Min.y - kTipGap;
  TipPlacement out;
  // For bounds of 1000 by 600 at the origin and a pointer at (900, 100), right is 82 and left 882,
  // so the card opens to the left, at most 380 wide, with its top-right corner at (882, 118).
  out.max_width = std::clamp(std::max(right, left), kTipMinWidth, kTipMaxWidth);
  out.below = below >= above;
  out.max_height = std::max(out.below ? below : above, kTipMinHeight);
  out.right = right >= left;
  out.anchor = ImVec2(out.right ? p.x + kTipGap : p.x - kTipGap, out.below ? p.y + kTipGap : p.y - kTipGap);
  out.pivot = ImVec2(out.right ? 0.0f : 1.0f, out.below ? 0.0f : 1.0f);
  return out;
}

ImRect tooltip_rect(const TipPlacement& pl, ImVec2 size, const ImRect& b) {
  float x = pl.anchor.x - pl.pivot.x * size.x;
  float y = pl.anchor.y - pl.pivot.y * size.y;
  // Back inside: first off the far edges, then off the near ones, so the top-left
  // corner wins when the card is larger than the bounds.
  x = std::max(std::min(x, b.Max.x - size.x), b.Min.x);
  y = std::max(std::min(y, b.Max.y - size.y), b.Min.y);
  return ImRect(x, y, x + size.x, y + size.y);
}

CardFit fit_tooltip_card(const TipPlacement& pl, ImVec2 body, float bar) {
  CardFit fit;
  fit.scrolls_y = body.y > pl.max_height;
  // The width limit includes the margins, the height limit does not. With limits of 380 and 200, a
  // body of 370 by 195 and a bar of 6, 386 is too wide, then 201 too high, and the card becomes
  // 380 by 216.
  fit.scrolls_x = body.x + 2 * kTipMargin + (fit.scrolls_y ? bar : 0) > pl.max_width;
  // A horizontal bar takes height the body may then lack.
  if (!fit.scrolls_y && fit.scrolls_x && body.y + bar > pl.max_height) fit.scrolls_y = true;
  const float width = std::min(body.x + 2 * kTipMargin + (fit.scrolls_y ? bar : 0), pl.max_width);
  const float height = std::min(body.y + (fit.scrolls_x ? bar : 0), pl.max_height) + 2 * kTipMargin;
  fit.size = ImVec2(width, height);
  return fit;
}

}  // namespace korva
