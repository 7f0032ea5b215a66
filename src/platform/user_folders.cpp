/*
 * Works out the user's home, login name and documents folder, each from several sources tried in
 * order. A source without a usable answer returns nothing, and that moves the search on to the
 * next. For documents the order is the xdg-user-dir program, the user-dirs.dirs configuration,
 * then "Documents" under the home folder; the last two need home_folder to succeed. No folder is
 * checked for existence, so callers may get a path that is not there yet.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process.h"

namespace korva {
namespace {

std::optional<std::filesystem::path> environment_folder(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty string counts as unset, so the fallbacks apply to it too.
  if (!value || !*value) return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> documents_from_tool() {
  std::optional<std::filesystem::path> tool = find_program("xdg-user-dir");
  if (!tool) return std::nullopt;
  std::optional<ProgramOutput> out = run_program(*tool, {"DOCUMENTS"});
  // Output is used only after a clean exit; an end by signal reads as -1 and is refused here as
  // well.
  if (!out || out->exit_code != 0) return std::nullopt;
  std::string text = std::move(out->standard_output);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::filesystem::path path(text);
  if (text.empty() || !path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> documents_from_config(const std::filesystem::path& home) {
  std::filesystem::path config = environment_folder("XDG_CONFIG_HOME").value_or(home / ".config");
  std::ifstream file(config / "user-dirs.dirs", std::ios::binary);
  if (!file) return std::nullopt;
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return user_dir_from_config(text, "XDG_DOCUMENTS_DIR", home);
}

// The double-quoted value at the start of `s` with backslash escapes undone.
std::optional<std::string> quoted_value(std::string_view s) {
  if (s.empty() || s.front() != '"') return std::nullopt;
  std::string value;
  for (std::size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') return value;
    // The escaped character is taken as it is, so \" adds a quote instead of ending the value. A
    // backslash as the very last character is kept, but the value is then unterminated and refused
    // below.
    if (c == '\\' && i + 1 < s.size()) c = s[++i];
    value.push_back(c);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> home_folder() {
  if (auto home = environment_folder("HOME")) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no size, hence the fixed fallback.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      !*found->pw_dir)
    return std::nullopt;
  // pw_dir points into the local buffer, so the path has to be built before returning.
  return std::filesystem::path(found->pw_dir);
}

std::optional<std::string> login_name() {
  const char* user = std::getenv("USER");
  if (user && *user) return std::string(user);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name ||
      !*found->pw_name)
    return std::nullopt;
  return std::string(found->pw_name);
}

std::optional<std::filesystem::path> documents_folder() {
  if (auto documents = documents_from_tool()) return documents;
  std::optional<std::filesystem::path> home = home_folder();
  if (!home) return std::nullopt;
  if (auto documents = documents_from_config(*home)) return documents;
  return *home / "Documents";
}

std::optional<std::filesystem::path> user_dir_from_config(std::string_view text, std::string_view key,
                                                          const std::filesystem::path& home) {
  // Overwritten by each usable line, so the last one wins; a later line with a bad value leaves
  // the earlier result standing.
  std::optional<std::filesystem::path> found;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, key.size()) != key) continue;
    line.remove_prefix(key.size());
    // Requiring '=' right after the key turns away longer names that begin with it, such as
    // XDG_DOCUMENTS_DIR_OLD.
    if (line.empty() || line.front() != '=') continue;
    std::optional<std::string> value = quoted_value(line.substr(1));
    if (!value) continue;
    constexpr std::string_view home_mark = "$HOME";
    std::string_view v = *value;
    // "$HOME" must be the whole value or be followed by '/': "$HOMER/x" does not match and, not
    // being absolute, is ignored.
    if (v.substr(0, home_mark.size()) == home_mark && (v.size() == home_mark.size() || v[home_mark.size()] == '/')) {
      // Leading slashes are dropped because joining an absolute path would replace home:
      // "$HOME/Docs" leaves "/Docs", then "Docs", giving home / "Docs". A bare "$HOME" or "$HOME/"
      // gives home itself.
      std::string_view tail = v.substr(home_mark.size());
      while (!tail.empty() && tail.front() == '/') tail.remove_prefix(1);
      found = tail.empty() ? home : home / tail;
    } else if (!v.empty() && v.front() == '/') {
      found = std::filesystem::path(v);
    }
  }
  return found;
}

}  // namespace korva
