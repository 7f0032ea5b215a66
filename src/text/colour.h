// The program's colours: 8-bit straight-alpha RGBA, converted to the GUI's forms in
// one place. Figures written with an alpha elsewhere in the program are
// premultiplied; `from_premultiplied` is the one conversion from them.
#pragma once
#include <cstdint>

#include <imgui.h>

namespace korva {

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Colour&, const Colour&) = default;
};

// An opaque colour.
constexpr Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Colour{r, g, b, 255}; }

// A colour given with premultiplied channels (each at most the alpha) in straight
// alpha, rounded to nearest; alpha 0 gives transparent black.
Colour from_premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// The same colour at another opacity.
constexpr Colour with_alpha(Colour c, std::uint8_t a) { return Colour{c.r, c.g, c.b, a}; }

ImU32 to_imu32(Colour c);
ImVec4 to_imvec4(Colour c);
// A GUI colour (straight alpha, 0 ... 1 per channel), rounded to 8 bits.
Colour from_imvec4(const ImVec4& c);

}  // namespace korva
