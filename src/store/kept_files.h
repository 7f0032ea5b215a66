// The files kept aside for the pilot file that lie on disk now, found by their names
// (set_aside's): beside the pilot file, where its link leads, and in the data folder.
// Whichever run kept them, the start names them; LOCAL DATA lets the player remove
// one of them.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korva {

struct KeptFile {
  std::filesystem::path path;
  std::string reason;  // why it was set aside: kOtherSuffix, kUnreadableSuffix or kReplacedSuffix
  std::chrono::system_clock::time_point written{};  // its modification time
  // A pilot file this app can open (sealed with the record's key: find_kept_files):
  // one that could be opened instead of the pilot file. Never said of one kept as
  // unreadable.
  bool opens = false;
  // The file as it was found, so that a removal takes that very file or none.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
};

// The regular files whose names set_aside gives the pilot file `pilot` (the file its
// link leads to) in that file's folder, and those it gives "pilot.korva" in
// `data_folder`, the pilot file itself aside; newest written first (then by path).
// It lists those folders and reads no file (`opens` is false); never in a frame.
std::vector<KeptFile> list_kept_files(const std::filesystem::path& pilot, const std::filesystem::path& data_folder);
// The same, each file not kept as unreadable looked into to tell which open: one no
// larger than 64 KiB is opened whole, of a larger one only the first bytes are read
// (begins_store_envelope), so hundreds of large files cost little. It makes nothing;
// never in a frame.
std::vector<KeptFile> find_kept_files(const std::filesystem::path& pilot, const std::filesystem::path& data_folder);

// Removes the one file `listed` names, only while it is still what was listed: a
// name that set_aside gives a pilot file, a regular file there (never a link, nor
// what one leads to, nor a folder), the same file (device and inode) of the same
// size and modification time. Nothing else is touched. `why` says why not when it
// was not removed; a file gone already from its folder counts as removed, not one
// whose folder is gone (a drive taken out). Never in a frame.
struct KeptRemoval {
  std::filesystem::path path;
  bool removed = false;
  std::string why;
};
KeptRemoval remove_kept_file(const KeptFile& listed);

}  // namespace korva
