#include "platform/app_data_folder.h"

#include <cstdlib>

namespace korva {
namespace {

// An environment value that names an absolute path, else nothing (relative values
// are ignored, as the XDG base directory rules ask).
std::optional<std::filesystem::path> absolute_env_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

std::optional<std::filesystem::path> roaming_app_data_folder() {
  if (auto xdg = absolute_env_path("XDG_DATA_HOME")) return xdg;
  if (auto home = absolute_env_path("HOME")) return *home / ".local" / "share";
  return std::nullopt;
}

}  // namespace korva
