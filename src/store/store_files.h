// File-system steps of the pilot store: whole-file reads, the atomic write, private
// folders and setting a file aside.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace korva {

enum class FileRead { Ok, Missing, Unreadable };

// Reads the whole file. Missing: nothing at the path (or a parent is not a folder);
// Unreadable: something is there but its bytes could not be read.
FileRead read_whole_file(const std::filesystem::path& path, std::vector<std::uint8_t>& out);

// Creates the folder and its missing parents, each new one readable by the owner
// only (0700); existing folders are left as they are. True when the folder exists.
bool create_private_folders(const std::filesystem::path& dir);

// Replaces `target` with `bytes` in one step: the bytes go to `temp` (same folder,
// created afresh with mode 0600), are flushed to disk, and `temp` is renamed over
// `target`; then the folder itself is flushed. On any failure `target` is left as
// it was, `temp` is removed, and the step that failed is returned.
enum class AtomicWrite {
  Done,
  TempFile,  // the temporary file could not be created, written, flushed or closed
  Rename,    // it was written but could not replace the target
};
AtomicWrite write_file_atomically(const std::filesystem::path& target, const std::filesystem::path& temp,
                           std::span<const std::uint8_t> bytes);

// Tests only: called with the target's path at the start of every atomic write,
// where a test makes the disk slow or holds a save in flight. nullptr: none.
using AtomicWriteHook = void (*)(const std::filesystem::path& target);
void set_atomic_write_hook(AtomicWriteHook hook);

// Renames whatever is at `path` to a new name beside it: the file name, ".",
// `reason`, "-" and the UTC time (for example "pilot.korva.unreadable-20240601T140501Z"),
// with "-2", "-3", ... added when that name is taken. Returns the new path, or
// nothing when the rename failed.
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& path, std::string_view reason);

// Suffixes that set_aside is given for the pilot file.
inline constexpr std::string_view kUnreadableSuffix = "unreadable";
inline constexpr std::string_view kReplacedSuffix = "replaced";

}  // namespace korva
