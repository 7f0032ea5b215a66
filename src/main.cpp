#include <cstdio>
#include <cstdlib>

#include "shell/window_runner.h"

int main() {
  auto icon = korva::decode_window_icon();
  if (auto* error = std::get_if<std::string>(&icon)) {
    std::fprintf(stderr, "icon.png unreadable: %s\n", error->c_str());
    return EXIT_FAILURE;
  }
  korva::RunnerHooks hooks;
  korva::WindowOptions options = korva::main_window_options(std::move(std::get<korva::RgbaImage>(icon)));
  if (auto error = korva::run_window(options, hooks)) {
    std::fprintf(stderr, "Error: %s\n", error->c_str());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
