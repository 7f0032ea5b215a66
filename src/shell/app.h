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
#include "feeds/sweep_schedule.h"
#include "map_data/edge_resolution.h"
#include "map_data/star_map_cache.h"
#include "platform/folder_picker.h"
#include "store/pilot_store.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "store/store_record.h"
#include "threads/channel.h"
#include "ui/texture_cache.h"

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

// One tile of the MINING category chooser.
struct OreTileRef {
  std::size_t family = 0;             // index into mining.families
  std::optional<std::size_t> grade;   // index into that family's grades (ices only)
  bool operator==(const OreTileRef&) const = default;
};

// One system as the star map draws it close up.
struct SystemNode {
  std::uint64_t system_id = 0;
  std::uint64_t region_id = 0;
  float x = 0;
  float y = 0;
  float security = 0;
  std::string name;
};

// An axis-aligned rectangle in normalised map coordinates. A region or
// constellation without points has no rectangle (empty), never infinities.
struct MapRect {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

using MapPolygon = std::vector<MapPoint>;

// MISSIONS: the folded pocket panels, each (mission id, pocket position).
using CollapsedPockets = std::set<std::pair<std::string, std::size_t>>;

// MISSIONS: a note's edit buffer key, (mission id, pocket position or none).
struct NoteKey {
  std::string mission_id;
  std::optional<std::size_t> pocket;
  auto operator<=>(const NoteKey&) const = default;
};
using NoteEditBuffers = std::map<NoteKey, std::string>;

// HISTORY: each drawn line's lore matches and layout, made once (views/history).
struct HistoryTextCache;

enum class NoteActionKind : std::uint8_t { Save = 0, Reset = 1, Default = 2 };

// One click of a note button; the note's mission is the selected mission.
struct PendingNoteAction {
  NoteActionKind kind = NoteActionKind::Save;
  std::optional<std::size_t> pocket_position;  // none for the mission's own note
};

// INDUSTRY: the filters the match list was last built for.
struct IndustryFilters {
  std::optional<std::string> industry_class;
  std::optional<std::string> industry_type;
  std::optional<std::string> industry_subtype;
  bool operator==(const IndustryFilters&) const = default;
  bool operator<(const IndustryFilters& o) const {
    return std::tie(industry_class, industry_type, industry_subtype) <
           std::tie(o.industry_class, o.industry_type, o.industry_subtype);
  }
};

// INDUSTRY: the labels of one list, made once for it: a list's labels depend on its
// names alone, and setting names apart is too slow for a frame.
struct IndustryMatchLabels {
  std::vector<std::string> rows;   // each match's label in the item list
  std::vector<std::string> faces;  // and on the item box's face
};
// Labels made off the frame, and the flag that stops the work when the App goes, so
// that a closing program does not wait for lists nobody will read.
struct IndustryLabelJob {
  std::shared_future<std::map<IndustryFilters, IndustryMatchLabels>> labels;
  std::shared_ptr<std::atomic<bool>> stop;

  IndustryLabelJob() = default;
  IndustryLabelJob(IndustryLabelJob&&) noexcept = default;
  IndustryLabelJob& operator=(IndustryLabelJob&& other) noexcept {
    if (this != &other) {
      halt();
      labels = std::move(other.labels);
      stop = std::move(other.stop);
    }
    return *this;
  }
  ~IndustryLabelJob() { halt(); }
  void halt() {
    if (stop) *stop = true;
  }
};
struct IndustryChoiceList {
  std::vector<std::string> entries;  // a filter list's values (without "-")
  std::vector<std::string> labels;   // as the list shows them
};

struct App {
  // Database sections (moved in at start; afterwards only the notes change).
  std::vector<Mission> missions;
  TextMap factions;
  TextMap enemies;
  TypeMap types;
  std::vector<LoreEntity> lore;
  std::vector<std::string> lore_names_lower;
  std::optional<std::string> last_mission;
  PiDb pi;
  std::optional<std::string> selected_planet_type;
  std::array<std::vector<std::pair<std::uint64_t, std::string>>, 5> commodity_columns;  // (type id, name) per tier 0..4
  std::optional<std::string> commodity_columns_for;
  std::vector<std::vector<std::uint64_t>> chain_layout;
  NamedDescMap races;
  NamedDescMap bloodlines;
  NamedDescMap npc_factions;

  // The pilot and the JOURNAL tab.
  std::optional<CharProfile> character;
  std::string import_name;
  std::string import_message;
  std::optional<Receiver<ImportOutcome>> import_rx;
  ImportCancel import_cancel;  // of the running import
  std::optional<Texture> portrait_texture;
  std::vector<JournalEntry> journal;

  // The star map's data and the tables derived from it.
  MapDb map = empty_map_db();
  TextMap region_descs_by_name;         // upper-cased region name -> description
  TextMap constellation_descs_by_name;  // upper-cased constellation name -> description
  IdTextMap hull_icons;
  TextList ticker;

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
  std::string pilot_path_note;
  // The paths that note names (drawn so that none breaks across rows), and the GUI
  // time it was first shown (none: not yet): it goes after a minute.
  std::vector<std::string> pilot_path_note_paths;
  std::optional<double> pilot_path_note_at;
  // The LOCAL DATA card's question while a move found a file at its target: that
  // target (native path text) until the player answers; empty otherwise.
  std::string pilot_move_asked;
  // The RESET DEVICE window's list of files the program set aside in the player's own
  // folders (native path text), read when the window opens, each with whether the
  // player ticked it to be erased too.
  std::vector<std::pair<std::string, bool>> reset_aside_files;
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
  // Files that took the pilot file's place under this run and were kept aside by a
  // save (kept_aside_files, memory only), and how many of them the player was shown.
  std::vector<KeptAside> kept_files;
  std::size_t kept_files_told = 0;
  // The outcome a refused move left as the last save's: no save of the record failed.
  std::optional<std::chrono::steady_clock::time_point> refused_move_at;
  // A Save pressed in MISSIONS or JOURNAL, on the steady clock (the wall clock may
  // step back): a failure since is said beside it.
  std::optional<std::chrono::steady_clock::time_point> notes_save_pressed_at;
  std::optional<NoteKey> notes_save_pressed_key;  // the note whose Save that was
  std::optional<std::chrono::steady_clock::time_point> journal_save_pressed_at;

  // INDUSTRY.
  std::vector<std::size_t> industry_matches;
  std::optional<IndustryFilters> industry_matches_filters;  // none: never built
  std::vector<std::string> industry_match_rows;   // each match's label in the item list, built with them
  std::vector<std::string> industry_match_faces;  // and on the item box's face
  std::map<IndustryFilters, IndustryMatchLabels> industry_match_labels;  // by the filters of the list
  // The labels of the longest lists (no filter, each class, each class and type), made
  // off the frame from a copy of the item names as the program starts (the
  // INDUSTRY arm's start hook); moved into industry_match_labels when first wanted.
  IndustryLabelJob industry_start_labels;
  // The CLASS, TYPE and SUBTYPE lists (0, 1, 2) by the filters that narrow them.
  std::map<std::pair<int, IndustryFilters>, IndustryChoiceList> industry_choice_lists;

  HashMap<std::uint64_t, std::vector<MapPolygon>> region_insets;
  std::vector<ResolvedEdge> map_edges;
  std::vector<SystemNode> system_nodes;
  HashMap<std::uint64_t, MapRect> region_bounds;         // regions with at least one point
  HashMap<std::uint64_t, MapRect> constellation_bounds;  // constellations with at least one point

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
  TextMap planet_desc;
  std::string ticker_text;
  FeedMaps feeds;
  HashMap<std::string, Receiver<FeedOutcome>> feed_rx;
  HashMap<std::string, double> feed_due;
  HashMap<std::string, JobWatch> feed_jobs;
  HashMap<std::string, SweepSchedule> feed_schedules;
  HashMap<std::uint64_t, std::uint64_t> fw_owners;

  // MISSIONS.
  CollapsedPockets collapsed_pockets;
  NoteEditBuffers note_buffers;
  NoteMap notes;

  // HISTORY.
  std::vector<HistoryAge> history;
  std::set<std::size_t> history_open_ages;
  std::set<std::pair<std::size_t, std::size_t>> history_open_entries;
  std::shared_ptr<HistoryTextCache> history_text_cache;  // made by the tab on its first frame

  // MINING and INDUSTRY.
  MiningDb mining;
  std::optional<std::string> mining_mineral;
  IndustryDb industry;
  std::optional<std::string> industry_class;
  std::optional<std::string> industry_type;
  std::optional<std::string> industry_subtype;

  // Chat logs.
  std::string log_dir;
  std::string log_dir_status;
  std::optional<Receiver<SystemNameUpdate>> log_rx;
  std::shared_ptr<StopSignal> log_stop;
  std::string log_follow_dir;  // the folder the running follower reads
  LogPilot log_follow_pilot;   // whose log it reads
  // What the running follower last told of its folder and of the log it reads.
  std::optional<LocalLogListing> log_listing;
  std::optional<FollowedLog> log_followed;
  std::string location;

  std::vector<std::string> mission_labels;
  std::vector<std::size_t> mission_order;
  std::vector<OreTileRef> asteroid_families;
  std::vector<OreTileRef> ice_grades;
  std::vector<OreTileRef> moon_families;
  std::vector<OreTileRef> classified_families;

  // Selections and plain values.
  std::optional<std::size_t> selected_mission;
  std::optional<std::uint64_t> selected_commodity;
  std::optional<std::uint64_t> chain_shown_commodity;
  std::optional<std::uint64_t> chain_layout_for;
  std::optional<std::uint64_t> selected_system;
  std::optional<std::size_t> selected_ore_family;
  std::optional<std::size_t> selected_industry_item;
  std::optional<std::uint64_t> pilot_system;
  std::optional<std::uint64_t> previous_pilot_system;
  float chain_pan[2] = {0, 0};
  double next_price_sweep = 0;
  std::uint64_t market_hub = 0;
  double next_tick = 0;
  double next_autosave = 15;
  double next_kills_sweep = 0;
  float map_pan[2] = {0, 0};
  double thanks_opened_at = 0;
  std::size_t selected_grade = 1;
  float colonies_graph_height = 220;
  float map_zoom = 0.5f;
  float ticker_offset = 0;
  float pilot_travel = 1;
  std::optional<std::uint8_t> mission_level;
  bool import_pending = false;
  bool import_window_open = false;
  bool reset_window_open = false;
  bool delete_window_open = false;
  bool map_first_show = true;
  bool thanks_open = false;
  bool classified_open = false;
  bool first_frame_done = false;
  bool always_on_top = false;
  bool map_legend_open = false;
  bool log_read = false;
  bool log_section_open = false;
  bool follow_pilot = false;
  bool centre_on_pilot = false;
  std::uint8_t mining_space = 5;
  Tab current_tab = Tab::Main;
  // The star map's derived tables and reused scratch lists (rebuilt on demand).
  StarMapCache map_cache;
};

}  // namespace korva
