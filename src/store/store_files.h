// File-system steps of the pilot store: whole-file reads, the atomic write, private
// folders and setting a file aside.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "store/file_mark.h"

namespace korva {

enum class FileRead {
  Ok,
  Missing,     // nothing at the path (or a parent is not a folder)
  NotAFile,    // something is there that is not a regular file (a folder, ...)
  Unreadable,  // a file is there but cannot be read now: access denied, an I/O error
  TooLarge,    // a file larger than the reader allows: judged by its size, not read
};

// Reads the whole file, following symbolic links. When it is not Ok and `error` is
// given, the system's error number lands there (0 when there is none, as for a folder).
// A file of more than `max_bytes` is not read at all (TooLarge). When Ok and `info` is
// given, the file's fstat lands there (for its mark).
FileRead read_whole_file(const std::filesystem::path& path, std::vector<std::uint8_t>& out, int* error = nullptr,
                         std::uint64_t max_bytes = UINT64_MAX, struct stat* info = nullptr);

// Tests only: called with the path at the start of every whole-file read; a non-zero
// result fails the read with that error number, as the disk would. nullptr: none.
using ReadHook = int (*)(const std::filesystem::path& path);
void set_read_hook(ReadHook hook);

// The file a path leads to once its symbolic links are followed (the last component,
// link after link, each relative to the folder of the link; at most 40). A path that
// is no link comes back as it is; so does a link that cannot be read.
std::filesystem::path follow_links(const std::filesystem::path& path);

// The folder a file lies in: "." for a bare file name.
std::filesystem::path folder_of(const std::filesystem::path& file);
// Whether two paths name one file: the same once normalised, or the same file on
// disk (links followed).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);
// Whether two paths name one entry of one folder: the same name in the same folder,
// however that folder is reached (a linked folder, a bind mount, another spelling),
// and whatever stands at the entry now (a file put in its place, or nothing).
bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b);

// Creates the folder and its missing parents, each new one readable by the owner
// only (0700); existing folders are left as they are. True when the folder exists;
// otherwise the error number lands in `error` when it is given.
bool create_private_folders(const std::filesystem::path& dir, int* error = nullptr);

// Replaces `target` with `bytes` in one step: the bytes go to a temporary file of
// their own (unique_temp_name of `temp`, created afresh in the folder of the file the
// target leads to, with the mode of the file it replaces, else 0600; with a `check`,
// the mode of the expected file only), are flushed to
// disk, and that file is renamed over the target; then the folder itself is flushed.
// Every write has its own temporary file, so two writers never rename each other's
// bytes. A target that is a symbolic link is written through to the file it leads
// to: the link stays a link. On any failure the target is left as it was, the
// temporary file is removed, and the step that failed is returned with the system's
// error number.
//
// With a `check`, only the file it expects is replaced, and only while it holds
// exactly the expected bytes (its digest, not only its size and time): anything else
// standing at the target when the new file takes its place (a file a sync tool or
// another computer put there, one changed in place, or one that appeared where none
// was expected) is kept byte for byte beside it, as "<name>.<keep_as>-<UTC time>"
// (`kept`), and the write goes on; without `replace_other` it is left exactly as it
// is and nothing is written (Left). A folder, device or fifo there is never moved:
// the write fails. Where the file system can swap two names in one step (ext4, btrfs,
// xfs, tmpfs and most local file systems) the check and the replacement are one step:
// the file swapped out is looked at afterwards under a name of the program's own and
// removed only when it holds exactly the expected bytes (one changed between the look
// that let the write go on and the swap, microseconds, is kept aside). Where it cannot
// (network and FAT file systems, some FUSE mounts) the target is looked at and then
// replaced by rename(2), and a file put there between the two (a window of
// microseconds) is replaced unkept.
enum class AtomicWrite {
  Done,
  TempFile,  // the temporary file could not be created, written, flushed or closed
  Rename,    // it was written but could not replace the target
  Left,      // another file stands there and the check said to leave it: nothing was written
};
struct TargetCheck {
  std::optional<FileMark> expected;  // the file that may be replaced; none: no file is expected there
  std::string_view keep_as;          // the word in the name of anything else kept aside
  bool replace_other = true;         // false: anything else there is left as it is, and nothing written
};
struct AtomicWriteResult {
  AtomicWrite step = AtomicWrite::Done;
  int error = 0;  // errno of the step that failed; 0 when done
  std::optional<std::filesystem::path> kept{};  // with a check: what stood there instead, kept under this name
  std::optional<FileMark> written{};             // with a check, when done: the mark of the file written
};
AtomicWriteResult write_file_atomically(const std::filesystem::path& target, const std::filesystem::path& temp,
                                        std::span<const std::uint8_t> bytes, const TargetCheck* check = nullptr);

// Whether a regular file (or a link that leads nowhere) stands at `target` (links
// followed) that is not the file `expected` describes, so that a write without
// `replace_other` would leave it: looked at first, its bytes read only when a look
// cannot tell. One that looks like the expected file counts as it here (the write
// compares its bytes before it replaces it); nothing there, or a folder, is no such
// file. Lets a save that would leave the file skip its work.
bool other_file_stands(const std::filesystem::path& target, const std::optional<FileMark>& expected);

// Tests only: called with the target's path between the look at it and the step that
// replaces it (where a sync tool's rename would land). nullptr: none.
using BeforeReplaceHook = void (*)(const std::filesystem::path& target);
void set_before_replace_hook(BeforeReplaceHook hook);

// The name of one write's temporary file: `temp`'s file name, ".", and 16 random
// lower-case hexadecimal digits ("pilot.korva.tmp.3f09a1c2d4e5b6a7").
std::string unique_temp_name(const std::filesystem::path& temp);
// `digits` random lower-case hexadecimal digits.
std::string random_hex(std::size_t digits);
// Whether `name` is exactly such a name made from `temp`'s file name, or that file
// name itself (the fixed name older versions used). Nothing else: a player's own
// "pilot.korva.tmp.backup" is not one.
bool is_temp_file_name(std::string_view name, const std::filesystem::path& temp);

// Tests only: called with the target's path at the start of every atomic write,
// where a test makes the disk slow or holds a save in flight. nullptr: none.
using AtomicWriteHook = void (*)(const std::filesystem::path& target);
void set_atomic_write_hook(AtomicWriteHook hook);
// Tests only: a non-zero result fails the write's temporary file with that error
// number (a full disk, a read-only folder), as the disk would. nullptr: none.
using WriteFaultHook = int (*)(const std::filesystem::path& target);
void set_write_fault_hook(WriteFaultHook hook);

// Tests only: called with the temporary file's path once it is written and flushed,
// right before it replaces the target (where a test cuts a save short). nullptr: none.
using TempWrittenHook = void (*)(const std::filesystem::path& temp);
void set_temp_written_hook(TempWrittenHook hook);

// Tests only: a non-zero result fails set_aside's rename of that path with that error
// number, as a failing disk would. nullptr: none.
using RenameFaultHook = int (*)(const std::filesystem::path& from);
void set_rename_fault_hook(RenameFaultHook hook);

// What may be renamed aside when the file at `path` cannot be used: the file a link
// leads to when that is a regular file (the link stays as it is), the path itself
// when it is a regular file, and with `own_place` (the pilot file's own place in the
// program's data folder) whatever stands there that is not a link. Anything else,
// above all a folder, device or fifo that a link leads to, or a folder at a place
// of the player's, is left exactly as it is: nothing then, and `error` says what is
// there (EISDIR for a folder, ENODEV for a device, fifo or socket, ELOOP for links
// that never end, or the system's error when it cannot be looked at).
std::optional<std::filesystem::path> what_to_set_aside(const std::filesystem::path& path, bool own_place,
                                                       int* error = nullptr);

// Renames whatever is at `path` to a new name beside it: the file name, ".",
// `reason`, "-" and the UTC time (for example "pilot.korva.unreadable-20240601T140501Z"),
// with "-2", "-3", ... added when that name is taken. Returns the new path, or
// nothing when the rename failed (its error number then lands in `error`).
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& path, std::string_view reason,
                                               int* error = nullptr);

// The name set_aside gives a file at `path` for `reason` now: the first of
// "<name>.<reason>-<UTC time>", "...-2", "...-3", ... that nothing stands at.
std::optional<std::filesystem::path> free_aside_name(const std::filesystem::path& path, std::string_view reason);

// Renames a file set aside back to `place`, only while nothing stands there. True
// when it is back; otherwise the error number lands in `error`.
bool put_back(const std::filesystem::path& kept, const std::filesystem::path& place, int* error = nullptr);

// Whether a file name is one that set_aside made from `pilot_name` (any reason of
// the three below, its UTC time and any "-2" ... it was given): a name of the
// player's that merely begins alike ("pilot.korva.other-copy") is not one.
bool is_set_aside_name(std::string_view name, std::string_view pilot_name);

// Removes `path` when it is a regular file (or, with `links_too`, a symbolic link,
// never what it leads to); a folder, device or fifo is never removed. True when
// nothing is there any more; otherwise the error lands in `error` (EISDIR for a
// folder, ENODEV for a device or fifo).
bool remove_file_only(const std::filesystem::path& path, bool links_too = false, int* error = nullptr);

// Removes the file at `path` (a link's: the file it leads to) only while it holds
// exactly the bytes `mark` describes. It is renamed aside first and looked at under
// that name, so a file put in its place at that moment is never removed: it is put
// back (or, when its place was taken once more meanwhile, left under the kept name).
enum class Removal { Removed, Missing, NotOurs, Failed };
Removal remove_if_exactly(const std::filesystem::path& path, const FileMark& mark, int* error = nullptr);

// Suffixes that set_aside is given for the pilot file: a file that was no usable
// pilot file, one a move replaced, and one that stood where a save of this record
// went without being what this record left there.
inline constexpr std::string_view kUnreadableSuffix = "unreadable";
inline constexpr std::string_view kReplacedSuffix = "replaced";
inline constexpr std::string_view kOtherSuffix = "other";

}  // namespace korva
