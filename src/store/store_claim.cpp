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

// The locks of one pilot file's place: on its name in its folder (a lock on the
// folder itself, which a sync tool never renames over, and on the file that name is
// alone, so two pilot files in one folder never refuse each other) and on its "<file>.lock"
// beside it (which older versions lock, and which a sync tool may rename over).
struct PlaceLock {
  std::filesystem::path lock_file;  // the place's lock file, while anything is held
  InstanceLock name;
  InstanceLock file;
  bool held() const { return name.held() || file.held(); }
  void release() {
    name.release();
    file.release();
    lock_file.clear();
  }
};

struct Claims {
  pid_t owner = 0;  // the process whose locks these are
  std::mutex lock;
  InstanceLock data_folder;  // the folder itself
  InstanceLock data_file;    // its lock file, when it can be opened
  std::optional<LockRefusal> unlocked;  // why the last claim held nothing
  PlaceLock pilot_place;  // the place the pilot file is saved to
  PlaceLock moving_to;    // the place a move is about to save to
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

// Where a pilot file's locks are: the file a link leads to, by its folder and name,
// and the lock file beside it.
struct Place {
  std::filesystem::path folder;
  std::string name;
  std::filesystem::path lock_file;
};
Place place_of(const std::filesystem::path& pilot_path) {
  const std::filesystem::path real = follow_links(pilot_path);
  auto lock = real;
  lock += ".lock";
  return {folder_of(real), real.filename().string(), lock};
}

bool outside_data_folder(const std::filesystem::path& pilot_path, const std::filesystem::path& data_dir) {
  return !same_file(folder_of(follow_links(pilot_path)), data_dir);
}

// Whether `held` is the lock on `file`, whatever path reaches that file: a second
// lock on it through another path would be refused by this very one.
bool holds(const InstanceLock& held, const std::filesystem::path& file) {
  return held.held() && same_entry(held.file(), file);
}
bool holds(const PlaceLock& held, const Place& place) {
  return held.held() && same_entry(held.lock_file, place.lock_file);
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

struct PlaceTake {
  LockAttempt attempt;               // how it went; held elsewhere: who holds what
  std::filesystem::path in_the_way;  // held elsewhere: the file or folder locked
  // Held elsewhere by the name's lock: the pilot file the holder has open, by the
  // name it holds (another spelling, a hard link, where a link leads), when known.
  std::filesystem::path holders_file;
  PlaceLock lock;                    // what was taken (the name's alone when Failed)
};

// The lock file of a place, taken and then looked at: one renamed over between the
// open and the lock is taken again, so the lock is on the file at its path.
LockAttempt take_lock_file(const Place& place) {
  LockAttempt file = take_instance_lock(place.lock_file);
  for (int again = 0; again < 3 && file.result == LockTake::Taken && !file.lock.in_place(); ++again)
    file = take_instance_lock(place.lock_file);
  return file;
}

// Takes both locks of a place: its name's first, then its lock file. Held elsewhere
// when another process holds either; Failed (with the lock file's error, and the
// name's lock when it was had) when the lock file cannot be opened or locked. A file
// system without name locks (a network share) leaves the lock file alone to count.
PlaceTake take_place(const Place& place) {
  PlaceTake out;
  LockAttempt name = take_name_lock(place.folder, place.name);
  if (name.result == LockTake::HeldElsewhere) {
    // By the path the holder reached the folder by, when it leads there here too (not
    // this start's, which may be through a link to the folder).
    const std::filesystem::path& folder = name.held_folder.empty() ? place.folder : name.held_folder;
    out.in_the_way = folder / (name.held_name.empty() ? place.name : name.held_name);
    if (!name.held_name.empty()) out.holders_file = out.in_the_way;
    out.attempt = std::move(name);
    // Another user's process shows this user no locks; the lock file's holder is in
    // the system's list.
    LockedObject file_object;
    if (out.attempt.holder == 0)
      if (const pid_t holder = lock_file_holder(place.lock_file, file_object)) {
        out.attempt.holder = holder;
        out.attempt.object = file_object;
        out.in_the_way = place.lock_file;
      }
    return out;
  }
  LockAttempt file = take_lock_file(place);
  if (file.result == LockTake::HeldElsewhere) {
    out.attempt = std::move(file);
    out.in_the_way = place.lock_file;
    return out;
  }
  out.attempt.result = file.result == LockTake::Failed ? LockTake::Failed : LockTake::Taken;
  out.attempt.error = file.error;
  out.lock.name = std::move(name.lock);
  out.lock.file = std::move(file.lock);
  if (out.lock.held()) out.lock.lock_file = place.lock_file;
  return out;
}

// Takes (or keeps) `held` on the place.
PlaceTake take_or_keep(PlaceLock& held, const Place& place) {
  if (holds(held, place)) {
    PlaceTake kept;
    kept.attempt.result = LockTake::Taken;
    return kept;
  }
  return take_place(place);
}

// Before a save: whether the locks held on the place still lock what their paths
// name. A lock file renamed over (a sync tool bringing the other computer's copy) or
// removed is locked again where it now stands, so an older version is kept out once
// more; a folder made anew, the same. False when another process holds the lock on
// what stands there now: nothing more is written.
bool still_held(PlaceLock& held, const Place& place) {
  if (!held.file.in_place()) {
    LockAttempt again = take_lock_file(place);
    if (again.result == LockTake::HeldElsewhere) return false;
    if (again.result == LockTake::Taken) held.file = std::move(again.lock);
  }
  if (held.name.held() && !held.name.in_place()) {
    LockAttempt again = take_name_lock(place.folder, place.name);
    if (again.result == LockTake::HeldElsewhere) return false;
    held.name = std::move(again.lock);  // nothing when the folder there takes no lock
  }
  return true;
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

// Why the lock file of a place could not be taken (`error`): something that is no
// file standing at its name (a folder, a link a sync tool brought) is what to put
// right; anything else lies with the folder (read-only, another user's, no locks).
LockRefusal lock_file_refused(const Place& place, int error) {
  if (error == EISDIR || error == ELOOP) {
    const std::string what = error == EISDIR ? "a folder" : "a link";
    return {.why = "the pilot file's lock file " + place.lock_file.string() + " cannot be locked: " + what +
                   " stands where the file should be",
            .error = error,
            .paths = {place.lock_file}};
  }
  return cannot_lock("the pilot file's folder", place.folder, error, false);
}

// Made where the folder should be and could not: why, naming where it was to be made.
LockRefusal folder_not_made_here(std::string_view what, const std::filesystem::path& folder, int error,
                                 bool data_folder) {
  return folder_not_made(what, folder, nearest_existing_folder(folder), error, data_folder);
}

StoreClaim claim_in(Claims& c) {
  StoreClaim claim;
  const std::filesystem::path dir = app_data_dir();
  // A run that holds the data folder keeps it, whatever a later claim meets.
  const bool held_before = c.data_folder.held();
  const auto in_use = [&](const LockAttempt& held, const std::filesystem::path& locked) {
    if (!held_before) {
      c.data_folder.release();
      c.data_file.release();
    }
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
    const Place place = place_of(claim.pilot_path);
    // At a place the player chose, a missing folder (a drive or share not connected)
    // is never made unasked: the load holds the missing file, and the first save
    // there, once the player started afresh there (which makes the folder), takes
    // the lock.
    std::error_code ec;
    if (outside && !same_file(claim.pilot_path, pilot_file_in(dir)) && !std::filesystem::is_directory(place.folder, ec)) {
      c.pilot_place.release();
      claim.result = Claim::Claimed;
      return claim;
    }
    int made = 0;
    // Its folder first, as the save makes it: without it there is no lock to take.
    if (outside && !create_private_folders(place.folder, &made)) {
      claim.unlocked = folder_not_made_here("the pilot file's folder", place.folder, made, false);
      return claim;
    }
    PlaceTake taken = take_or_keep(c.pilot_place, place);
    if (taken.attempt.result == LockTake::HeldElsewhere) {
      in_use(taken.attempt, taken.in_the_way);
      if (!taken.holders_file.empty()) claim.pilot_path = taken.holders_file;
      return claim;
    }
    if (taken.lock.held() || taken.attempt.result == LockTake::Failed) c.pilot_place = std::move(taken.lock);
    if (taken.attempt.result == LockTake::Failed && outside) {
      c.pilot_place.release();
      claim.unlocked = lock_file_refused(place, taken.attempt.error);
      return claim;
    }
    // In the data folder a lock file that cannot be made (a read-only folder) leaves
    // the folder's own lock, and the name's, to keep it: no other program could
    // write a file there.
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
  const Place place = place_of(written);
  for (PlaceLock* held : {&c.pilot_place, &c.moving_to})
    if (holds(*held, place)) return still_held(*held, place);
  PlaceTake taken = take_place(place);
  if (taken.attempt.result == LockTake::HeldElsewhere) return false;
  if (taken.lock.held()) c.pilot_place = std::move(taken.lock);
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

// Claims once more for a run that holds no lock; once the locks are had the notice
// goes and saves no longer wait for them.
StoreClaim claim_once_more(Claims& c) {
  const StoreClaim claim = claim_in(c);
  if (claim.result == Claim::Claimed) {
    c.unlocked.reset();
    hold_pilot_writes_until_locked(nullptr);
  }
  return claim;
}

// What a held save asks before it writes the file at `written`: whether the locks
// can be had now. Once they are, the check ends.
bool claim_again(const std::filesystem::path& written, LockRefusal& refusal) {
  Claims& c = claims();
  std::lock_guard<std::mutex> hold(c.lock);
  const StoreClaim claim = claim_once_more(c);
  if (claim.result == Claim::Claimed) return true;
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
  const Place place = place_of(pilot_path);
  if (holds(c.pilot_place, place)) return true;
  // The folder may not exist yet: the save creates it, and the lock comes with it.
  create_private_folders(place.folder);
  PlaceTake taken = take_place(place);
  if (taken.attempt.result == LockTake::HeldElsewhere) {
    if (why != nullptr) *why = kPlaceInUse;
    return false;
  }
  // A place that cannot be locked (read-only, missing) is left to the save, which
  // then says why it failed.
  // Both places stay ours until the move is settled.
  if (taken.lock.held()) c.moving_to = std::move(taken.lock);
  return true;
}

bool pilot_place_in_use(const std::filesystem::path& pilot_path) {
  Claims& c = claims();
  std::lock_guard<std::mutex> hold(c.lock);
  const Place place = place_of(pilot_path);
  if (holds(c.pilot_place, place)) return false;
  return name_lock_held_elsewhere(place.folder, place.name) || lock_held_elsewhere(place.lock_file);
}

void settle_pilot_place(const std::filesystem::path& pilot_path) {
  Claims& c = claims();
  std::lock_guard<std::mutex> hold(c.lock);
  const Place place = place_of(pilot_path);
  if (holds(c.moving_to, place)) c.pilot_place = std::move(c.moving_to);
  if (c.pilot_place.held() && !holds(c.pilot_place, place)) c.pilot_place.release();
  c.moving_to.release();
  // A move that took the place's lock ends a run without one: the notice goes with
  // what it said, not at the next save.
  if (c.unlocked) claim_once_more(c);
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
