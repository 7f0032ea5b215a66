// The chat-log follower: a background thread that watches the game's chat-log folder,
// reads what the game appends to the newest Local channel log and reports the solar
// system named by its last "Channel changed to Local : " line.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "feeds/channel.h"
#include "platform/file_watcher.h"

namespace korva {

// The follower's message: the pilot's current solar system, sent whenever it differs
// from the one this follower reported before.
struct SystemNameUpdate {
  std::string name;
};

// What the follower remembers between two reads.
struct ChatLogCursor {
  std::optional<std::filesystem::path> log_file;  // the Local log newest at the last read
  std::uint64_t read_offset = 0;                  // bytes of log_file already read
  std::string last_system;                        // the name last reported
  // Bytes already read that do not yet end a line (a line still being written, or half
  // a UTF-16 unit); they are completed by the next read.
  std::string partial_line;
};

// True for a Local channel log's file name: "Local_" ... ".txt", exact case.
bool is_local_log_name(const std::filesystem::path& file_name);

// Reads what was added to the newest Local log of `folder` since the cursor's last
// read and returns the system named by the last complete marker line, when it is new.
std::optional<std::string> poll_local_chat_log(ChatLogCursor& cursor, const std::filesystem::path& folder);

// How long the follower waits: for folder changes while the folder is watched, and
// between two reads while it is not.
struct ChatLogTimings {
  std::chrono::milliseconds event_wait{15000};
  std::chrono::milliseconds poll_interval{5000};
};

// The thread body: reads once at start, then after every burst of changes in the
// folder, at the latest after event_wait; while the folder cannot be watched (or its
// watch was lost) it reads every poll_interval and tries to watch it again. Ends when
// `stop` is raised or a send fails.
void run_chat_log_follower(Sender<SystemNameUpdate> sender, std::string folder, std::shared_ptr<StopSignal> stop,
                           ChatLogTimings timings = {});

// What the pump keeps of a running follower.
struct ChatLogFollower {
  std::string folder;                   // the folder this follower reads
  Receiver<SystemNameUpdate> updates;   // its reports
  std::shared_ptr<StopSignal> stop;     // raised to end it
};

// Starts a follower of `folder` on a thread of its own. When no thread can be started
// the handle's channel is closed from the start.
ChatLogFollower start_chat_log_follower(std::string folder, ChatLogTimings timings = {});

// Raises the stop flag (which also ends the follower's current wait) and drops the
// receiving end, so the follower ends at once or at its next send.
void stop_chat_log_follower(ChatLogFollower& follower);

}  // namespace korva
