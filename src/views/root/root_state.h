// What the ROOT tab keeps: the LOCAL DATA card's questions about a move and about
// removing a kept file, the RESET DEVICE window with its list, the chat-log card's
// fold and status line, and the SPECIAL THANKS window.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/app.h"
#include "store/kept_files.h"
#include "threads/channel.h"

namespace korva {

// A line of the RESET DEVICE window's list: a file that stays unless ticked.
struct ResetFileLine {
  std::string path;  // native path text
  bool ticked = false;
  ResetFile::Kind kind = ResetFile::Kind::SetAside;
};

struct RootState {
  // The LOCAL DATA card's question while a move found a file at its target: that
  // target (native path text) until the player answers; empty otherwise.
  std::string pilot_move_asked;
  // LOCAL DATA's question while the player asked to remove a kept file: that file, as
  // listed, until REMOVE IT or KEEP IT; the removals under way off the interface
  // thread; the files removed in this run (their rows say so until the list is read
  // again); the line that says how the last one went (until the next question), and
  // the heights the words over the list and the question took, which they keep
  // meanwhile, so the list and the cards below stay put.
  std::optional<KeptFile> kept_remove_asked;
  std::vector<Receiver<KeptRemoval>> kept_removals;
  std::vector<std::filesystem::path> kept_removed;
  std::string kept_note;
  std::vector<std::string> kept_note_paths;
  float kept_question_height = 0;
  float kept_text_height = 0;
  bool reset_window_open = false;
  // The RESET DEVICE window's list of files that stay unless ticked (what the program
  // set aside, files in its data folder it did not make), read when the window opens.
  std::vector<ResetFileLine> reset_aside_files;
  std::string log_dir_status;
  bool log_section_open = false;
  bool thanks_open = false;
  double thanks_opened_at = 0;
};

inline RootState& root_part(App& app) { return part_of(app.tabs.root); }
inline const RootState& root_part(const App& app) { return part_of(app.tabs.root); }

}  // namespace korva
