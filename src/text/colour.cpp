/*
 * Converts colours between premultiplied and straight alpha, and between 8-bit channels and the
 * GUI's packed and float forms.
 */
#include "text/colour.h"

namespace korva {
namespace {

// `a` must not be 0. Adding a / 2 rounds to nearest: 64 at alpha 128 gives 16384 / 128 = 128. A
// channel above its alpha is capped at 255.
std::uint8_t unmultiply(std::uint8_t channel, std::uint8_t a) {
  const unsigned value = (static_cast<unsigned>(channel) * 255u + a / 2u) / a;
  return static_cast<std::uint8_t>(value > 255u ? 255u : value);
}

}  // namespace

Colour from_premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  if (a == 0) return Colour{0, 0, 0, 0};
  return Colour{unmultiply(r, a), unmultiply(g, a), unmultiply(b, a), a};
}

ImU32 to_imu32(Colour c) { return IM_COL32(c.r, c.g, c.b, c.a); }

ImVec4 to_imvec4(Colour c) {
  return ImVec4(static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f, static_cast<float>(c.b) / 255.0f,
                static_cast<float>(c.a) / 255.0f);
}

Colour from_imvec4(const ImVec4& c) {
  // Clamped first, since converting an out-of-range float to an integer is undefined; 0.5 gives
  // 128.
  auto channel = [](float v) {
    const float clamped = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
  };
  return Colour{channel(c.x), channel(c.y), channel(c.z), channel(c.w)};
}

}  // namespace korva
