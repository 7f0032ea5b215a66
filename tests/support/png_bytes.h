// Real, decodable PNG pictures for tests of image handling: one grey colour, or
// given RGBA pixels (4 bytes each, rows top to bottom).
#pragma once
#include <cstdint>
#include <vector>

namespace korva::test {

std::vector<std::uint8_t> png_of(int width, int height);
std::vector<std::uint8_t> png_from_rgba(int width, int height, const std::vector<std::uint8_t>& pixels);

}  // namespace korva::test
