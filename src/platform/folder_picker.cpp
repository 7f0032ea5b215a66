/*
 * Runs the desktop's folder dialog as a child process and turns what it prints into a folder, a
 * cancel or no answer. A caller can block on it, or ask_for_folder runs it on a detached thread
 * that leaves the result in a job shared with the asker, who polls for it. Choosers started that
 * way are also listed in a process-wide registry with their dialogs' process ids, through which
 * close_folder_choosers ends them. The registry and each job have separate locks, and the
 * chooser's thread lets go of the first before it takes the second.
 */
#include "platform/folder_picker.h"

#include <signal.h>

#include <system_error>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "json/unicode_text.h"
#include "json/utf8.h"
#include "platform/process.h"

namespace korva {

namespace {

constexpr std::string_view kChooserTitle = "Choose a folder";

// The choosers open now, each with the dialog it runs by process id (none is reaped
// while it is listed), so the program's end can close them rather than leave one
// open without a window behind it.
struct OpenChooser {
  std::set<int> dialogs;
  bool closed = false;  // a dialog it starts from now on is closed at once
};
struct OpenChoosers {
  std::mutex lock;
  std::map<std::uint64_t, OpenChooser> open;
  std::uint64_t next = 0;
};
OpenChoosers& open_choosers() {
  static auto* choosers = new OpenChoosers;  // never destroyed: a chooser's thread may outlive main
  return *choosers;
}

std::uint64_t chooser_opened() {
  OpenChoosers& c = open_choosers();
  std::lock_guard hold(c.lock);
  c.open[++c.next];
  return c.next;
}

void chooser_closed(std::uint64_t id) {
  OpenChoosers& c = open_choosers();
  std::lock_guard hold(c.lock);
  c.open.erase(id);
}

// The entry for `id` exists throughout, as the chooser is listed before its thread starts and
// removed after choose_folder returns. Removing a pid takes the same lock as signalling it, so
// once the removal is done no signal goes to that number.
void watch_dialog(std::uint64_t id, int pid, bool running) {
  OpenChoosers& c = open_choosers();
  std::lock_guard hold(c.lock);
  OpenChooser& chooser = c.open[id];
  if (!running) {
    chooser.dialogs.erase(pid);
    return;
  }
  chooser.dialogs.insert(pid);
  // Catches a dialog that starts after close_folder_choosers has run, such as kdialog tried after
  // zenity was ended.
  if (chooser.closed) ::kill(pid, SIGTERM);
}

}  // namespace

struct FolderChooserJob {
  std::mutex lock;
  std::optional<FolderChoice> answer;  // once the chooser has closed
};

std::optional<std::string> run_folder_dialog(std::string_view title, const ChildWatch& watch) {
  struct Dialog {
    const char* tool;
    std::vector<std::string> arguments;
  };
  const std::string text(title);
  const Dialog dialogs[] = {
      {"zenity", {"--file-selection", "--directory", "--title=" + text}},
      {"kdialog", {"--title", text, "--getexistingdirectory"}},
  };
  for (const Dialog& dialog : dialogs) {
    std::optional<std::filesystem::path> program = find_program(dialog.tool);
    if (!program) continue;
    std::optional<ProgramOutput> out = run_program(*program, dialog.arguments, 1 << 20, watch);
    if (!out) continue;
    if (out->exit_code == 0) return std::move(out->standard_output);
    // Exit code 1 with text printed is not taken as a cancel; the next tool is tried.
    if (out->exit_code == 1 && out->standard_output.find_first_not_of(" \t\r\n") == std::string::npos)
      return std::string();  // cancelled
  }
  return std::nullopt;
}


FolderChoice choose_folder(const ChildWatch& watch) {
  std::optional<std::string> printed = run_folder_dialog(kChooserTitle, watch);
  if (!printed) return {};
  std::optional<std::filesystem::path> folder = folder_from_chooser_output(*printed);
  // Reached also when a dialog exits with 0 but prints just blanks.
  if (!folder) return {FolderChoice::Kind::Cancelled, {}};
  return {FolderChoice::Kind::Chosen, std::move(*folder)};
}

std::optional<std::filesystem::path> browse_for_folder() {
  FolderChoice choice = choose_folder();
  if (choice.kind != FolderChoice::Kind::Chosen) return std::nullopt;
  return std::move(choice.folder);
}

bool ask_for_folder(FolderAsk& ask, int asker) {
  if (ask.job) return false;
  auto job = std::make_shared<FolderChooserJob>();
  const std::uint64_t id = chooser_opened();
  try {
    // The thread holds its own reference to the job, so it can still store the answer after the
    // asker's FolderAsk is gone.
    std::thread([job, id] {
      FolderChoice choice = choose_folder([id](int pid, bool running) { watch_dialog(id, pid, running); });
      // Taken off the registry before the answer is published, so a chooser whose answer can be
      // taken is no longer listed.
      chooser_closed(id);
      std::lock_guard hold(job->lock);
      job->answer = std::move(choice);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: no chooser can be shown without stopping the window.
    chooser_closed(id);
    // No lock is needed, as no thread shares the job. The ask still counts as started, and its
    // answer, NoChooser, is collected in the usual way.
    job->answer = FolderChoice{};
  }
  ask = FolderAsk{std::move(job), asker};
  return true;
}

bool folder_chooser_busy(const FolderAsk& ask) { return ask.job != nullptr; }

bool folder_asked_by(const FolderAsk& ask, int asker) { return ask.job != nullptr && ask.asker == asker; }

// Turns false as soon as the answer arrives, while folder_chooser_busy stays true until that
// answer is taken.
bool folder_chooser_open(const FolderAsk& ask) {
  if (!ask.job) return false;
  std::lock_guard hold(ask.job->lock);
  return !ask.job->answer.has_value();
}

std::optional<FolderChoice> take_folder_answer(FolderAsk& ask, int asker) {
  if (!folder_asked_by(ask, asker)) return std::nullopt;
  std::optional<FolderChoice> answer;
  {
    std::lock_guard hold(ask.job->lock);
    answer = std::move(ask.job->answer);
  }
  // The lock is released before this, because dropping the job may destroy the mutex inside it.
  // Without an answer yet, `ask` is left as it was and can be polled again.
  if (answer) ask = FolderAsk{};
  return answer;
}

void close_folder_choosers() {
  OpenChoosers& c = open_choosers();
  std::lock_guard hold(c.lock);
  for (auto& [id, chooser] : c.open) {
    chooser.closed = true;
    // Signalled under the lock: a listed dialog has not been reaped, so its number cannot have
    // passed to another process.
    for (const int pid : chooser.dialogs) ::kill(pid, SIGTERM);
  }
}

std::optional<std::filesystem::path> folder_from_chooser_output(std::string_view printed) {
  const std::string text(trim(utf8_lossy(printed)));
  if (text.empty()) return std::nullopt;
  std::filesystem::path path(text);
  std::error_code ec;
  // With an existing file, "/data/a.txt" gives "/data" and a bare "a.txt" gives nothing. A path
  // that does not exist or cannot be examined is returned as it stands, since the error code keeps
  // the check from throwing.
  if (std::filesystem::is_regular_file(path, ec)) {
    if (!path.has_parent_path()) return std::nullopt;
    return path.parent_path();
  }
  return path;
}

}  // namespace korva
