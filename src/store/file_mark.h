// What this record last read or wrote at a place, kept so that the file can be
// known again: its size and a digest of its bytes, with the device, inode and
// modification time that tell at a glance a file that is surely another. A file is
// this record's own copy only while it holds exactly the bytes the mark describes:
// a same-size change whose time reads as before (two-second times on FAT and exFAT,
// some network folders, a tool that sets the time back) looks unchanged at a glance.
#pragma once
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korva {

using FileDigest = std::array<std::uint8_t, 32>;

struct FileMark {
  std::uint64_t size = 0;
  FileDigest digest{};  // BLAKE2b-256 of the whole file
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;

  bool operator==(const FileMark&) const = default;
};

FileDigest digest_of(std::span<const std::uint8_t> bytes);
// The mark of a file holding `bytes`, as `info` (its fstat) describes it.
FileMark mark_of(std::span<const std::uint8_t> bytes, const struct stat& info);

// Whether `info` looks like the very file the mark was taken of, unchanged since:
// the same device, inode, size and modification time. A rename changes none of
// them, so a file moved aside by the program still looks like itself. Only a glance:
// a file that fails it is surely another, one that passes it may still have changed.
bool unchanged_since(const struct stat& info, const FileMark& mark);

// Whether the regular file at `path` (links followed) holds exactly the bytes the
// mark was taken of: the same size and the same digest of its bytes (a file of
// another size is never read).
bool file_is_exactly(const std::filesystem::path& path, const FileMark& mark);

// The mark as one line's worth of text ("<size> <digest in hex> <device> <inode>
// <modified>") and back; nothing for text in any other form.
std::string mark_text(const FileMark& mark);
std::optional<FileMark> parse_mark(std::string_view text);

}  // namespace korva
