// The native window and its event loop: GLFW, an OpenGL 3.2 core context and the
// GUI toolkit's GLFW and OpenGL 3 back ends. The program's own work comes in
// through the hooks; the runner knows nothing of the application state.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "shell/window_commands.h"
#include "ui/texture_cache.h"

struct ImGuiIO;

namespace korva {

struct WindowOptions {
  std::string title;
  std::string app_name;  // the window class
  int width = 0;
  int height = 0;        // inner size in points; also the minimum and the maximum
  bool transparent = true;
  bool decorated = false;
  RgbaImage icon;        // empty: no icon
};

inline constexpr int kWindowWidth = 895;
inline constexpr int kWindowHeight = 1008;

// The program's window: "KORVA-DB", 895 x 1008 fixed, transparent, undecorated.
WindowOptions main_window_options(RgbaImage icon);

// The embedded 32 x 32 window icon, decoded; the error is the decoder's text.
std::variant<RgbaImage, std::string> decode_window_icon();

// Repaint requests for the frame being drawn. Without input the loop waits at most
// until the earliest request; continuous frames draw the next frame at once.
void request_repaint_after(double seconds);
void request_continuous_frames();

struct RepaintRequest {
  std::optional<double> after;  // the earliest delayed repaint asked for
  bool continuous = false;
};
// Seconds the loop may wait for input before drawing the next frame: the request,
// never past the longest wait of the loop (so a stop signal is seen in time).
double event_wait_seconds(const RepaintRequest& request);
inline constexpr double kLongestEventWait = 0.25;

// Continuous frames never come faster than the display needs: where the swap does
// not wait for the display's refresh (no vsync: a hidden or covered window on some
// drivers, a remote or virtual display), the loop waits out the rest of the frame's
// interval itself. About 60 frames a second while the window has the focus, 30
// beside another program (the game), 4 while it cannot be seen.
struct WindowState {
  bool focused = true;
  bool visible = true;  // shown and not iconified
};
double shortest_frame_interval(const WindowState& state);
// A delayed repaint is aimed this much before it is due: the frames then come at
// least as often as asked although a wait ends a little late and the events are
// handled after it.
inline constexpr double kRepaintAim = 0.02;
// The wait before the next frame, counted from the frame's start: what is left of
// the request's wait (aimed kRepaintAim early; for continuous frames, of the frame's
// interval) after `frame_seconds`, the time since the frame began (frame_began),
// its swap included. A frame of 30 ms asking for a repaint in 0.25 s waits 0.2 s.
double frame_wait_seconds(const RepaintRequest& request, double frame_seconds, const WindowState& state);
// When the frame that starts at `woke` began, for the count of the next wait: the
// time it was due when it came that late or less than `tolerance` after, so neither
// the wait's overshoot nor the events handled before the frame push the frames
// later; `woke` when input brought it early, or when the machine stalled (no burst of
// frames catches up).
double frame_began(double due, double woke, double tolerance);

// The desktop's scale: a point is `pixels_per_point` pixels of the display (the
// monitor's content scale: 1 at 100 %, 2 at 200 %). The window system counts its
// window sizes and the pointer in screen coordinates, which are pixels on X11 and
// points on Wayland: `pixels_per_screen` is the framebuffer's pixels per screen
// coordinate (1 on X11).
struct DisplayScale {
  float pixels_per_point = 1.0f;
  float pixels_per_screen = 1.0f;
};
// A length of `points` in the window system's screen coordinates, whole.
int screen_extent(int points, const DisplayScale& scale);
// The toolkit's input after its GLFW back end filled it in screen coordinates, made
// points: the display size in points, the pixels per point as the framebuffer scale
// and the pointer in points. Unchanged at 100 % on X11.
void to_points(ImGuiIO& io, float pixels_per_point);

struct RunnerHooks {
  // Once, after the window, its GL context and the GUI context exist, before the
  // first frame.
  std::function<void(WindowCommands&)> create;
  // Every frame, between the GUI's new frame and its render.
  std::function<void(WindowCommands&)> frame;
  // When the process is told to stop (SIGTERM, SIGINT, SIGHUP), and when the window
  // manager closes the window and close_requested is not given: the pilot's data is
  // saved here before the loop ends. A close through WindowCommands::close() does
  // not call it.
  std::function<void()> save_before_exit;
  // When the window manager asks to close the window: true lets it close, false
  // keeps it open (the program then shows why, and the choices).
  std::function<bool()> close_requested;
  // Tests and the screenshot tool: after a frame is rendered, before it is shown.
  std::function<void(int frame_number)> after_render;
  // Benchmarks: right after the frame's buffer swap, with the GLFW clock's seconds.
  std::function<void(int frame_number, double seconds)> after_swap;
};

// Opens the window, runs the loop until the window closes and takes the window down.
// Returns the error when the window or its GL context cannot be made.
std::optional<std::string> run_window(const WindowOptions& options, RunnerHooks& hooks);

// A GL texture backend (in the runner's context); for the window only.
TextureBackend& gl_texture_backend();

}  // namespace korva
