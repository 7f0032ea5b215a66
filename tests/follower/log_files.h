// Helpers for the follower tests: Local logs written the way the game writes them
// (UTF-16 little-endian), environment overrides for this test process, and waiting on
// a channel with a deadline.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "feeds/channel.h"
#include "feeds/chat_log_follower.h"

namespace korva::test {

inline std::string utf16le(std::u16string_view text, bool bom = false) {
  std::string out = bom ? std::string("\xFF\xFE") : std::string();
  for (char16_t u : text) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

// One marker line as the game writes it, ending in CR LF.
inline std::u16string marker_line(std::u16string_view system) {
  return u"[ 2026.01.01 10:10:10 ] EVE System > Channel changed to Local : " + std::u16string(system) + u"\r\n";
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void append_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sets the modification time to now + `seconds`, so tests never depend on the clock's
// granularity to tell two files apart.
inline void set_age(const std::filesystem::path& path, int seconds) {
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

inline void write_script(const std::filesystem::path& path, std::string_view body) {
  write_bytes(path, "#!/bin/sh\n" + std::string(body));
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Sets (or, with nothing, removes) one variable of this process's environment and
// puts the old value back when it goes.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    apply(value);
  }
  ~ScopedEnv() { apply(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void apply(const std::optional<std::string>& value) {
    if (value)
      ::setenv(name_, value->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

constexpr auto kDeadline = std::chrono::seconds(10);

// The next name the follower sends; nothing when the channel closes or the deadline passes.
inline std::optional<std::string> next_name(Receiver<SystemNameUpdate>& rx,
                                            std::chrono::steady_clock::duration limit = kDeadline) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  SystemNameUpdate update;
  while (std::chrono::steady_clock::now() < deadline) {
    PollState state = rx.try_recv(update);
    if (state == PollState::Message) return update.name;
    if (state == PollState::Closed) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

}  // namespace korva::test
