// Any bytes in the older loose files: the import builds a record, whatever they
// hold. The first byte chooses the file (or, past the last name, every file).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "store/older_files.h"
#include "store/store_json.h"
#include "store/store_location.h"

namespace {

const std::filesystem::path& data_folder() {
  static const std::filesystem::path* dir = [] {
    char tmpl[] = "/tmp/fuzz_older_files_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    setenv("XDG_DATA_HOME", tmpl, 1);
    return new std::filesystem::path(korva::app_data_dir());
  }();
  return *dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto names = korva::older_file_names();
  const std::size_t pick = data[0] % (names.size() + 1);
  const std::filesystem::path& dir = data_folder();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (pick != names.size() && pick != i) continue;
    std::ofstream out(dir / names[i], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const korva::Store record = korva::import_older_files();
  // What was imported is a record like any other: it writes and reads back.
  const auto back = korva::read_store_json(korva::write_store_json(record));
  if (!back || !(*back == record)) std::abort();
  for (const auto& name : names) ::unlink((dir / name).c_str());
  return 0;
}
