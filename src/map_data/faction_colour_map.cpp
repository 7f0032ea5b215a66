/*
 * Derives a colour from the two ids alone, with no stored state, so equal ids give equal colours.
 * The region id is hashed into two shade factors, the faction picks a recipe that turns them into
 * hue, saturation and brightness, and the result is converted to RGB.
 */
#include "map_data/faction_colour_map.h"

#include <algorithm>
#include <cmath>

namespace korva {
namespace {

struct Recipe {
  float hue, saturation, slope, base;
};

// Expects c from 0 up to but not including 1, and d from -1 up to but not including 1. Hues may
// leave the circle: 12 + 14d reaches -2, and 350 + 12d can pass 360.
Recipe recipe_for(std::uint64_t faction, float c, float d) {
  switch (faction) {
    case 500001: return {205.0f + 16.0f * d, 0.44f + 0.30f * c, 0.46f, 0.44f};
    case 500002: return {12.0f + 14.0f * d, 0.50f + 0.28f * c, 0.45f, 0.45f};
    case 500003:
    case 500007:
    case 500008: return {44.0f + 14.0f * d, 0.52f + 0.30f * c, 0.45f, 0.48f};
    case 500004: return {150.0f + 16.0f * d, 0.44f + 0.30f * c, 0.46f, 0.42f};
    case 500005: return {160.0f, 0.35f, 0.25f, 0.55f};
    case 500006: return {210.0f, 0.30f, 0.25f, 0.60f};
    case 500009: return {190.0f + 12.0f * d, 0.40f + 0.26f * c, 0.42f, 0.42f};
    case 500010: return {28.0f + 10.0f * d, 0.70f + 0.22f * c, 0.42f, 0.40f};
    case 500011: return {32.0f + 10.0f * d, 0.62f + 0.24f * c, 0.42f, 0.42f};
    case 500014: return {170.0f + 12.0f * d, 0.44f + 0.26f * c, 0.42f, 0.42f};
    case 500015: return {350.0f + 12.0f * d, 0.40f + 0.26f * c, 0.42f, 0.42f};
    case 500019: return {285.0f + 14.0f * d, 0.46f + 0.26f * c, 0.42f, 0.42f};
    case 500026: return {5.0f, 0.75f, 0.30f, 0.45f};
    default: return {150.0f + 210.0f * c, 0.24f + 0.22f * c, 0.34f, 0.34f};
  }
}

// Truncates instead of rounding, so 0.5 becomes 127. The clamp keeps the cast within a byte.
std::uint8_t channel(float v, float m) {
  const float scaled = std::clamp((v + m) * 255.0f, 0.0f, 255.0f);
  return static_cast<std::uint8_t>(scaled);
}

}  // namespace

Colour faction_map_colour(std::uint64_t faction_id, std::uint64_t region_id) {
  // Multiplying spreads neighbouring region ids apart; unsigned overflow simply wraps.
  const std::uint32_t h = static_cast<std::uint32_t>((region_id * 2654435761ull) >> 8);
  const float c = static_cast<float>(h % 60) / 60.0f;
  // Uses higher bits than c does, in 40 steps from -1 to 0.95.
  const float d = 2.0f * (static_cast<float>((h >> 7) % 40) / 40.0f - 0.5f);
  const Recipe rc = recipe_for(faction_id, c, d);

  const float v = std::min(c * rc.slope + rc.base, 0.95f);
  const float chroma = rc.saturation * v;
  const float r = std::fmod(rc.hue / 60.0f, 2.0f);  // truncating remainder, sign of the dividend
  // The middle channel: hue 205 gives r = 1.417 and x = 0.583 of the chroma, used as green in
  // sector 3.
  const float x = chroma * (1.0f - std::fabs(r - 1.0f));
  const float m = v - chroma;
  // A negative hue falls into sector 0, and one of 360 or more into the default branch shared with
  // sector 5.
  const int whole = rc.hue < 0.0f ? 0 : static_cast<int>(rc.hue);
  const int sector = whole / 60;
  float R = 0, G = 0, B = 0;
  switch (sector) {
    case 0: R = chroma, G = x, B = 0; break;
    case 1: R = x, G = chroma, B = 0; break;
    case 2: R = 0, G = chroma, B = x; break;
    case 3: R = 0, G = x, B = chroma; break;
    case 4: R = x, G = 0, B = chroma; break;
    default: R = chroma, G = 0, B = x; break;
  }
  return rgb(channel(R, m), channel(G, m), channel(B, m));
}

}  // namespace korva
