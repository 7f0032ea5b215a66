#include "store/store_claim.h"

#include <unistd.h>

#include <cerrno>

#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/instance_lock.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_location.h"

namespace korva {
namespace {

struct Claims {
  pid_t owner = 0;  // the process whose locks these are
  std::mutex lock;
  InstanceLock data_folder;  // the folder itself
  InstanceLock data_file;    // its lock file, when it can be opened
  std::optional<LockRefusal> unlocked;  // why the last claim held nothing
  InstanceLock pilot_place;  // held only while the pilot file lies outside the data folder
  InstanceLock moving_to;    // the place a move is about to save to
};

// Never destroyed: the locks go with the process. A child made by fork() holds
// copies of its parent's descriptors, not locks of its own: it lets go of them
// (the parent keeps its locks) and claims for itself.
Claims& claims() {
  static auto* c = new Claims;
  if (c->owner != ::getpid()) {
    c->data_folder.release();
    c->data_file.release();
    c->pilot_place.release();
    c->moving_to.release();
    c->owner = ::getpid();
  }
  return *c;
}

// The lock file of a pilot file's place: beside the file a link leads to.
std::filesystem::path place_lock_file(const std::filesystem::path& pilot_path) {
  const std::filesystem::path real = follow_links(pilot_path);
  auto lock = real;
  lock += ".lock";
  return lock;
}

bool outside_data_folder(const std::filesystem::path& pilot_path, const std::filesystem::path& data_dir) {
  return !same_file(folder_of(follow_links(pilot_path)), data_dir);
}

// Whether `held` is the lock on `file`, whatever path reaches that file: a second
// lock on it through another path would be refused by this very one.
bool holds(const InstanceLock& held, const std::filesystem::path& file) {
  return held.held() && same_entry(held.file(), file);
}

// Takes (or keeps) `held` on `file` (a folder: on the folder itself).
LockAttempt take_or_keep(InstanceLock& held, const std::filesystem::path& file, bool folder = false) {
  if (holds(held, file)) {
    LockAttempt kept;
    kept.result = LockTake::Taken;
    return kept;
  }
  return folder ? take_folder_lock(file) : take_instance_lock(file);
}

void remove_stale_temp_files(const std::filesystem::path& pilot_path) {
  for (const std::filesystem::path& temp : pilot_temp_files(pilot_path)) remove_file_only(temp);
}

// Why the lock on `what` at `folder` could not be taken (`error`), in words.
LockRefusal cannot_lock(const std::string& what, const std::filesystem::path& folder, int error, bool data_folder) {
  return {.why = what + " " + folder.string() + " cannot be locked: " + error_cause_text(error),
          .error = error,
          .data_folder = data_folder,
          .paths = {folder}};
}

// Made where the folder should be and could not: why, naming where it was to be made.
LockRefusal folder_not_made_here(std::string_view what, const std::filesystem::path& folder, int error,
                                 bool data_folder) {
  return folder_not_made(what, folder, nearest_existing_folder(folder), error, data_folder);
}

StoreClaim claim_in(Claims& c) {
  StoreClaim claim;
  const std::filesystem::path dir = app_data_dir();
  const auto in_use = [&](const LockAttempt& held, const std::filesystem::path& locked) {
    c.data_folder.release();
    c.data_file.release();
    claim.result = Claim::InUse;
    claim.holder = held.holder;
    claim.held = held.object;
    claim.held_path = locked;
    claim.holder_is_us = held.holder > 0 && runs_this_program(held.holder);
    claim.pilot_path = pilot_store_path();
    return claim;
  };
  LockAttempt folder = take_or_keep(c.data_folder, dir, true);
  if (folder.result == LockTake::HeldElsewhere) return in_use(folder, dir);
  if (folder.result == LockTake::Failed) {
    claim.pilot_path = pilot_store_path();
    int made = 0;
    // Missing: app_data_dir could not make it, and why is the cause.
    if (folder.error == ENOENT && !create_private_folders(dir, &made)) {
      claim.unlocked = folder_not_made_here("the data folder", dir, made, true);
    } else {
      claim.unlocked = cannot_lock("the data folder", dir, folder.error, true);
    }
    return claim;
  }
  if (folder.lock.held()) c.data_folder = std::move(folder.lock);
  // The lock file as well, for a running older version that locks only that; one
  // that cannot be opened at all (another user's) leaves the folder's lock to count.
  LockAttempt file = take_or_keep(c.data_file, dir / kDataFolderLockName);
  if (file.result == LockTake::HeldElsewhere) return in_use(file, dir / kDataFolderLockName);
  if (file.lock.held()) c.data_file = std::move(file.lock);
  // Read once the data is ours: the holder may have just moved the pilot file.
  claim.pilot_path = pilot_store_path();
  // The pilot file's own lock, wherever it lies (in this data folder too): another
  // program that reaches the same file through another data folder or a link is
  // refused by it. No lock file is made where no pilot file can be kept.
  if (!not_a_pilot_place(claim.pilot_path)) {
    const bool outside = outside_data_folder(claim.pilot_path, dir);
    const std::filesystem::path lock = place_lock_file(claim.pilot_path);
    const std::filesystem::path place = lock.parent_path();
    // At a place the player chose, a missing folder (a drive or share not connected)
    // is never made unasked: the load holds the missing file, and the first save
    // there, once the player started afresh there (which makes the folder), takes
    // the lock.
    std::error_code ec;
    if (outside && !same_file(claim.pilot_path, pilot_file_in(dir)) && !std::filesystem::is_directory(place, ec)) {
      c.pilot_place.release();
      claim.result = Claim::Claimed;
      return claim;
    }
    int made = 0;
    // Its folder first, as the save makes it: without it there is no lock to take.
    if (outside && !create_private_folders(place, &made)) {
      claim.unlocked = folder_not_made_here("the pilot file's folder", place, made, false);
      return claim;
    }
    LockAttempt taken = take_or_keep(c.pilot_place, lock);
    if (taken.result == LockTake::HeldElsewhere) return in_use(taken, lock);
    if (taken.lock.held()) c.pilot_place = std::move(taken.lock);
    if (taken.result == LockTake::Failed) {
      if (outside) {
        claim.unlocked = cannot_lock("the pilot file's folder", place, taken.error, false);
        return claim;
      }
      // In the data folder its lock file cannot be made (a read-only folder): the
      // folder's own lock keeps it, and no other program could write a file there.
      c.pilot_place.release();
    }
  } else {
    c.pilot_place.release();
  }
  remove_stale_temp_files(claim.pilot_path);
  claim.result = Claim::Claimed;
  return claim;
}

// What every write of the pilot file asks first: the lock of the file it writes,
// taken (or kept) here. A file that cannot be locked at all (its folder is missing
// or read-only) is left to the write, which says why it failed.
bool hold_place_for(const std::filesystem::path& written) {
  // No lock file beside a device or in the system's folders: the write refuses them.
  if (not_a_pilot_place(written)) return true;
  Claims& c = claims();
  std::lock_guard<std::mutex> hold(c.lock);
  const std::filesystem::path file = place_lock_file(written);
  for (const InstanceLock* held : {&c.pilot_place, &c.moving_to})
    if (holds(*held, file)) return true;
  LockAttempt place = take_instance_lock(file);
  if (place.result == LockTake::HeldElsewhere) return false;
  if (place.result == LockTake::Taken) c.pilot_place = std::move(place.lock);
  return true;
}

// Who holds the lock that was in the way, in words: this program only when the
// holder runs it.
std::string holder_text(const StoreClaim& claim) {
  const std::string process = claim.holder > 0 ? "process " + std::to_string(claim.holder) : std::string();
  if (claim.holder_is_us) return "KORVA-DB (" + process + ") holds the lock on " + claim.held_path.string();
  const std::string program = claim.holder > 0 ? program_of(claim.holder).filename().string() : std::string();
  const std::string details = program.empty() ? process : process.empty() ? program : program + ", " + process;
  return "another program" + (details.empty() ? std::string() : " (" + details + ")") + " holds the lock on " +
         claim.held_path.string();
}

// What a held save asks before it writes the file at `written`: whether the locks
// can be had now. Once they are, the check ends.
bool claim_again(const std::filesystem::path& written, LockRefusal& refusal) {
  Claims& c = claims();
  std::lock_guard<std::mutex> hold(c.lock);
  const StoreClaim claim = claim_in(c);
  if (claim.result == Claim::Claimed) {
    c.unlocked.reset();
    hold_pilot_writes_until_locked(nullptr);
    return true;
  }
  // A move writes to another place than the one the location file still names,
  // which is the one that could not be locked: with the data folder's lock held,
  // that write is this process's (the move took the new place's lock, or leaves it
  // to the save to say why it cannot write there).
  if (c.data_folder.held() && !same_file(written, follow_links(claim.pilot_path))) return true;
  refusal = claim.result == Claim::InUse ? LockRefusal{.why = holder_text(claim), .error = EWOULDBLOCK}
                                         : claim.unlocked;
  c.unlocked = refusal;  // the notices follow the cause as it is now
  return false;
}

}  // namespace

std::filesystem::path nearest_existing_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::path p = folder.lexically_normal().parent_path(); !p.empty(); p = p.parent_path()) {
    if (std::filesystem::is_directory(p, ec)) return p;
    if (p == p.root_path()) break;
  }
  return folder.root_path().empty() ? std::filesystem::path("/") : folder.root_path();
}

LockRefusal folder_not_made(std::string_view what, const std::filesystem::path& folder,
                            const std::filesystem::path& parent, int error, bool data_folder) {
  return {.why = std::string(what) + " " + folder.string() + " cannot be made in " + parent.string() + ": " +
                 error_cause_text(error),
          .error = error,
          .data_folder = data_folder,
          .put_right = parent,
          .paths = {folder, parent}};
}

StoreClaim claim_local_data() {
  Claims& c = claims();
  std::lock_guard<std::mutex> hold(c.lock);
  StoreClaim claim = claim_in(c);
  if (claim.result != Claim::InUse) hold_pilot_place_for_writes(hold_place_for);
  if (claim.result == Claim::Unlocked) {
    c.unlocked = claim.unlocked;
    hold_pilot_writes_until_locked(claim_again);
  } else {
    c.unlocked.reset();
    hold_pilot_writes_until_locked(nullptr);
  }
  return claim;
}

std::optional<LockRefusal> local_data_unlocked() {
  Claims& c = claims();
  std::lock_guard<std::mutex> hold(c.lock);
  return c.unlocked;
}

bool local_data_writable() {
  {
    Claims& c = claims();
    std::lock_guard<std::mutex> hold(c.lock);
    if (!c.unlocked) return true;
  }
  LockRefusal refusal;
  return claim_again(follow_links(pilot_store_path()), refusal);
}

bool claim_pilot_place(const std::filesystem::path& pilot_path, std::string* why) {
  Claims& c = claims();
  std::lock_guard<std::mutex> hold(c.lock);
  if (const std::optional<std::string> not_here = not_a_pilot_place(pilot_path)) {
    // No lock file is made there, and nothing is written there.
    if (why != nullptr) *why = "it " + *not_here;
    return false;
  }
  const std::filesystem::path file = place_lock_file(pilot_path);
  if (holds(c.pilot_place, file)) return true;
  // The folder may not exist yet: the save creates it, and the lock comes with it.
  create_private_folders(file.parent_path());
  LockAttempt place = take_instance_lock(file);
  if (place.result == LockTake::HeldElsewhere) {
    if (why != nullptr) *why = kPlaceInUse;
    return false;
  }
  // A place that cannot be locked (read-only, missing) is left to the save, which
  // then says why it failed.
  // Both places stay ours until the move is settled.
  if (place.result == LockTake::Taken) c.moving_to = std::move(place.lock);
  return true;
}

bool pilot_place_in_use(const std::filesystem::path& pilot_path) {
  Claims& c = claims();
  std::lock_guard<std::mutex> hold(c.lock);
  const std::filesystem::path file = place_lock_file(pilot_path);
  if (holds(c.pilot_place, file)) return false;
  return lock_held_elsewhere(file);
}

void settle_pilot_place(const std::filesystem::path& pilot_path) {
  Claims& c = claims();
  std::lock_guard<std::mutex> hold(c.lock);
  const std::filesystem::path file = place_lock_file(pilot_path);
  if (holds(c.moving_to, file)) c.pilot_place = std::move(c.moving_to);
  if (c.pilot_place.held() && !holds(c.pilot_place, file)) c.pilot_place.release();
  c.moving_to.release();
}

void release_local_data() {
  hold_pilot_place_for_writes(nullptr);
  Claims& c = claims();
  std::lock_guard<std::mutex> hold(c.lock);
  c.pilot_place.release();
  c.data_file.release();
  c.data_folder.release();
  c.unlocked.reset();  // no claim stands any more
}

std::string already_running_text(const StoreClaim& claim) {
  if (!claim.holder_is_us)
    return "KORVA-DB cannot keep the pilot file " + claim.pilot_path.string() + ": " + holder_text(claim) +
           ". Close that program, then start KORVA-DB again.";
  std::string text = "KORVA-DB is already running with the pilot file " + claim.pilot_path.string();
  if (claim.holder > 0) text += " (process " + std::to_string(claim.holder) + ")";
  text += ". Only one window can keep that file: use the one that is open, or close it and start again.";
  return text;
}

}  // namespace korva
