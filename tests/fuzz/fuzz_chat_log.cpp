// Any bytes as a Local chat log, arriving in two parts: the follower's read decodes
// them (UTF-16 with or without its byte-order mark, lines cut anywhere, a header or
// none) and reports at most a non-empty system name without trailing NULs. The first byte says where the cut is.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "chat_logs/chat_log_follower.h"

namespace {

const std::filesystem::path& log_folder() {
  static const std::filesystem::path* dir = [] {
    char tmpl[] = "/tmp/fuzz_chat_log_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    return new std::filesystem::path(tmpl);
  }();
  return *dir;
}

void append(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void check(const std::optional<std::string>& name) {
  if (!name) return;
  if (name->empty() || name->back() == '\0') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto file = log_folder() / "Local_20240601_140501_1234567890.txt";
  ::unlink(file.c_str());
  const std::size_t body = size - 1;
  const std::size_t cut = body * data[0] / 255;
  // The pilot is the one the file name names, so the log is read whatever its header
  // says, and the header is read too.
  const korva::LogPilot pilot{1234567890, "Ria Ashdown"};
  korva::ChatLogCursor cursor;
  append(file, data + 1, cut);
  check(korva::poll_local_chat_log(cursor, log_folder(), pilot));
  append(file, data + 1 + cut, body - cut);
  check(korva::poll_local_chat_log(cursor, log_folder(), pilot));
  if (cursor.read_offset != body) std::abort();
  if (cursor.followed.file != file.filename().string()) std::abort();
  return 0;
}
