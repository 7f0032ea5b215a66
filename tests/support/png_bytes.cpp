/*
 * Encodes RGBA pixels to PNG in memory: stb_image_write's callback appends each chunk to the
 * returned vector.
 */
#include "support/png_bytes.h"

#include <stb_image_write.h>

namespace korva::test {

// `pixels` must hold width * height * 4 bytes; the encoder is not told its size.
std::vector<std::uint8_t> png_from_rgba(int width, int height, const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, width, height, 4, pixels.data(), width * 4);
  return out;
}

std::vector<std::uint8_t> png_of(int width, int height) {
  // Alpha is 200 too, so the grey is slightly see-through.
  return png_from_rgba(width, height,
                       std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 200));
}

}  // namespace korva::test
