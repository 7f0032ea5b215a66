#include "frame_capture.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <stb_image_write.h>

#include <algorithm>

namespace korva::test {

Capture capture_frame() {
  Capture c;
  glfwGetFramebufferSize(glfwGetCurrentContext(), &c.width, &c.height);
  std::vector<std::uint8_t> flipped(static_cast<std::size_t>(c.width) * c.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  c.rgba.resize(flipped.size());
  const std::size_t row = static_cast<std::size_t>(c.width) * 4;
  for (int y = 0; y < c.height; ++y) {
    std::copy_n(&flipped[(static_cast<std::size_t>(c.height) - 1 - y) * row], row, &c.rgba[y * row]);
  }
  return c;
}

ImVec2 points_to_screen(GLFWwindow* window, ImVec2 points) {
  int w = 0, h = 0;
  glfwGetWindowSize(window, &w, &h);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (display.x <= 0 || display.y <= 0) return points;
  return ImVec2(points.x * static_cast<float>(w) / display.x, points.y * static_cast<float>(h) / display.y);
}

bool write_png(const Capture& capture, const std::filesystem::path& path) {
  return stbi_write_png(path.string().c_str(), capture.width, capture.height, 4, capture.rgba.data(),
                        capture.width * 4) != 0;
}

}  // namespace korva::test
