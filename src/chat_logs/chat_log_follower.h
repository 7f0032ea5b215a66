// The chat-log follower: a background thread that watches the game's chat-log folder,
// reads what the game appends to the imported pilot's Local channel log (the newest
// when no pilot is imported) and reports the solar system named by the game's last
// "Channel changed to Local : " line, in whichever language the client writes it.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "chat_logs/chat_log_lines.h"
#include "platform/file_watcher.h"
#include "threads/channel.h"

namespace korva {

// Whose Local log the follower reads: the imported pilot's (their character id, or
// the name the log's header gives as its Listener), or with neither the newest log.
struct LogPilot {
  std::uint64_t id = 0;
  std::string name;
  bool anyone() const { return id == 0 && name.empty(); }
  bool operator==(const LogPilot&) const = default;
};

// The Local logs of the folder as the follower last listed it, for the ROOT tab.
struct LocalLogListing {
  bool readable = false;  // false: the folder could not be listed
  std::size_t count = 0;
  std::string newest;     // the file name of the newest (among equal times the one listed first)
  bool operator==(const LocalLogListing&) const = default;
};

// The log the follower reads: its file name and the pilot its header names
// (empty when the header names none); an empty file when no log is the pilot's.
struct FollowedLog {
  std::string file;
  std::string listener;
  bool operator==(const FollowedLog&) const = default;
};

// The follower's message: the pilot's current solar system, sent whenever it differs
// from the one this follower reported before (empty when this message names none),
// and what changed in the folder's listing or in the log it reads.
struct SystemNameUpdate {
  std::string name;
  std::optional<LocalLogListing> listing = std::nullopt;
  std::optional<FollowedLog> followed = std::nullopt;
};

// Which file a log's name stood for when it was read: the game (or a player's copy)
// can replace a log under the same name, and the new file is read from its start.
struct LogFileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string head;  // its first bytes as read (up to a kilobyte: the header)
  bool operator==(const LogFileId&) const = default;
};

// Where the follower stands in one Local log.
struct LogPosition {
  std::uint64_t read_offset = 0;  // bytes already read
  LogFileId file;                 // the file those bytes were read from
  // Bytes already read that do not yet end a line (a line still being written, or half
  // a UTF-16 unit); they are completed by the next read.
  std::string partial_line;
  std::string named;  // the system this log named last
  LogLineState lines;  // whether the last line read left a message open, and so on
};

// What the follower remembers between two reads.
struct ChatLogCursor {
  std::optional<std::filesystem::path> log_file;  // the Local log read last
  std::uint64_t read_offset = 0;                  // bytes of log_file already read
  LogFileId log_id;                               // the file those bytes were read from
  std::string last_system;                        // the name last reported
  std::string partial_line;                       // see LogPosition
  std::string log_named;                          // the system log_file named last
  LogLineState log_lines;                         // see LogPosition
  // The other logs read before, so that going back to one reads on where it was left.
  std::map<std::filesystem::path, LogPosition> set_aside;
  // The header's Listener per log, once read ("" for a header that names none).
  std::map<std::filesystem::path, std::string> listeners;
  // What the last read saw, for the ROOT tab.
  LocalLogListing listing;
  FollowedLog followed;
};

// Reads what was added to the Local log the pilot's (the newest when `pilot` is
// anyone) of `folder` since the cursor's last read of it and returns the system named
// by the last complete marker line, when it is new; going over to another log
// reports the system that log named last. A log that shrank, or whose name now
// stands for another file (another inode, or other first bytes), is read from its
// start.
std::optional<std::string> poll_local_chat_log(ChatLogCursor& cursor, const std::filesystem::path& folder,
                                               const LogPilot& pilot = {});

// How long the follower waits: for folder changes while the folder is watched, and
// between two reads while it is not.
struct ChatLogTimings {
  std::chrono::milliseconds event_wait{15000};
  std::chrono::milliseconds poll_interval{5000};
};

// The thread body: reads once at start, then after every burst of changes in the
// folder, at the latest after event_wait; while the folder cannot be watched (or its
// watch was lost) it reads every poll_interval and tries to watch it again. It sends
// a message when a read names a new system or changes the folder's listing or the
// log it reads (the first read always sends the listing). Ends when `stop` is raised
// or a send fails.
void run_chat_log_follower(Sender<SystemNameUpdate> sender, std::string folder, std::shared_ptr<StopSignal> stop,
                           ChatLogTimings timings = {}, LogPilot pilot = {});

// What the pump keeps of a running follower.
struct ChatLogFollower {
  std::string folder;                   // the folder this follower reads
  Receiver<SystemNameUpdate> updates;   // its reports
  std::shared_ptr<StopSignal> stop;     // raised to end it
  LogPilot pilot = {};                  // whose log it reads
};

// Starts a follower of `folder` on a thread of its own. When no thread can be started
// the handle's channel is closed from the start.
ChatLogFollower start_chat_log_follower(std::string folder, ChatLogTimings timings = {}, LogPilot pilot = {});

// Raises the stop flag (which also ends the follower's current wait) and drops the
// receiving end, so the follower ends at once or at its next send.
void stop_chat_log_follower(ChatLogFollower& follower);

}  // namespace korva
