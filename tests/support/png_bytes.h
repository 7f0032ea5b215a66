// A real, decodable PNG picture of one grey colour, for tests of image handling.
#pragma once
#include <cstdint>
#include <vector>

namespace korva::test {

std::vector<std::uint8_t> png_of(int width, int height);

}  // namespace korva::test
