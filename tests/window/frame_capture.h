// Reads the frame just rendered (before it is shown) and writes it as PNG.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include <imgui.h>

struct GLFWwindow;

namespace korva::test {

struct Capture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom

  const std::uint8_t* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

Capture capture_frame();

// A point of the program's layout (the GUI's display, in points) in the window's
// screen coordinates, where the pointer is put: times the display's scale on X11.
ImVec2 points_to_screen(GLFWwindow* window, ImVec2 points);
bool write_png(const Capture& capture, const std::filesystem::path& path);

}  // namespace korva::test
