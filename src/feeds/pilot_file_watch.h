// The watch on the pilot file: a job on a thread of its own that looks at the file
// whenever something in its folder changes, and every few seconds besides (a network
// folder whose changes the system does not report), and says what it found once a
// change has stood still for kStillFor: a download or a sync tool writing the file in
// place is judged only once it has stopped. While the file is on hold, only that it
// changed (it is then read again), and only while nothing stands there or a file that
// may be a pilot file; otherwise what stands there when it is not exactly what this
// run last read or wrote there (by its bytes: this run's own save is never news, and
// a look is taken again when a save of this run wrote meanwhile), and once such a
// file was told of, that it is gone again (nothing there, or this run's own).
// The pump starts the watch for the pilot file the App names; the frame takes what it
// says.
#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_watcher.h"
#include "store/file_mark.h"
#include "store/pilot_store.h"
#include "store/still_file.h"
#include "threads/channel.h"

namespace korva {

// How often the file is looked at while nothing in its folder is reported.
inline constexpr std::chrono::milliseconds kPilotLookEvery{2000};

// What the watch found, once a change of the pilot file stood still.
struct PilotFileNews {
  std::filesystem::path path;  // the pilot file watched, as the App names it
  FileLook look;               // how it stood still
  // The file on hold changed since it was last read: it is to be read again.
  bool held = false;
  // Not held: what stands there, read as it stood still. Gone again (nothing there,
  // or exactly what this run last read or wrote there): nothing to offer (`opens`
  // false).
  bool opens = false;          // it opened as a pilot file
  std::string record_id;       // opens: its record's identity (empty: it has none)
  // Opens: it lacks what this run saved of the player's own (lacks_this_runs_saves), a
  // save made elsewhere before this run's saves.
  bool lacks_own_saves = false;
  FileMark mark{};             // of its bytes (none for a file that could not be read)
  std::optional<FileMark> own; // what this run last read or wrote there, as the read found it
  PilotWrites writes;          // pilot_writes() as the read found them
};

// The looks and what they give, one look at a time (the thread below takes them;
// tests take them on a clock of their own).
class PilotFileWatcher {
 public:
  explicit PilotFileWatcher(std::filesystem::path path);

  // One look at the file, at `now` on the watch's clock (still_clock_now): news once
  // a change has stood still, and once only.
  std::optional<PilotFileNews> look(std::chrono::steady_clock::time_point now);
  // How long until the next look is due, from `now`, when nothing is reported before.
  std::chrono::milliseconds next_look(std::chrono::steady_clock::time_point now) const;
  // The folder the file lies in (where its links lead): the one to watch.
  std::filesystem::path folder() const;

 private:
  std::optional<PilotFileNews> examine(const FileLook& look);

  std::filesystem::path path_;
  std::optional<FileLook> seen_;  // the last look; nothing before the first
  std::chrono::steady_clock::time_point since_{};  // since when it has looked so
  bool due_ = false;  // it changed since it was last examined
  bool told_other_ = false;  // its last news was of a file there that was not this run's own
};

// How the thread waits for the next change of the folder or its next look: the folder
// watch's own wait (tests put one of theirs here, which moves their clock on).
using PilotWatchWait = WatchWait (*)(FolderWatch& watch, std::chrono::milliseconds timeout, const StopSignal& stop);

// The thread body: watches the file's folder (again when the file's links lead to
// another, or the watch was lost), looks at each change and at the looks due, and
// sends what the looks give. Ends when `stop` is raised or the receiver is gone.
void run_pilot_file_watch(Sender<PilotFileNews> news, std::filesystem::path path, std::shared_ptr<StopSignal> stop,
                          PilotWatchWait wait = nullptr);

// What the pump keeps of a running watch.
struct PilotFileWatch {
  std::filesystem::path path;         // the pilot file watched
  Receiver<PilotFileNews> news;       // what it says
  std::shared_ptr<StopSignal> stop;   // raised to end it
};

// Starts a watch of the pilot file at `path` on a thread of its own; when no thread
// can be started the handle's channel is closed from the start.
PilotFileWatch start_pilot_file_watch(std::filesystem::path path, PilotWatchWait wait = nullptr);
// Ends it: the stop raised (which ends its wait at once) and its news dropped.
void stop_pilot_file_watch(PilotFileWatch& watch);

}  // namespace korva
