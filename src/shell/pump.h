// The once-per-second tick of the background work, on the interface thread: starts
// the sweeps, the chat-log follower and the watch on the pilot file when they are
// due and merges what they report into App and the pilot store (what the watch says
// is taken by the frame: shell/pilot_file_news). Receives never wait.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "chat_logs/chat_log_follower.h"
#include "feeds/messages.h"
#include "feeds/pilot_file_watch.h"
#include "store/feed_tables.h"
#include "threads/channel.h"

namespace korva {

struct App;

// How the pump starts each job on a thread of its own; tests put their own here.
struct JobStarters {
  std::function<void(std::vector<std::uint64_t>, std::uint64_t, Sender<PriceBatch>, PriceProgress)> price;
  std::function<void(Sender<KillsOutcome>)> kills;
  std::function<ChatLogFollower(std::string, LogPilot)> follower;  // folder, whose log
  std::function<void(FeedSpec, Sender<FeedOutcome>)> feed;
  std::function<PilotFileWatch(std::filesystem::path)> pilot_watch;  // the pilot file; none: not watched
  std::function<std::string()> now_stamp;  // the sweep stamp of the current instant
  std::function<std::string(double)> stamp_at;  // the stamp of a web clock instant (a held answer's)
};

// The real jobs on real threads.
JobStarters real_job_starters();

inline constexpr double price_sweep_period = 43200.0;
inline constexpr double kills_sweep_period = 3600.0;
inline constexpr double autosave_period = 15.0;

// `now`: seconds of the GUI clock. The second form takes the job starters to use.
void pump_background_jobs(App& app, double now);
void run_background_tick(App& app, double now, const JobStarters& jobs);

// Forgets the prices of the market hub left behind (a hub change): the held
// prices, their times and any round of them, in App and in the pilot store (the
// answers they came from stay, by address); the running sweep stops before its
// next request, and a sweep for the new hub starts once it has ended. No save here.
void forget_prices(App& app);
// Whether the player may take the smaller book: the last round of the hub's region
// failed on a book that held orders, but under a tenth of its last complete round's
// (a book of no order is never a market).
bool smaller_book_offered(const App& app);
// The player takes it: the next round of the region is held against no earlier
// count (forget_last_complete_count), so a type with no sell order in its book loses
// its price, and it is asked as soon as the API allows (page 1's answer may have
// changed, the error gate is open), never later than it was due. `now`: GUI clock.
void take_smaller_book(App& app, double now);
// Replaces app.fw_owners from app.feeds and app.map, as after every feed result.
void recompute_fw_owners(App& app);

// Stops the watch on the pilot file, if it runs.
void stop_pilot_watch(App& app);

// Stops a running chat-log follower and forgets the pilot's system (the store keeps
// the last location) and what it told of its folder.
void stop_log_follower(App& app);

// Whose Local log the follower reads for this App: the imported pilot's, or anyone's.
LogPilot log_pilot(const App& app);

}  // namespace korva
