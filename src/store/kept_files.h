// The files kept aside for the pilot file that lie on disk now, found by their names
// (set_aside's): beside the pilot file, where its link leads, and in the data folder.
// Whichever run kept them, the start names them.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace korva {

struct KeptFile {
  std::filesystem::path path;
  std::string reason;  // why it was set aside: kOtherSuffix, kUnreadableSuffix or kReplacedSuffix
  std::chrono::system_clock::time_point written{};  // its modification time
};

// The regular files whose names set_aside gives the pilot file `pilot` (the file its
// link leads to) in that file's folder, and those it gives "pilot.korva" in
// `data_folder`; newest written first (then by path). Only lists those folders (it
// reads no file and makes no folder); never in a frame.
std::vector<KeptFile> find_kept_files(const std::filesystem::path& pilot, const std::filesystem::path& data_folder);

}  // namespace korva
