// What this record last read or wrote at a place, kept so that the file can be
// known again: its size and a digest of its bytes, with the device, inode and
// modification time that spare reading it while the file has not changed. A file is
// this record's own copy only while it is exactly what the mark describes.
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

// Whether `info` describes the very file the mark was taken of, unchanged since:
// the same device, inode, size and modification time. A rename changes none of
// them, so a file moved aside by the program is still recognised.
bool unchanged_since(const struct stat& info, const FileMark& mark);

// Whether the regular file at `path` (links followed) holds exactly the bytes the
// mark was taken of: the quick look first, else the digest of its bytes (a file of
// another size is never read).
bool file_is_exactly(const std::filesystem::path& path, const FileMark& mark);

// The mark as one line's worth of text ("<size> <digest in hex> <device> <inode>
// <modified>") and back; nothing for text in any other form.
std::string mark_text(const FileMark& mark);
std::optional<FileMark> parse_mark(std::string_view text);

}  // namespace korva
