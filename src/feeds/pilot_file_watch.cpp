#include "feeds/pilot_file_watch.h"

#include <algorithm>
#include <utility>

#include "store/pilot_store.h"
#include "store/store_files.h"
#include "threads/job_thread.h"

namespace korva {

namespace {

// Whether what stands at `path`, looking as `look`, may be a pilot file: a file, no
// larger than any pilot file.
bool may_be_a_record(const std::filesystem::path& path, const FileLook& look) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && look.size <= kMaxPilotFileBytes;
}

}  // namespace

PilotFileWatcher::PilotFileWatcher(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path PilotFileWatcher::folder() const { return folder_of(follow_links(path_)); }

std::optional<PilotFileNews> PilotFileWatcher::look(std::chrono::steady_clock::time_point now) {
  const FileLook look = look_at(path_);
  if (!seen_ || look != *seen_) {
    // The first look is taken as a change too: the file may have changed between its
    // load and this watch's start.
    seen_ = look;
    since_ = now;
    due_ = true;
    return std::nullopt;
  }
  if (!due_ || now - since_ < kStillFor) return std::nullopt;
  return examine(look);
}

std::chrono::milliseconds PilotFileWatcher::next_look(std::chrono::steady_clock::time_point now) const {
  if (!due_) return kPilotLookEvery;
  // Looked at again the moment it would have stood still; once past that (waiting for
  // something else), soon.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(since_ + kStillFor - now);
  return std::clamp(left, kStillLookEvery, kPilotLookEvery);
}

std::optional<PilotFileNews> PilotFileWatcher::examine(const FileLook& look) {
  due_ = false;
  if (pilot_file_on_hold()) {
    // As it was when it was last read, nothing to say; otherwise it is read again,
    // judged as it stood still.
    const std::optional<FileLook> held = held_pilot_file_look();
    if (held && *held == look) return std::nullopt;
    pilot_file_stood_still(path_, look);
    // Only what may be the record is read by itself: a folder or device put in its
    // place, or a file larger than any pilot file, stays as it is for the player
    // (TRY AGAIN reads it as the start does).
    if (look.there && !may_be_a_record(path_, look)) return std::nullopt;
    return PilotFileNews{.path = path_, .look = look, .held = true};
  }
  // Nothing is judged while a save of this run is under way, nor from a read that a
  // save of this run came between: looked at again soon.
  const PilotWrites before = pilot_writes();
  if (before.under_way()) {
    due_ = true;
    return std::nullopt;
  }
  const std::optional<FileMark> own = own_mark_at(path_);
  PilotFileNow now = read_pilot_file_now(path_);
  if (pilot_writes() != before) {
    due_ = true;
    return std::nullopt;
  }
  // Nothing there (the next save writes it), or exactly this run's own: nothing to
  // offer. Said only after another file was, so that an offer of a file no longer
  // there goes; otherwise this run's own save is no news.
  const bool own_there =
      now.read == FileRead::Ok && own && now.mark.size == own->size && now.mark.digest == own->digest;
  if (now.read == FileRead::Missing || own_there) {
    if (!told_other_) return std::nullopt;
    told_other_ = false;
    return PilotFileNews{.path = path_, .look = look, .mark = now.mark, .own = own, .writes = before};
  }
  told_other_ = true;
  return PilotFileNews{.path = path_,
                       .look = look,
                       .opens = now.record.has_value(),
                       .record_id = now.record ? now.record->record_id : std::string(),
                       .lacks_own_saves = now.record && lacks_this_runs_saves(*now.record),
                       .mark = now.mark,
                       .own = own,
                       .writes = before};
}

namespace {

WatchWait folder_wait(FolderWatch& watch, std::chrono::milliseconds timeout, const StopSignal& stop) {
  return watch.wait(timeout, stop);
}

}  // namespace

void run_pilot_file_watch(Sender<PilotFileNews> news, std::filesystem::path path, std::shared_ptr<StopSignal> stop,
                          PilotWatchWait wait) {
  if (!stop) stop = std::make_shared<StopSignal>();
  if (wait == nullptr) wait = folder_wait;
  PilotFileWatcher watcher(path);
  FolderWatch folder;
  std::filesystem::path watched;
  while (!stop->raised() && news.open()) {
    // The folder is watched before the file is looked at, so that no change after
    // the look goes unseen.
    if (const std::filesystem::path now_in = watcher.folder(); !folder.watching() || now_in != watched) {
      folder.watch(now_in);
      watched = now_in;
    }
    const auto now = still_clock_now();
    if (std::optional<PilotFileNews> found = watcher.look(now); found && !news.send(std::move(*found))) return;
    if (wait(folder, watcher.next_look(now), *stop) == WatchWait::Stopped) return;
  }
}

PilotFileWatch start_pilot_file_watch(std::filesystem::path path, PilotWatchWait wait) {
  auto [sender, receiver] = make_channel<PilotFileNews>();
  auto stop = std::make_shared<StopSignal>();
  // No thread: the body goes unrun with its sender, and the channel reads as closed.
  start_job_thread([news = std::move(sender), path, stop, wait]() mutable {
    run_pilot_file_watch(std::move(news), std::move(path), std::move(stop), wait);
  });
  return PilotFileWatch{std::move(path), std::move(receiver), std::move(stop)};
}

void stop_pilot_file_watch(PilotFileWatch& watch) {
  if (watch.stop) watch.stop->raise();
  watch.news = Receiver<PilotFileNews>();
  watch.stop.reset();
}

}  // namespace korva
