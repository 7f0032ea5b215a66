// Hands the content area to the current tab. Each tab has one arm, in its own folder
// (src/views/<tab>/<tab>_arm.cpp; the star map's is map/main_arm.cpp): the arm lends
// the tab's views the App fields they draw and applies what they report back.
#pragma once
#include "shell/app.h"
#include "shell/widgets/price_board.h"

namespace korva {

// The prices at the chosen hub as the views show them, as of now.
PriceBoard price_board(const App& app);

// Draws the current tab into the current window (the header's content region).
void show_current_tab(App& app);

void show_missions_arm(App& app);
// Notes typed into MISSIONS but not saved yet go into the pilot record (not saved:
// the caller saves), for the ways out of the program.
void keep_typed_notes(App& app);
void show_mining_arm(App& app);
void show_industry_arm(App& app);
// What the INDUSTRY tab prepares as the program starts, off the frame.
void start_industry_arm(App& app);
void show_history_arm(App& app);
void show_colonies_arm(App& app);
void show_journal_arm(App& app);
void show_root_arm(App& app);
void show_main_arm(App& app);

}  // namespace korva
