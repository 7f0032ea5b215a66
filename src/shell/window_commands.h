// What the program asks of its native window: close it, start dragging it, keep it
// above other windows, switch its system decorations. The GLFW window implements
// it; tests use the recording fake.
#pragma once
#include <vector>

struct GLFWwindow;

namespace korva {

class WindowCommands {
 public:
  virtual ~WindowCommands() = default;
  virtual void close() = 0;
  // Starts moving the window with the pointer while the primary button is held.
  virtual void start_drag() = 0;
  virtual void set_always_on_top(bool on) = 0;
  virtual void set_decorations(bool on) = 0;
};

enum class WindowCommandKind { Close, StartDrag, AlwaysOnTop, Normal, DecorationsOn, DecorationsOff };

class RecordingWindowCommands final : public WindowCommands {
 public:
  void close() override { log.push_back(WindowCommandKind::Close); }
  void start_drag() override { log.push_back(WindowCommandKind::StartDrag); }
  void set_always_on_top(bool on) override {
    log.push_back(on ? WindowCommandKind::AlwaysOnTop : WindowCommandKind::Normal);
  }
  void set_decorations(bool on) override {
    log.push_back(on ? WindowCommandKind::DecorationsOn : WindowCommandKind::DecorationsOff);
  }
  std::vector<WindowCommandKind> log;
};

// A window drag: the window keeps its offset from the pointer.
struct WindowDrag {
  int window_x, window_y;    // where the window was when the drag began
  double pointer_x, pointer_y;  // the pointer then, in screen coordinates
};
// Where the window goes with the pointer now at (pointer_x, pointer_y).
void dragged_window_position(const WindowDrag& drag, double pointer_x, double pointer_y, int& x, int& y);

class GlfwWindowCommands final : public WindowCommands {
 public:
  explicit GlfwWindowCommands(GLFWwindow* window) : window_(window) {}
  void close() override;
  void start_drag() override;
  void set_always_on_top(bool on) override;
  void set_decorations(bool on) override;
  // Moves a dragged window after the pointer; the runner calls it after polling
  // events. A released primary button ends the drag.
  void follow_drag();
  // True once close() was called (as opposed to the window manager's close).
  bool closed_by_program() const { return closed_by_program_; }

 private:
  GLFWwindow* window_;
  bool dragging_ = false;
  WindowDrag drag_{};
  bool closed_by_program_ = false;
};

}  // namespace korva
