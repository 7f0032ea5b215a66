// Hands the content area to the current tab, and asks the tabs for what the shell
// needs of them. Each tab has one arm, in its own folder (src/views/<tab>/<tab>_arm.cpp;
// the star map's is map/main_arm.cpp): the arm lends the tab's views the App fields
// they draw, applies what they report back and names its hooks in the TabArm it
// returns. The shell reaches a tab only through this table.
#pragma once
#include "shell/app.h"

namespace korva {

// What a tab's start hook makes its part from: the database's sections App does not
// hold (each is read by one tab alone, which moves it into its part) and the pilot's
// record as read at start.
struct TabStart {
  Db& db;
  const Store& store;
};

struct TabArm {
  void (*show)(App&) = nullptr;  // draws the tab into the current window
  // Makes the tab's part of App as the program starts, and what the tab prepares off
  // the frame.
  void (*start)(App&, TabStart&) = nullptr;
  // What the tab holds that the pilot record should keep (typed but not saved yet),
  // put into the record for the ways out of the program; the caller saves.
  void (*keep)(App&) = nullptr;
};

// Each tab's arm, defined in the tab's folder.
TabArm missions_arm();
TabArm mining_arm();
TabArm industry_arm();
TabArm history_arm();
TabArm colonies_arm();
TabArm journal_arm();
TabArm root_arm();
TabArm main_arm();

// Draws the current tab into the current window (the header's content region).
void show_current_tab(App& app);
// Every tab's start hook, as the program starts.
void start_tabs(App& app, TabStart& start);
// Every tab's keep hook, before the program closes or restarts.
void keep_what_tabs_hold(App& app);

}  // namespace korva
