/*
 * Holds the rules and wording behind the ROOT tab, apart from drawing. Most functions here turn
 * state they are given into a line of text; change_market_hub is the one that alters state,
 * updating App first, then the shared store, then saving.
 */
#include "views/root/root_logic.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <system_error>

#include "json/unicode_text.h"
#include "json/utf8.h"
#include "shell/app.h"
#include "shell/pilot_notices.h"
#include "shell/pump.h"
#include "store/feed_tables.h"
#include "store/pilot_store.h"
#include "store/store_operations.h"

namespace korva {

std::string hub_label(std::uint64_t index) {
  const TradeHub& hub = trade_hub(index);
  return to_upper(hub.hub_name) + " - " + to_upper(hub.region_name);
}

bool change_market_hub(App& app, std::uint64_t index) {
  // Returning here keeps the held prices when the current hub is chosen again.
  if (index == app.market_hub) return false;
  app.market_hub = index;
  forget_prices(app);
  // The store takes the new hub before the save, so the save has the new choice to write.
  update_shared_store([index](Store& store) { store.market = index; });
  save_pilot_store(true);
  return true;
}

std::string_view local_data_description(std::string_view path_text) {
  std::error_code error;
  const std::filesystem::path path{std::u8string(path_text.begin(), path_text.end())};
  // Does not follow links, so a link whose target is gone still counts as a file there.
  const auto status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::exists(status)) return kPilotFileMissing;
  return kPilotFileThere;
}

std::vector<ResetFileLine> reset_aside_file_list() {
  std::vector<ResetFileLine> list;
  for (const ResetFile& file : reset_device_files()) list.push_back({file.path.string(), false, file.kind});
  return list;
}

std::string path_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return utf8_lossy(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

std::string local_log_count_text(const LocalLogListing& listing) {
  if (!listing.readable) return "not readable from here";
  if (listing.count == 0) return "no Local logs here: chat logging may be off in the client";
  return std::to_string(listing.count) + (listing.count == 1 ? " Local log, newest " : " Local logs, newest ") +
         listing.newest;
}

std::string local_log_count_text(const App& app) {
  // A listing belongs to the folder the follower was on; when `log_dir` has changed since, the old
  // count is held back.
  if (app.log_dir.empty() || !app.log_listing || app.log_follow_dir != app.log_dir) return {};
  return local_log_count_text(*app.log_listing);
}

std::string followed_log_text(const App& app) {
  if (app.log_dir.empty() || !app.log_followed || app.log_follow_dir != app.log_dir) return {};
  const FollowedLog& followed = *app.log_followed;
  if (followed.file.empty())
    return app.character ? "No Local log of " + app.character->name + " here yet" : std::string();
  return "Following the Local log of " + (followed.listener.empty() ? followed.file : followed.listener);
}

std::optional<std::string> failed_save_text(const std::optional<SaveOutcome>& last) {
  if (!last || last->fault == SaveFault::None) return std::nullopt;
  const std::time_t t = std::chrono::system_clock::to_time_t(last->when);
  std::tm local{};
  // The dashes stay if the local time cannot be worked out. A time such as 14:03:12 takes 9
  // characters with its closing zero, so 16 is enough.
  char clock[16] = "--:--:--";
  if (localtime_r(&t, &local)) std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
  return "Last save failed at " + std::string(clock) + ": " + last->reason + " (" +
         path_text(last->path) + ")." +
         (last->fault == SaveFault::Erased ? "" : " Changes are kept in memory and saved again when possible.");
}

// The dash appears only between two texts that are both present; with both empty the line is
// empty.
std::string chatlog_status_line(std::string_view status, std::string_view count) {
  if (status.empty()) return std::string(count);
  if (count.empty()) return std::string(status);
  return std::string(status) + " - " + std::string(count);
}

}  // namespace korva
