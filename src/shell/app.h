// The application state: one record holding everything the running program knows
// and shows, apart from the data pack and the pilot store. It lives on the interface
// thread; background jobs never see it, they get copies and a channel.
#pragma once
#include <array>
#include <atomic>
#include <compare>
#include <future>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "chat_logs/chat_log_follower.h"
#include "database/db.h"
#include "feeds/messages.h"
#include "feeds/pilot_file_watch.h"
#include "feeds/sweep_schedule.h"
#include "platform/folder_picker.h"
#include "shell/tab_part.h"
#include "store/kept_files.h"
#include "store/pilot_store.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "store/store_record.h"
#include "threads/channel.h"

namespace korva {

// The screen in the content area, in tab-bar order.
enum class Tab : std::uint8_t { Missions, Mining, Industry, History, Colonies, Journal, Main, Root };

// Who asked for the folder chooser: the LOCAL DATA card, the chat-log card's Browse,
// its tick box (reading switched on with no folder found), the NOT SAVED box, the
// start notice.
enum class ChooserFor : int { PilotFolder = 1, ChatLogFolder, ChatLogReading, OtherFolder, NoticeFolder };
inline bool ask_for_folder(FolderAsk& ask, ChooserFor who) { return ask_for_folder(ask, static_cast<int>(who)); }
inline bool folder_asked_by(const FolderAsk& ask, ChooserFor who) { return folder_asked_by(ask, static_cast<int>(who)); }
inline std::optional<FolderChoice> take_folder_answer(FolderAsk& ask, ChooserFor who) {
  return take_folder_answer(ask, static_cast<int>(who));
}

// Each tab's part of App, defined in the tab's folder (views/<tab>/<tab>_state.h, the
// star map's in map/): only that tab reads it, and the shell never sees inside.
struct MissionsState;
struct MiningState;
struct IndustryState;
struct HistoryState;
struct ColoniesState;
struct JournalState;
struct RootState;
struct StarMapState;

struct TabParts {
  TabPart<MissionsState> missions;
  TabPart<MiningState> mining;
  TabPart<IndustryState> industry;
  TabPart<HistoryState> history;
  TabPart<ColoniesState> colonies;
  TabPart<JournalState> journal;
  TabPart<StarMapState> star_map;
  TabPart<RootState> root;
};

struct App {
  // Database sections several tabs read, or the shell (moved in at start; afterwards
  // only the notes change). A section only one tab reads is in that tab's part.
  // `missions` and `selected_mission` are the MISSIONS list and choice, here because
  // the shell records the mission shown as the record's `last_mission`.
  std::vector<Mission> missions;
  std::optional<std::size_t> selected_mission;
  TextMap factions;
  TypeMap types;
  std::optional<std::string> last_mission;

  // The pilot.
  std::optional<CharProfile> character;

  // The star map's data (the pump resolves the pilot's system in it, the feeds'
  // owner table is made from it, several tabs name its systems).
  MapDb map = empty_map_db();

  // Prices and the price sweep.
  PriceMap prices;
  PriceTimeMap price_times;  // type id -> web clock seconds its price was last confirmed
  std::optional<Receiver<PriceBatch>> price_rx;
  JobWatch price_job;  // the last started sweep's thread, until it has ended
  std::vector<std::uint64_t> price_type_ids;
  PriceProgress price_progress = std::make_shared<std::atomic<std::uint64_t>>(0);
  // The round running or due: the types it will still ask, those that failed, how
  // many it covers, how it ended; the failed types of the last round (the next
  // round asks only them); the card's account of the last finished round.
  HashSet<std::uint64_t> price_outstanding;
  HashSet<std::uint64_t> price_round_failed;
  std::size_t price_round_size = 0;
  std::optional<SweepEnd> price_round_end;
  std::vector<std::uint64_t> price_retry_ids;
  HashSet<std::uint64_t> price_failed;  // the last request for these failed (until one answers)
  PriceRoundReport price_report;
  SweepSchedule price_schedule;

  HashMap<std::string, std::uint64_t> system_ids_by_name;  // lower-cased name -> system id
  std::string pilot_path_input;
  // The folder chooser, one at a time for the whole window, and who asked for it.
  FolderAsk folder_ask;
  // What the program says about the pilot file: the notice at start (a file that
  // cannot be read now, or one kept aside) until it is closed; the window kept open
  // by a close whose save failed, with what its last choice gave; the LOCAL DATA
  // card's answer to a path typed in its field.
  bool pilot_notice_closed = false;
  bool close_refused = false;
  std::string close_note;
  std::vector<std::filesystem::path> close_note_paths;  // the paths close_note names, drawn whole
  // The way out waits while the KEPT ASIDE boxes say what the closing save kept
  // aside; the last one's OK closes the program.
  bool closing_after_kept = false;
  // TRY AGAIN found the pilot file readable, but it and this run changed the same
  // things: those, until the player says whose to keep (BOTH CHANGED), and whether
  // it was asked on the way out (the answer then closes instead of restarting).
  std::vector<BothChanged> both_changed;
  bool both_changed_closing = false;
  // Where the pointer stood as TRY AGAIN opened BOTH CHANGED, until it has moved
  // away from there: till then the box's answers take no press.
  std::optional<std::pair<float, float>> both_changed_pointer;
  std::string pilot_path_note;
  // The paths that note names (drawn so that none breaks across rows), and the GUI
  // time it was first shown (none: not yet): it goes after a minute.
  std::vector<std::string> pilot_path_note_paths;
  std::optional<double> pilot_path_note_at;
  // The pilot file as this run knows it, so that no frame asks the disk: taken at
  // start and again whenever the program loads, moves, saves or erases it
  // (note_pilot_file). `pilot_file_there`: a file stood at `pilot_path` at start,
  // or a save or move has written it since.
  std::filesystem::path pilot_path;
  bool pilot_file_there = false;
  std::filesystem::path location_file_path;  // store_location.txt, found at start
  PilotFileStatus pilot_status;
  bool pilot_on_hold = false;
  std::vector<EraseLeftover> erase_left;
  std::optional<std::string> erase_refused;  // why the last erase deleted nothing, while its window is open
  std::optional<LockRefusal> unlocked_why;  // no lock on the local data: why
  // store_location.txt as last read: when it was there but not used, why.
  LocationRead location_file;
  // What the start notice's last choice gave (a folder chosen that did not take the record).
  std::string start_note;
  std::vector<std::filesystem::path> start_note_paths;  // the paths start_note names, drawn whole
  // The start notice's box as first drawn, until it closes: its top, and the tallest
  // its text has been. What a press of one of its choices gives appears under the
  // buttons and grows the box downwards, so the buttons keep their place.
  std::optional<float> start_box_top;
  float start_box_text_height = 0;
  // Files that took the pilot file's place under this run and were kept aside by a
  // save (kept_aside_files, memory only), and how many of them the player was shown.
  std::vector<KeptAside> kept_files;
  std::size_t kept_files_told = 0;
  // The files kept aside that lie on disk beside the pilot file and in the data folder
  // (find_kept_files, whichever run kept them): found off the interface thread from
  // the first frame on, and again after a save kept one or the pilot file moved; the
  // look under way, if any.
  std::vector<KeptFile> kept_found;
  std::optional<Receiver<std::vector<KeptFile>>> kept_look_rx;
  std::string kept_start_text;  // what the start notice says of those found at start
  // Kept files were listed at start (no file read): the start notice waits for the
  // first look into them (which open), off the interface thread, to tell of them.
  bool kept_start_pending = false;
  // Saves that left a pilot file changed by something else as it is (pilot_file_left,
  // memory only): how many the player was told of, and whether the way out waits
  // while the box says so (its OK closes the program).
  std::size_t left_files_told = 0;
  bool closing_after_left = false;
  // The outcome a refused move, or TRY AGAIN's write of this run's changes into the
  // file read, left as the last save's: said by that choice's own line, and no
  // autosave writes it again.
  std::optional<std::chrono::steady_clock::time_point> outcome_said_at;
  // The watch on the pilot file (started by the pump for `pilot_path`), while it runs.
  std::optional<PilotFileWatch> pilot_watch;
  // Another save of this record that the watch found in the pilot file's place: the
  // PILOT FILE CHANGED box offers it until READ IT NOW or KEEP WORKING answers, or it
  // is gone (a save of this window wrote the file since, another change came); whether
  // the box has come (it comes only while no save of this window is under way); what
  // READ IT NOW said when it took nothing; and the answered change (its bytes, and
  // pilot_writes().marks then), never offered again, whose later left-as-it-is saves
  // the box already told of.
  std::optional<PilotFileNews> changed_file;
  bool changed_file_shown = false;
  std::string changed_file_note;
  std::optional<std::pair<FileDigest, std::uint64_t>> changed_file_answered;
  // BOTH CHANGED asks for READ IT NOW's file, not for TRY AGAIN's.
  bool both_changed_offered = false;
  // What the program that restarted this one did (restart_note: it read the pilot
  // file by itself, or READ IT NOW), told once in the PILOT FILE READ box.
  std::string restart_told;

  // Kills and the hourly feeds.
  KillCountsMap kills_now;
  KillCountsMap kills_prev;
  KillAverageMap kills_avg;
  std::optional<Receiver<KillsOutcome>> kills_rx;
  JobWatch kills_job;
  SweepSchedule kills_schedule;
  std::string feeds_status;  // stamp of the last good map-feed result (any feed)
  HashMap<std::string, std::string> feed_status;  // per feed name: stamp of its last good result
  std::string kills_status;
  std::string prices_status;
  FeedMaps feeds;
  HashMap<std::string, Receiver<FeedOutcome>> feed_rx;
  HashMap<std::string, double> feed_due;
  HashMap<std::string, JobWatch> feed_jobs;
  HashMap<std::string, SweepSchedule> feed_schedules;
  HashMap<std::uint64_t, std::uint64_t> fw_owners;
  // Bumped with every new owner table (recompute_fw_owners): the feeds changed.
  std::uint64_t feeds_generation = 0;

  // Chat logs.
  std::string log_dir;
  std::optional<Receiver<SystemNameUpdate>> log_rx;
  std::shared_ptr<StopSignal> log_stop;
  std::string log_follow_dir;  // the folder the running follower reads
  LogPilot log_follow_pilot;   // whose log it reads
  // What the running follower last told of its folder and of the log it reads.
  std::optional<LocalLogListing> log_listing;
  std::optional<FollowedLog> log_followed;
  std::string location;

  // Where the pilot is, as the pump reads it from the chat log, and the map's glide
  // from the system before (started by the pump at a jump, run on by the map), with
  // the map's follow mode and the pump's request that the map centre on the pilot.
  std::optional<std::uint64_t> pilot_system;
  std::optional<std::uint64_t> previous_pilot_system;
  float pilot_travel = 1;
  bool follow_pilot = false;
  bool centre_on_pilot = false;

  // Plain values.
  double next_price_sweep = 0;
  std::uint64_t market_hub = 0;
  double next_tick = 0;
  double next_autosave = 15;
  double next_kills_sweep = 0;
  bool first_frame_done = false;
  bool always_on_top = false;
  bool log_read = false;
  Tab current_tab = Tab::Main;

  // What each tab alone keeps, made by its arm's start hook.
  TabParts tabs;
};

}  // namespace korva
