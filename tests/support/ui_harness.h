// The whole program headless, driven as a user drives it: real frames through
// update() with the embedded pack's fonts and database, the recording probe read
// after every frame, and pointer, wheel, key and text input fed between frames.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "shell/app.h"
#include "shell/update.h"
#include "shell/window_commands.h"
#include "store/store_record.h"
#include "support/gui_harness.h"
#include "support/paths.h"
#include "text/widget_probe.h"

namespace korva::test {

// The whole program headless: the embedded pack's fonts and database through new_app, a
// fresh pilot store in a temporary XDG data folder, no background pump; frames run
// through the real update() (frame, header, tab dispatcher, tab bar).
//
// Web requests are refused on the loopback address. A test that serves the web API
// itself points the web client at its local server after the harness is made (the
// web tests' TestWebServer::serve does); the next harness refuses them again.
//
// Outside programs are stand-ins on PATH: the folder chooser prints the folder set
// with answer_folder_dialog (nothing: cancelled) and the link opener records its
// argument. A delete that restarts the program builds the state again from the
// pilot file, as the restarted program would.
class UiHarness {
 public:
  UiHarness();
  ~UiHarness();
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  App& app();
  void frame(int count = 1);              // real frames; probe() holds what the last one drew
  void open_tab(Tab tab);                 // presses the tab's cell in the tab bar, draws until it shows
  const WidgetProbe& probe() const;       // texts, images, hover cards, controls of the last frame
  void hover(ImVec2 pos);                 // pointer there, one frame
  void click(ImVec2 pos, int button = 0); // press and release over frames
  // What the last click did to the controls: those that took its press, and those its
  // release ended a press on (a button's click), by GUI id.
  struct ClickReport {
    std::set<ImGuiID> took_press;
    std::set<ImGuiID> released_on;
  };
  const ClickReport& last_click() const { return last_click_; }
  bool press(ControlKind kind, std::string_view label);            // the control drawn last frame; false if absent
  bool click_text(std::string_view text);                          // centre of that recorded text
  bool choose(std::string_view combo_preview, std::string_view item); // open the combo, pick the entry
  bool type_into(std::string_view field_label, std::string_view utf8); // focus the field, type the text
  void drag(ImVec2 from, ImVec2 to, int steps = 8);
  void wheel(ImVec2 pos, float notches);
  void key(ImGuiKey key, bool ctrl = false);
  Store saved() const;                    // the pilot file once the saves asked for are written

  // Beyond the shared API.
  bool press_control(const ProbeControl& control, int button = 0);  // at its visible centre
  // Presses the control and drags by (dx, dy) before releasing; false if it is not in view.
  bool drag_from(const ProbeControl& control, float dx, float dy, int steps = 8);
  void type(std::string_view utf8);       // text into whatever has the keyboard, one frame
  // Frames, 10 ms apart, until `done` holds (a background job has answered); false
  // only when it still does not after two minutes, which only a hang takes.
  bool frames_until(const std::function<bool()>& done);
  // A start's frames, until the look into the kept files it listed answered (the
  // start notice waits for it).
  bool frames_until_started();
  void answer_folder_dialog(const std::filesystem::path& folder);  // empty: the chooser is cancelled
  // Frames until a folder chooser a press opened has answered, then one more, in
  // which the card that asked takes the answer; nothing when none was asked for.
  void await_folder_chooser();
  std::vector<std::string> opened_links() const;  // what the link opener was asked to open
  int restarts() const;                   // program restarts asked for by the deletes
  // Wall time of every frame drawn so far, in seconds, oldest first.
  const std::vector<double>& frame_seconds() const { return frame_seconds_; }
  RecordingWindowCommands& window() { return window_; }
  const std::filesystem::path& data_home() const { return data_.path(); }

  // The frame checks (frame_checks.h). After every step (a click, drag, wheel turn,
  // key or text) the last frame's texts and pictures are judged; `settle` draws
  // three more frames without input and judges that no control moved;
  // `expect_in_place` judges that the controls above or beside the one a step drove
  // kept their rectangles. Each distinct fault is kept once, with the first step
  // that showed it; take_findings hands them over and forgets them.
  struct Finding {
    std::string message;
    std::string step;  // the first step that showed it
    int times = 0;
  };
  void check_frame(std::string_view step);
  void settle(std::string_view step);
  // `may_move` names the controls that belong to the changed content.
  void expect_in_place(const WidgetProbe& before, const ImRect& driven, std::string_view step,
                       const std::function<bool(const ProbeControl&)>& may_move = {});
  std::vector<Finding> take_findings();
  // Every picture asked for so far that the pack does not hold, with its stand-in.
  std::vector<std::string> unserved_pictures() const;
  // Names the next step in the findings ("press 'VELDSPAR'"); the step uses it up.
  void name_step(std::string step) { step_ = std::move(step); }

 private:
  void after_step(std::string_view fallback);
  void record(std::string_view step, const std::vector<std::string>& faults);

  TempDir data_;
  std::string saved_path_env_;
  bool had_path_env_ = false;
  std::string saved_home_env_;
  bool had_home_env_ = false;
  std::string saved_xdg_env_;
  bool had_xdg_env_ = false;
  GuiHarness gui_;
  RecordingWindowCommands window_;
  std::unique_ptr<App> app_;
  WidgetProbe probe_;
  std::vector<double> frame_seconds_;
  ClickReport last_click_;
  std::string step_;
  std::vector<Finding> findings_;
  std::set<std::string> unserved_;
};

// The controls the current tab draws: the probe's controls inside the content area or
// in a window over it, without the window frame's own (tab cells, pin, drag strip).
std::vector<const ProbeControl*> tab_controls(const WidgetProbe& probe);

// Drives every control the tab draws, re-reading the probe after each (buttons pressed,
// combos opened and each entry chosen, fields typed into with '%', '##' and non-ASCII
// text, toggles flipped, areas dragged and wheeled, an area that pans also dragged
// from a control on it); returns the labels driven. Controls showing a label of
// `driven_last` (one that restarts the program) wait until everything else has
// been driven. Every step is judged by the frame checks, also for staying in place,
// and each fault found fails the test once.
std::vector<std::string> walk_every_control(UiHarness& ui, Tab tab,
                                            const std::vector<std::string_view>& driven_last = {});
// Seeded random presses, drags, wheel turns and keys on the tab.
void run_monkey(UiHarness& ui, Tab tab, std::uint32_t seed, int steps);

}  // namespace korva::test
