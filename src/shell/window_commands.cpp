#include "shell/window_commands.h"

#include <GLFW/glfw3.h>

#include <cmath>

namespace korva {

void dragged_window_position(const WindowDrag& drag, double pointer_x, double pointer_y, int& x, int& y) {
  x = drag.window_x + static_cast<int>(std::lround(pointer_x - drag.pointer_x));
  y = drag.window_y + static_cast<int>(std::lround(pointer_y - drag.pointer_y));
}

namespace {

// The pointer in screen coordinates: the window's position plus the pointer in it.
void pointer_on_screen(GLFWwindow* window, double& x, double& y) {
  int wx = 0, wy = 0;
  glfwGetWindowPos(window, &wx, &wy);
  glfwGetCursorPos(window, &x, &y);
  x += wx;
  y += wy;
}

}  // namespace

void GlfwWindowCommands::close() {
  closed_by_program_ = true;
  glfwSetWindowShouldClose(window_, GLFW_TRUE);
}

void GlfwWindowCommands::start_drag() {
  if (glfwGetMouseButton(window_, GLFW_MOUSE_BUTTON_LEFT) != GLFW_PRESS) return;
  glfwGetWindowPos(window_, &drag_.window_x, &drag_.window_y);
  pointer_on_screen(window_, drag_.pointer_x, drag_.pointer_y);
  dragging_ = true;
}

void GlfwWindowCommands::set_always_on_top(bool on) {
  glfwSetWindowAttrib(window_, GLFW_FLOATING, on ? GLFW_TRUE : GLFW_FALSE);
}

void GlfwWindowCommands::set_decorations(bool on) {
  glfwSetWindowAttrib(window_, GLFW_DECORATED, on ? GLFW_TRUE : GLFW_FALSE);
}

void GlfwWindowCommands::follow_drag() {
  if (!dragging_) return;
  if (glfwGetMouseButton(window_, GLFW_MOUSE_BUTTON_LEFT) != GLFW_PRESS) {
    dragging_ = false;
    return;
  }
  double px = 0, py = 0;
  pointer_on_screen(window_, px, py);
  int x = 0, y = 0;
  dragged_window_position(drag_, px, py, x, y);
  int cx = 0, cy = 0;
  glfwGetWindowPos(window_, &cx, &cy);
  if (x != cx || y != cy) glfwSetWindowPos(window_, x, y);
}

}  // namespace korva
