// What the ROOT tab keeps: the LOCAL DATA card's question about a move, the RESET
// DEVICE window with its list, the chat-log card's fold and status line, and the
// SPECIAL THANKS window.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "shell/app.h"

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
