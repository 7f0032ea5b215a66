#include "shell/window_runner.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <csignal>

#include "platform/instance_lock.h"
#include "text/font_registry.h"
#include "ui/theme.h"

extern "C" {
extern const std::uint8_t korva_icon_png_begin[];
extern const std::uint8_t korva_icon_png_end[];
}

namespace korva {
namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

void on_stop_signal(int) { g_stop_signal = 1; }

void install_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

RepaintRequest& repaint_request() {
  static RepaintRequest request;
  return request;
}

std::string& glfw_error() {
  static std::string text;
  return text;
}

void on_glfw_error(int code, const char* description) {
  glfw_error() = std::string(description != nullptr ? description : "unknown error") + " (GLFW error " +
                 std::to_string(code) + ")";
}

std::string failure(const char* step) {
  std::string text = step;
  if (!glfw_error().empty()) text += ": " + glfw_error();
  return text;
}

class GlTextureBackend final : public TextureBackend {
 public:
  ImTextureID create_texture(const RgbaImage& image, TextureFilter filter) override {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    const GLint f = filter == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
  }
  void destroy_texture(ImTextureID id) override {
    const auto name = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
    glDeleteTextures(1, &name);
  }
};

// The fonts' atlas as a texture of one channel (a quarter of the RGBA one to fill
// and upload) read as white with the atlas's coverage as alpha; RGBA where the
// context cannot swizzle (before OpenGL 3.3).
bool context_can_swizzle() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
  return major > 3 || (major == 3 && minor >= 3);
}

GLuint upload_font_atlas() {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);  // sampled as the back end's own font texture is
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  if (context_can_swizzle()) {
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  } else {
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
  // The atlas's pixels are on the card now; the builder's copies go.
  atlas.ClearTexData();
  atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)));
  return id;
}

// The OpenGL back end's shader and buffers, made before the first frame. It makes
// a font texture with them, in RGBA, from the atlas it is given: here a stand-in of
// one pixel (the program's atlas is not built yet), whose texture goes at once.
void make_backend_objects(ImGuiIO& io) {
  ImFontAtlas stand_in;
  stand_in.TexPixelsRGBA32 = static_cast<unsigned int*>(IM_ALLOC(sizeof(unsigned int)));
  *stand_in.TexPixelsRGBA32 = 0;
  stand_in.TexWidth = stand_in.TexHeight = 1;
  ImFontAtlas* fonts = io.Fonts;
  io.Fonts = &stand_in;
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  io.Fonts = fonts;
}

void delete_texture(GLuint& id) {
  if (id != 0) glDeleteTextures(1, &id);
  id = 0;
}

float window_pixels_per_point(GLFWwindow* window) {
  float x = 1.0f, y = 1.0f;
  glfwGetWindowContentScale(window, &x, &y);
  return x > 0.0f ? x : 1.0f;
}

float primary_pixels_per_point() {
  float x = 1.0f, y = 1.0f;
  if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) glfwGetMonitorContentScale(monitor, &x, &y);
  return x > 0.0f ? x : 1.0f;
}

DisplayScale scale_of(GLFWwindow* window, float pixels_per_point) {
  int ww = 0, wh = 0, fw = 0, fh = 0;
  glfwGetWindowSize(window, &ww, &wh);
  glfwGetFramebufferSize(window, &fw, &fh);
  return DisplayScale{pixels_per_point, ww > 0 && fw > 0 ? static_cast<float>(fw) / static_cast<float>(ww) : 1.0f};
}

// The window's fixed size at `scale`: its limits first, so the new size is allowed.
void fix_window_size(GLFWwindow* window, const WindowOptions& options, const DisplayScale& scale) {
  const int w = screen_extent(options.width, scale), h = screen_extent(options.height, scale);
  glfwSetWindowSizeLimits(window, w, h, w, h);
  int ww = 0, wh = 0;
  glfwGetWindowSize(window, &ww, &wh);
  if (ww != w || wh != h) glfwSetWindowSize(window, w, h);
}

float& scale_asked() {
  static float scale = 0.0f;  // 0: no change asked
  return scale;
}

void on_content_scale(GLFWwindow*, float x, float) { scale_asked() = x > 0.0f ? x : 1.0f; }

}  // namespace

WindowOptions main_window_options(RgbaImage icon) {
  WindowOptions options;
  options.title = "KORVA-DB";
  options.app_name = "KORVA-DB";
  options.width = kWindowWidth;
  options.height = kWindowHeight;
  options.transparent = true;
  options.decorated = false;
  options.icon = std::move(icon);
  return options;
}

std::variant<RgbaImage, std::string> decode_window_icon() {
  return decode_rgba({korva_icon_png_begin, static_cast<std::size_t>(korva_icon_png_end - korva_icon_png_begin)});
}

void request_repaint_after(double seconds) {
  RepaintRequest& r = repaint_request();
  r.after = r.after ? std::min(*r.after, seconds) : seconds;
}

void request_continuous_frames() { repaint_request().continuous = true; }

double event_wait_seconds(const RepaintRequest& request) {
  if (request.continuous) return 0.0;
  if (!request.after) return kLongestEventWait;
  return std::clamp(*request.after, 0.0, kLongestEventWait);
}

double shortest_frame_interval(const WindowState& state) {
  if (!state.visible) return kLongestEventWait;
  return state.focused ? 1.0 / 60 : 1.0 / 30;
}

double frame_wait_seconds(const RepaintRequest& request, double frame_seconds, const WindowState& state) {
  const double wait = request.continuous ? shortest_frame_interval(state)
                                         : std::max(0.0, event_wait_seconds(request) - kRepaintAim);
  return std::max(0.0, wait - frame_seconds);
}

double frame_began(double due, double woke, double tolerance) {
  return woke >= due && woke - due <= tolerance ? due : woke;
}

int screen_extent(int points, const DisplayScale& scale) {
  const float per_point = scale.pixels_per_point > 0 ? scale.pixels_per_point : 1.0f;
  const float per_screen = scale.pixels_per_screen > 0 ? scale.pixels_per_screen : 1.0f;
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(points) * per_point / per_screen)));
}

void to_points(ImGuiIO& io, float pixels_per_point) {
  if (!(pixels_per_point > 0.0f)) pixels_per_point = 1.0f;
  // The back end's framebuffer scale is pixels per screen coordinate.
  const float per_screen = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
  const ImVec2 screen = io.DisplaySize;
  if (screen.x <= 0 || screen.y <= 0) return;  // minimised: nothing is drawn
  // Whole points (a window of 1343 pixels at 150 % is 895 points, not 895.33): the
  // framebuffer scale takes the fraction of a pixel left over.
  const ImVec2 points(std::max(1.0f, std::round(screen.x * per_screen / pixels_per_point)),
                      std::max(1.0f, std::round(screen.y * per_screen / pixels_per_point)));
  io.DisplaySize = points;
  io.DisplayFramebufferScale = ImVec2(screen.x * per_screen / points.x, screen.y * per_screen / points.y);
  if (io.MousePos.x != -FLT_MAX && io.MousePos.y != -FLT_MAX)
    io.MousePos = ImVec2(io.MousePos.x * points.x / screen.x, io.MousePos.y * points.y / screen.y);
}

TextureBackend& gl_texture_backend() {
  static GlTextureBackend backend;
  return backend;
}

namespace {

// GLFW started and the window made at the desktop's scale, or why not.
std::variant<GLFWwindow*, std::string> open_window(const WindowOptions& options) {
  glfwSetErrorCallback(on_glfw_error);
  if (glfwInit() == GLFW_FALSE) return failure("cannot start the window system");
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, options.transparent ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_DECORATED, options.decorated ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_name.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_name.c_str());
  // The size in points at the desktop's scale; made right below once the window
  // knows its own monitor and how its screen coordinates count.
  const DisplayScale start_scale{primary_pixels_per_point(), 1.0f};
  GLFWwindow* window = glfwCreateWindow(screen_extent(options.width, start_scale),
                                        screen_extent(options.height, start_scale), options.title.c_str(), nullptr,
                                        nullptr);
  if (window == nullptr) {
    std::string error = failure("cannot create the window or its OpenGL 3.2 context");
    glfwTerminate();
    return error;
  }
  return window;
}

// The window at its own scale, with its icon and its context current; returns its
// pixels per point.
float set_up_window(GLFWwindow* window, const WindowOptions& options) {
  float pixels_per_point = window_pixels_per_point(window);
  fix_window_size(window, options, scale_of(window, pixels_per_point));
  scale_asked() = 0.0f;
  glfwSetWindowContentScaleCallback(window, on_content_scale);
  if (!options.icon.pixels.empty()) {
    GLFWimage icon{options.icon.width, options.icon.height, const_cast<unsigned char*>(options.icon.pixels.data())};
    glfwSetWindowIcon(window, 1, &icon);
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  return pixels_per_point;
}

// The GUI's context and its GLFW and OpenGL back ends, and the stop signals.
ImGuiIO& start_gui(GLFWwindow* window, float pixels_per_point) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Fonts are baked for the display's pixels before the program installs them.
  io.DisplayFramebufferScale = ImVec2(pixels_per_point, pixels_per_point);
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 150");
  make_backend_objects(io);
  set_texture_backend(&gl_texture_backend());
  install_stop_signals();
  return io;
}

// What the loop carries from one frame to the next.
struct FrameLoop {
  float pixels_per_point = 1.0f;
  GLuint font_texture = 0;
  double wait = 0.0;
  double due = 0.0;  // when the next frame is due, on the GLFW clock
  int frame_number = 0;
  int rescaled_frames = 0;  // frames still to draw at once after a change of scale
};

// How the loop ended, for the save before exit.
struct LoopExit {
  bool stop_signalled = false;
  bool close_asked = false;  // the window manager's close went through close_requested
};

// Waits for the events before the frame (none before the first); returns when the
// frame began.
double wait_for_frame(const FrameLoop& loop) {
  if (loop.frame_number > 0) {
    if (loop.wait > 0) {
      glfwWaitEventsTimeout(loop.wait);
    } else {
      glfwPollEvents();
    }
  }
  // The frame's start for the count of the next wait: when it was due, the events
  // handled and the wait's overshoot included.
  return loop.frame_number > 0 ? frame_began(loop.due, glfwGetTime(), kLongestEventWait) : glfwGetTime();
}

// True when the loop ends here: told to stop, or closed and let close.
bool loop_ends(GLFWwindow* window, const GlfwWindowCommands& commands, RunnerHooks& hooks, LoopExit& ending) {
  if (g_stop_signal != 0) {
    ending.stop_signalled = true;
    return true;
  }
  if (glfwWindowShouldClose(window) != 0) {
    if (commands.closed_by_program() || !hooks.close_requested) return true;
    if (hooks.close_requested()) {
      ending.close_asked = true;
      return true;
    }
    glfwSetWindowShouldClose(window, GLFW_FALSE);  // kept open: the program says why
  }
  return false;
}

void come_forward_if_asked(GLFWwindow* window) {
  if (take_come_forward_request()) {
    // Another start found this one running: the window comes forward.
    glfwRestoreWindow(window);
    glfwShowWindow(window);
    glfwFocusWindow(window);
  }
}

void follow_scale_change(GLFWwindow* window, const WindowOptions& options, ImGuiIO& io, FrameLoop& loop) {
  if (scale_asked() > 0.0f) {
    // Another monitor or another desktop setting: the fonts baked again and the
    // window resized before this frame, which is drawn at the new scale.
    const float asked = scale_asked();
    scale_asked() = 0.0f;
    if (asked != loop.pixels_per_point) {
      loop.pixels_per_point = asked;
      fix_window_size(window, options, scale_of(window, loop.pixels_per_point));
      io.DisplayFramebufferScale = ImVec2(loop.pixels_per_point, loop.pixels_per_point);
      ImFont* default_font = io.FontDefault;
      if (rebake_fonts(*io.Fonts, loop.pixels_per_point, default_font)) io.FontDefault = default_font;
      delete_texture(loop.font_texture);
      loop.font_texture = upload_font_atlas();
      loop.rescaled_frames = 2;
    }
  }
}

// The program's frame, rendered and swapped to the screen.
void draw_frame(GLFWwindow* window, GlfwWindowCommands& commands, RunnerHooks& hooks, ImGuiIO& io,
                const FrameLoop& loop, const std::array<float, 4>& clear) {
  commands.follow_drag();
  repaint_request() = RepaintRequest{};
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  to_points(io, loop.pixels_per_point);
  ImGui::NewFrame();
  if (hooks.frame) hooks.frame(commands);
  ImGui::Render();
  int fb_width = 0, fb_height = 0;
  glfwGetFramebufferSize(window, &fb_width, &fb_height);
  glViewport(0, 0, fb_width, fb_height);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (hooks.after_render) hooks.after_render(loop.frame_number);
  glfwSwapBuffers(window);
}

// The wait before the next frame and when it is due, counted from `began`.
void schedule_next_frame(GLFWwindow* window, RunnerHooks& hooks, FrameLoop& loop, double began) {
  const WindowState state{glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0,
                          glfwGetWindowAttrib(window, GLFW_VISIBLE) != 0 &&
                              glfwGetWindowAttrib(window, GLFW_ICONIFIED) == 0};
  const double swapped = glfwGetTime();
  if (hooks.after_swap) hooks.after_swap(loop.frame_number, swapped);
  loop.wait = frame_wait_seconds(repaint_request(), swapped - began, state);
  if (loop.rescaled_frames > 0) {
    // The window's new size may reach the server after the frame was drawn: the
    // next frames come at once, so none at the old size stays on screen.
    --loop.rescaled_frames;
    loop.wait = 0.0;
  }
  loop.due = swapped + loop.wait;
}

void take_down_window(GLFWwindow* window, ImGuiIO& io, GLuint& font_texture) {
  reset_texture_cache();
  set_texture_backend(nullptr);
  delete_texture(font_texture);
  io.Fonts->SetTexID(nullptr);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
}

}  // namespace

std::optional<std::string> run_window(const WindowOptions& options, RunnerHooks& hooks) {
  g_stop_signal = 0;
  std::variant<GLFWwindow*, std::string> opened = open_window(options);
  if (auto* error = std::get_if<std::string>(&opened)) return std::move(*error);
  GLFWwindow* window = std::get<GLFWwindow*>(opened);
  FrameLoop loop;
  loop.pixels_per_point = set_up_window(window, options);
  ImGuiIO& io = start_gui(window, loop.pixels_per_point);

  GlfwWindowCommands commands(window);
  if (hooks.create) hooks.create(commands);
  loop.font_texture = upload_font_atlas();

  const std::array<float, 4> clear = clear_color();
  LoopExit ending;
  while (true) {
    const double began = wait_for_frame(loop);
    if (loop_ends(window, commands, hooks, ending)) break;
    come_forward_if_asked(window);
    follow_scale_change(window, options, io, loop);
    draw_frame(window, commands, hooks, io, loop, clear);
    schedule_next_frame(window, hooks, loop, began);
    ++loop.frame_number;
  }
  // Closed by the window manager or told to stop: the pilot's data is saved first.
  if ((ending.stop_signalled || (!commands.closed_by_program() && !ending.close_asked)) && hooks.save_before_exit)
    hooks.save_before_exit();

  take_down_window(window, io, loop.font_texture);
  return std::nullopt;
}

}  // namespace korva
