// A 1 GB sparse file where the pilot file belongs: how long the start's load takes
// to decide what it is, and the process's peak memory meanwhile.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "store/pilot_store.h"
#include "store/store_location.h"

using namespace korva;

namespace {

long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

const char* state_name(PilotRead state) {
  switch (state) {
    case PilotRead::Read: return "read";
    case PilotRead::SetAside: return "set aside";
    case PilotRead::CannotRead: return "cannot be read (on hold)";
  }
  return "?";
}

}  // namespace

int main() {
  const char* tmp = std::getenv("KORVA_TEST_TMP");
  std::string dir_template = std::string(tmp != nullptr ? tmp : "/tmp") + "/bench_big_pilot_XXXXXX";
  if (::mkdtemp(dir_template.data()) == nullptr) return 1;
  const std::filesystem::path scratch = dir_template;
  ::setenv("XDG_DATA_HOME", scratch.c_str(), 1);

  const std::filesystem::path pilot = default_pilot_store_path();
  const int fd = ::open(pilot.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::ftruncate(fd, 1LL << 30) != 0) return 1;
  ::close(fd);

  const long rss_before = peak_rss_kb();
  const auto start = std::chrono::steady_clock::now();
  load_shared_pilot_store();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const PilotFileStatus status = pilot_file_status();

  std::printf("1 GiB sparse pilot file: %s in %.1f ms\n", state_name(status.state), ms);
  if (!status.why.empty()) std::printf("  why: %s\n", status.why.c_str());
  std::printf("  peak memory: %.1f MB before the load, %.1f MB after it\n", rss_before / 1024.0, peak_rss_kb() / 1024.0);

  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  return 0;
}
