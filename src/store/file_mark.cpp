/*
 * Records what a file held and which file it was, and tests a file against that record later. A
 * mark is taken from bytes already read plus their stat result, and goes to text and back through
 * mark_text and parse_mark. unchanged_since compares metadata and reads nothing; file_is_exactly
 * ignores device, inode and time and goes by size and digest, so a copy elsewhere can match.
 */
#include "store/file_mark.h"

#include <sodium.h>

#include <charconv>
#include <vector>

#include "store/store_files.h"

namespace korva {
namespace {

constexpr std::string_view kHex = "0123456789abcdef";

std::int64_t modified_ns(const struct stat& info) {
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Takes a number off the front of `text`. Leading spaces, a plus sign and values out of range for
// T fail, and then `text` stays as it was. A minus sign passes only for a signed T, so of the
// mark's numbers just the time may be negative.
template <class T>
bool take_number(std::string_view& text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool take_space(std::string_view& text) {
  if (text.empty() || text.front() != ' ') return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

FileDigest digest_of(std::span<const std::uint8_t> bytes) {
  FileDigest digest{};
  crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
  return digest;
}

FileMark mark_of(std::span<const std::uint8_t> bytes, const struct stat& info) {
  return FileMark{.size = bytes.size(),
                  .digest = digest_of(bytes),
                  .device = static_cast<std::uint64_t>(info.st_dev),
                  .inode = static_cast<std::uint64_t>(info.st_ino),
                  .modified_ns = modified_ns(info)};
}

bool unchanged_since(const struct stat& info, const FileMark& mark) {
  return S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_dev) == mark.device &&
         static_cast<std::uint64_t>(info.st_ino) == mark.inode &&
         static_cast<std::uint64_t>(info.st_size) == mark.size && modified_ns(info) == mark.modified_ns;
}

bool file_is_exactly(const std::filesystem::path& path, const FileMark& mark) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (static_cast<std::uint64_t>(info.st_size) != mark.size) return false;
  std::vector<std::uint8_t> bytes;
  // The size is compared again after the read, since the file may have changed after the stat.
  return read_whole_file(path, bytes, nullptr, mark.size) == FileRead::Ok && bytes.size() == mark.size &&
         digest_of(bytes) == mark.digest;
}

std::string mark_text(const FileMark& mark) {
  std::string text = std::to_string(mark.size) + " ";
  for (const std::uint8_t b : mark.digest) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text + " " + std::to_string(mark.device) + " " + std::to_string(mark.inode) + " " +
         std::to_string(mark.modified_ns);
}

std::optional<FileMark> parse_mark(std::string_view text) {
  FileMark mark;
  if (!take_number(text, mark.size) || !take_space(text) || text.size() < 2 * mark.digest.size()) return std::nullopt;
  for (std::uint8_t& b : mark.digest) {
    // The length test above leaves two characters for each byte here. Only lowercase digits are
    // found: "0a" gives hi 0 and lo 10, so 10, while "0A" is refused.
    const std::size_t hi = kHex.find(text[0]), lo = kHex.find(text[1]);
    if (hi == std::string_view::npos || lo == std::string_view::npos) return std::nullopt;
    b = static_cast<std::uint8_t>(hi << 4 | lo);
    text.remove_prefix(2);
  }
  // Nothing may follow the last number, not even a newline.
  if (!take_space(text) || !take_number(text, mark.device) || !take_space(text) || !take_number(text, mark.inode) ||
      !take_space(text) || !take_number(text, mark.modified_ns) || !text.empty())
    return std::nullopt;
  return mark;
}

}  // namespace korva
