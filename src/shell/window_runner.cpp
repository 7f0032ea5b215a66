#include "shell/window_runner.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <csignal>

#include "platform/instance_lock.h"
#include "shell/theme.h"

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
  const double wait = event_wait_seconds(request);
  if (!request.continuous) return wait;
  return std::max(0.0, shortest_frame_interval(state) - frame_seconds);
}

TextureBackend& gl_texture_backend() {
  static GlTextureBackend backend;
  return backend;
}

std::optional<std::string> run_window(const WindowOptions& options, RunnerHooks& hooks) {
  g_stop_signal = 0;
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
  GLFWwindow* window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
  if (window == nullptr) {
    std::string error = failure("cannot create the window or its OpenGL 3.2 context");
    glfwTerminate();
    return error;
  }
  glfwSetWindowSizeLimits(window, options.width, options.height, options.width, options.height);
  if (!options.icon.pixels.empty()) {
    GLFWimage icon{options.icon.width, options.icon.height, const_cast<unsigned char*>(options.icon.pixels.data())};
    glfwSetWindowIcon(window, 1, &icon);
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 150");
  set_texture_backend(&gl_texture_backend());
  install_stop_signals();

  GlfwWindowCommands commands(window);
  if (hooks.create) hooks.create(commands);

  const std::array<float, 4> clear = clear_color();
  double wait = 0.0;
  int frame_number = 0;
  bool stop_signalled = false;
  bool close_asked = false;  // the window manager's close went through close_requested
  while (true) {
    if (frame_number > 0) {
      if (wait > 0) {
        glfwWaitEventsTimeout(wait);
      } else {
        glfwPollEvents();
      }
    }
    if (g_stop_signal != 0) {
      stop_signalled = true;
      break;
    }
    if (glfwWindowShouldClose(window) != 0) {
      if (commands.closed_by_program() || !hooks.close_requested) break;
      if (hooks.close_requested()) {
        close_asked = true;
        break;
      }
      glfwSetWindowShouldClose(window, GLFW_FALSE);  // kept open: the program says why
    }
    if (take_come_forward_request()) {
      // Another start found this one running: the window comes forward.
      glfwRestoreWindow(window);
      glfwShowWindow(window);
      glfwFocusWindow(window);
    }
    const double frame_began = glfwGetTime();
    commands.follow_drag();
    repaint_request() = RepaintRequest{};
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    if (hooks.frame) hooks.frame(commands);
    ImGui::Render();
    int fb_width = 0, fb_height = 0;
    glfwGetFramebufferSize(window, &fb_width, &fb_height);
    glViewport(0, 0, fb_width, fb_height);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (hooks.after_render) hooks.after_render(frame_number);
    glfwSwapBuffers(window);
    const WindowState state{glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0,
                            glfwGetWindowAttrib(window, GLFW_VISIBLE) != 0 &&
                                glfwGetWindowAttrib(window, GLFW_ICONIFIED) == 0};
    wait = frame_wait_seconds(repaint_request(), glfwGetTime() - frame_began, state);
    ++frame_number;
  }
  // Closed by the window manager or told to stop: the pilot's data is saved first.
  if ((stop_signalled || (!commands.closed_by_program() && !close_asked)) && hooks.save_before_exit)
    hooks.save_before_exit();

  reset_texture_cache();
  set_texture_backend(nullptr);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  return std::nullopt;
}

}  // namespace korva
