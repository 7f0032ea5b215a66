#include "support/ui_harness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <thread>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "data_pack/data_pack.h"
#include "map/star_map_state.h"
#include "platform/restart.h"
#include "shell/app_constructor.h"
#include "shell/window_frame.h"
#include "store/pilot_store.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "support/frame_checks.h"
#include "ui/texture_cache.h"
#include "views/colonies/colonies_state.h"
#include "views/journal/journal_state.h"
#include "web/web_client.h"

namespace korva::test {
namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
// How long a wait for a background job may take before it counts as hung: far
// beyond what any job takes on a loaded machine.
constexpr auto kHangLimit = std::chrono::minutes(2);
int restart_requests = 0;
void count_restart() { ++restart_requests; }

void write_script(const std::filesystem::path& path, const std::string& body) {
  {
    std::ofstream out(path);
    out << "#!/bin/sh\n" << body;
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

bool remember_env(const char* name, std::string& value) {
  const char* now = std::getenv(name);
  if (now == nullptr) return false;
  value = now;
  return true;
}
void restore_env(const char* name, bool had, const std::string& value) {
  if (had) {
    setenv(name, value.c_str(), 1);
  } else {
    unsetenv(name);
  }
}

ImRect content_rect() { return design_to_screen(kContentArea, ImVec2(0, 0), ImVec2(kDesignWidth, kDesignHeight)); }

bool is_window_chrome(const ProbeControl& c) {
  if (c.label == "pin" || c.label == "winmove") return true;
  const ImRect band = design_to_screen(kTabBand, ImVec2(0, 0), ImVec2(kDesignWidth, kDesignHeight));
  if (c.kind != ControlKind::Button || !band.Contains(c.rect.GetCenter())) return false;
  return std::any_of(kTabCells.begin(), kTabCells.end(), [&](const TabCell& cell) { return cell.label == c.label; });
}

// Each fault the frame checks found fails the test once.
void report_findings(UiHarness& ui) {
  for (const UiHarness::Finding& f : ui.take_findings())
    ADD_FAILURE() << f.message << "\n    first at: " << f.step << " (seen after " << f.times << " step"
                  << (f.times == 1 ? "" : "s") << ")";
}

}  // namespace

UiHarness::UiHarness() {
  had_xdg_env_ = remember_env("XDG_DATA_HOME", saved_xdg_env_);
  had_path_env_ = remember_env("PATH", saved_path_env_);
  had_home_env_ = remember_env("HOME", saved_home_env_);
  setenv("XDG_DATA_HOME", (data_.path() / "data").c_str(), 1);
  // A home of its own, so the chat-log search finds only what a test puts there.
  std::filesystem::create_directories(data_.path() / "home");
  setenv("HOME", (data_.path() / "home").c_str(), 1);
  // The outside programs the views start: a folder chooser answering from a file and
  // a link opener writing down what it was given.
  const std::filesystem::path bin = data_.path() / "bin";
  std::filesystem::create_directories(bin);
  write_script(bin / "zenity", "if [ -f " + quoted(data_.path() / "chooser-answer") + " ]; then IFS= read -r line < " +
                                   quoted(data_.path() / "chooser-answer") + "; printf '%s\\n' \"$line\"; fi\n");
  write_script(bin / "xdg-open", "printf '%s\\n' \"$1\" >> " + quoted(data_.path() / "opened-links") + "\n");
  setenv("PATH", (bin.string() + (had_path_env_ ? ":" + saved_path_env_ : std::string())).c_str(), 1);
  // Web requests go nowhere: every connection is refused on the loopback address.
  set_web_test_network(WebTestNetwork{"", {"esi.evetech.net:443:127.0.0.1:1", "images.evetech.net:443:127.0.0.1:1"},
                                      2'000, 2'000});
  restart_requests = 0;
  set_restart_function(count_restart);
  reset_shared_store_for_tests();
  register_pack_assets(data_pack());
  app_ = std::make_unique<App>(new_app());
  frame();
}

UiHarness::~UiHarness() {
  report_findings(*this);
  // A chooser still open reads this harness's folder: it answers before that goes.
  const auto limit = std::chrono::steady_clock::now() + kHangLimit;
  while (app_ && folder_chooser_open(app_->folder_ask) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  app_.reset();
  set_restart_function(nullptr);
  unsetenv(kRestartNoteVariable);
  reset_shared_store_for_tests();
  restore_env("XDG_DATA_HOME", had_xdg_env_, saved_xdg_env_);
  restore_env("PATH", had_path_env_, saved_path_env_);
  restore_env("HOME", had_home_env_, saved_home_env_);
}

App& UiHarness::app() { return *app_; }
const WidgetProbe& UiHarness::probe() const { return probe_; }
int UiHarness::restarts() const { return restart_requests; }

void UiHarness::frame(int count) {
  for (int i = 0; i < count; ++i) {
    const int restarts_before = restart_requests;
    FrameServices services{window_, [](App&, double) {}, [](bool force) { save_pilot_store(force); }};
    {
      ProbeRecording recording;
      const auto start = std::chrono::steady_clock::now();
      gui_.frame([&] { update(*app_, services); }, kFrameSeconds);
      frame_seconds_.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      probe_ = std::move(recording.probe());
    }
    // The restarted program: its state built again from the pilot file, with what the
    // restart left for it where the new process finds it.
    if (restart_requests != restarts_before) {
      app_.reset();
      const std::string note = last_restart_note();
      if (note.empty()) {
        unsetenv(kRestartNoteVariable);
      } else {
        setenv(kRestartNoteVariable, note.c_str(), 1);
      }
      reset_shared_store_for_tests();
      app_ = std::make_unique<App>(new_app());
    }
  }
}

void UiHarness::open_tab(Tab tab) {
  const auto cell = std::find_if(kTabCells.begin(), kTabCells.end(), [&](const TabCell& c) { return c.tab == tab; });
  for (int attempt = 0; attempt < 3 && app_->current_tab != tab; ++attempt) {
    if (!press(ControlKind::Button, cell->label)) frame();
  }
  frame();  // the tab's own first frame sizes its windows
}

void UiHarness::hover(ImVec2 pos) {
  gui_.move_to(pos);
  frame();
  after_step("hover");
}

void UiHarness::click(ImVec2 pos, int button) {
  gui_.move_to(pos);
  frame();
  gui_.press(button);
  frame();
  last_click_ = ClickReport{};
  for (const ProbeControl& c : probe_.controls)
    if (c.took_press) last_click_.took_press.insert(c.id);
  gui_.release(button);
  frame();
  for (const ProbeControl& c : probe_.controls)
    if (c.released_on) last_click_.released_on.insert(c.id);
  frame();  // what the click opened shows
  after_step("click");
}

bool UiHarness::press_control(const ProbeControl& control, int button) {
  if (!has_area(control.visible)) return false;
  if (step_.empty()) name_step("press '" + control.label + "'");
  click(control.visible.GetCenter(), button);
  return true;
}

bool UiHarness::drag_from(const ProbeControl& control, float dx, float dy, int steps) {
  if (!has_area(control.visible)) return false;
  const ImVec2 from = control.visible.GetCenter();
  if (step_.empty()) name_step("drag from '" + control.label + "'");
  drag(from, ImVec2(from.x + dx, from.y + dy), steps);
  return true;
}

void UiHarness::after_step(std::string_view fallback) {
  const std::string step = step_.empty() ? std::string(fallback) : step_;
  step_.clear();
  check_frame(step);
}

void UiHarness::record(std::string_view step, const std::vector<std::string>& faults) {
  for (const std::string& fault : faults) {
    auto it = std::find_if(findings_.begin(), findings_.end(), [&](const Finding& f) { return f.message == fault; });
    if (it == findings_.end()) it = findings_.insert(findings_.end(), Finding{fault, std::string(step), 0});
    ++it->times;
  }
}

void UiHarness::check_frame(std::string_view step) {
  const auto faults = [this] {
    std::vector<std::string> found = text_faults(probe_, scroll_views(probe_));
    for (std::string& f : covered_faults(probe_)) found.push_back(std::move(f));
    return found;
  };
  // The GUI sizes a scroll area from the frame before: what shows in a frame right
  // after the content changed is judged once the area has caught up.
  if (!faults().empty()) frame();
  record(step, faults());
  record(step, picture_faults(probe_, pack_has_asset));
  for (std::string& p : test::unserved_pictures(probe_, pack_has_asset)) unserved_.insert(std::move(p));
}

namespace {

// One finding for all the controls a step moved: the first few, and how many more.
std::vector<std::string> summarised(const std::vector<std::string>& moved, std::string_view what) {
  if (moved.empty()) return {};
  constexpr std::size_t kNamed = 3;
  std::string message = std::string(what) + ": ";
  for (std::size_t i = 0; i < std::min(moved.size(), kNamed); ++i) message += (i ? "; " : "") + moved[i];
  if (moved.size() > kNamed) message += "; and " + std::to_string(moved.size() - kNamed) + " more";
  return {message};
}

}  // namespace

void UiHarness::settle(std::string_view step) {
  const WidgetProbe settled = probe_;
  for (int i = 0; i < 3; ++i) {
    frame();
    const std::string after = std::to_string(i + 1) + (i == 0 ? " frame" : " frames") + " without input";
    record(step, summarised(moved_controls(settled, probe_), "moved by itself, " + after));
  }
}

void UiHarness::expect_in_place(const WidgetProbe& before, const ImRect& driven, std::string_view step,
                                const ControlFilter& may_move) {
  const ControlFilter near_driven = above_or_beside(driven);
  const ControlFilter kept = [&](const ProbeControl& c) { return near_driven(c) && !(may_move && may_move(c)); };
  record(step, summarised(moved_controls(before, probe_, kept), "moved when the control below or beside them was driven"));
}

std::vector<UiHarness::Finding> UiHarness::take_findings() {
  std::vector<Finding> out;
  out.swap(findings_);
  return out;
}

std::vector<std::string> UiHarness::unserved_pictures() const {
  return std::vector<std::string>(unserved_.begin(), unserved_.end());
}

bool UiHarness::press(ControlKind kind, std::string_view label) {
  const ProbeControl* control = probe_.find_control(kind, label);
  if (control == nullptr) return false;
  const ProbeControl copy = *control;
  return press_control(copy);
}

bool UiHarness::click_text(std::string_view text) {
  const ProbeText* found = probe_.find_text(text);
  if (found == nullptr) return false;
  click(found->rect.GetCenter());
  return true;
}

bool UiHarness::choose(std::string_view combo_preview, std::string_view item) {
  if (!press(ControlKind::Combo, combo_preview)) return false;
  return press(ControlKind::ComboItem, item);
}

void UiHarness::type(std::string_view utf8) {
  ImGui::SetCurrentContext(gui_.context());
  const std::string text(utf8);
  ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
  frame();
  after_step("type");
}

bool UiHarness::frames_until(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + kHangLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // room for the job, not a check
    frame();
  }
  return true;
}

bool UiHarness::frames_until_started() {
  frame();
  return frames_until([this] { return !app().kept_start_pending; });
}

bool UiHarness::type_into(std::string_view field_label, std::string_view utf8) {
  if (!press(ControlKind::TextField, field_label)) return false;
  type(utf8);
  return true;
}

void UiHarness::drag(ImVec2 from, ImVec2 to, int steps) {
  gui_.move_to(from);
  frame();
  gui_.press(0);
  frame();
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    gui_.move_to(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
    frame();
  }
  gui_.release(0);
  frame();
  after_step("drag");
}

void UiHarness::wheel(ImVec2 pos, float notches) {
  gui_.move_to(pos);
  frame();
  ImGui::SetCurrentContext(gui_.context());
  ImGui::GetIO().MouseWheel = notches;
  frame();
  after_step("wheel");
}

void UiHarness::key(ImGuiKey key, bool ctrl) {
  ImGui::SetCurrentContext(gui_.context());
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = ctrl;
  io.KeysDown[key] = true;
  frame();
  ImGui::SetCurrentContext(gui_.context());
  io.KeysDown[key] = false;
  io.KeyCtrl = false;
  frame();
  after_step("key");
}

Store UiHarness::saved() const {
  wait_for_pilot_saves();
  return load_pilot_file(pilot_store_path());
}

void UiHarness::await_folder_chooser() {
  // Open, answered with the answer not taken yet, or answered and taken already in
  // the press's own frames (a quick chooser on a slow frame): in every case the
  // frame after the one that took it is drawn below.
  frames_until([this] { return !folder_chooser_open(app().folder_ask); });
  // The view that asked takes the answer as it draws, so the frame that takes it may
  // have drawn the notice or card before that point: the frame after the one that
  // took it is the first to show what the answer did.
  for (int i = 0; i < 3 && folder_chooser_busy(app().folder_ask); ++i) frame();
  frame();
}

void UiHarness::answer_folder_dialog(const std::filesystem::path& folder) {
  const std::filesystem::path answer = data_.path() / "chooser-answer";
  if (folder.empty()) {
    std::filesystem::remove(answer);
    return;
  }
  std::ofstream(answer) << folder.string() << "\n";
}

std::vector<std::string> UiHarness::opened_links() const {
  std::vector<std::string> links;
  std::ifstream in(data_.path() / "opened-links");
  for (std::string line; std::getline(in, line);) links.push_back(line);
  return links;
}

std::vector<const ProbeControl*> tab_controls(const WidgetProbe& probe) {
  const ImRect content = content_rect();
  std::vector<const ProbeControl*> out;
  for (const ProbeControl& c : probe.controls) {
    if (is_window_chrome(c) || !has_area(c.visible) || !content.Overlaps(c.visible)) continue;
    out.push_back(&c);
  }
  return out;
}

namespace {

constexpr std::string_view kTypedTexts[] = {"%s %d %n 100%", "##", "\xC3\x86r\xC3\xB8 \xE6\x9D\xB1\xE4\xBA\xAC"};

// A control as the walk tells them apart: by GUI id, by label for the ones without.
using ControlKey = std::tuple<ControlKind, ImGuiID, std::string>;
ControlKey key_of(const ProbeControl& c) { return {c.kind, c.id, c.id == 0 ? c.label : std::string()}; }

const ProbeControl* find_by_id(const WidgetProbe& probe, ControlKind kind, ImGuiID id) {
  for (const ProbeControl& c : probe.controls)
    if (c.kind == kind && c.id == id && has_area(c.visible)) return &c;
  return nullptr;
}

std::vector<ProbeControl> combo_items(const WidgetProbe& probe) {
  std::vector<ProbeControl> items;
  for (const ProbeControl& c : probe.controls)
    if (c.kind == ControlKind::ComboItem && has_area(c.visible)) items.push_back(c);
  return items;
}

// The control a player would press next after typing into `field`: the nearest one
// drawn before it in the frame (the buttons over a field come before it), else the
// nearest after it; one that `avoid` names (it restarts the program) never.
std::optional<ProbeControl> neighbour_of(const WidgetProbe& probe, ImGuiID field,
                                         const std::function<bool(const ProbeControl&)>& avoid) {
  const std::vector<const ProbeControl*> controls = tab_controls(probe);
  const auto at = std::find_if(controls.begin(), controls.end(), [&](const ProbeControl* c) {
    return c->kind == ControlKind::TextField && c->id == field;
  });
  if (at == controls.end()) return std::nullopt;
  auto pressable = [&](const ProbeControl* c) {
    return c->id != 0 && c->id != field && !avoid(*c) &&
           (c->kind == ControlKind::Button || c->kind == ControlKind::Toggle || c->kind == ControlKind::TextField) &&
           c->visible.GetHeight() >= c->rect.GetHeight() - 0.5f;
  };
  for (auto it = std::make_reverse_iterator(at); it != controls.rend(); ++it)
    if (pressable(*it)) return **it;
  for (auto it = at + 1; it != controls.end(); ++it)
    if (pressable(*it)) return **it;
  return std::nullopt;
}

// After typing, the first press and release on another control is that control's:
// it takes the press (a field starts editing) and a button or toggle is clicked.
void press_after_typing(UiHarness& ui, const std::string& step, const ProbeControl& next) {
  ui.name_step(step + ", then press '" + next.label + "'");
  ui.press_control(next);
  const UiHarness::ClickReport& click = ui.last_click();
  const bool took = click.took_press.count(next.id) > 0;
  const bool clicked = next.kind == ControlKind::TextField || click.released_on.count(next.id) > 0;
  if (!took || !clicked)
    ADD_FAILURE() << step << ": the first press on '" << next.label
                  << "' after typing was not its click (it only ended the typing)";
}

// An area whose content pans by dragging, and what a click on it would choose: a
// drag that starts on a control there pans and chooses nothing.
struct PanArea {
  Tab tab;
  std::string_view label;
  std::string (*selection)(const App&);
};
template <class T>
std::string optional_text(const std::optional<T>& v) {
  return v ? std::to_string(*v) : std::string("none");
}
constexpr PanArea kPanAreas[] = {
    {Tab::Colonies, "chain", [](const App& app) { return optional_text(colonies_part(app).selected_commodity); }},
    {Tab::Main, "star map", [](const App& app) { return optional_text(star_map_part(app).selected_system); }},
};

// Controls that belong to what a selection shows (an ore's grade buttons): they may
// move when the selection changes; everything else above or beside stays.
struct ChangingContent {
  Tab tab;
  bool (*part_of)(const ProbeControl&);
};
constexpr ChangingContent kChangingContent[] = {
    {Tab::Mining, [](const ProbeControl& c) { return c.label.starts_with("grade"); }},
};

bool changes_with_selection(Tab tab, const ProbeControl& c) {
  return std::any_of(std::begin(kChangingContent), std::end(kChangingContent),
                     [&](const ChangingContent& e) { return e.tab == tab && e.part_of(c); });
}

const PanArea* pan_area(Tab tab, const ProbeControl& c) {
  for (const PanArea& a : kPanAreas)
    if (a.tab == tab && c.kind == ControlKind::Area && c.label == a.label) return &a;
  return nullptr;
}

std::string kind_name(ControlKind kind) {
  switch (kind) {
    case ControlKind::Button: return "press";
    case ControlKind::Combo: return "open";
    case ControlKind::ComboItem: return "choose";
    case ControlKind::TextField: return "type into";
    case ControlKind::Toggle: return "flip";
    case ControlKind::Area: return "drag and wheel";
  }
  return "drive";
}

std::string_view tab_label(Tab tab) {
  for (const TabCell& cell : kTabCells)
    if (cell.tab == tab) return cell.label;
  return "tab";
}

std::string step_name(Tab tab, const ProbeControl& c) {
  return std::string(tab_label(tab)) + ": " + kind_name(c.kind) + " '" + c.label + "'";
}

// Drags from a control on the pan area and back: the selection stays, and the
// controls on it move with one of the two drags (the other may meet the pan's
// bound).
void drag_across(UiHarness& ui, Tab tab, const PanArea& pan, const ProbeControl& area) {
  const ProbeControl* from = nullptr;
  for (const ProbeControl& c : ui.probe().controls)
    if (from == nullptr && c.kind == ControlKind::Button && has_area(c.visible) && area.visible.Contains(c.visible))
      from = &c;
  if (from == nullptr) return;
  ProbeControl grabbed = *from;
  const std::string chosen = pan.selection(ui.app());
  const std::string step = step_name(tab, area) + ", dragged from '" + grabbed.label + "'";
  bool moved = false;
  for (const float sign : {-1.0f, 1.0f}) {
    ui.name_step(step);
    ui.drag_from(grabbed, sign * 40, sign * 30);
    if (pan.selection(ui.app()) != chosen)
      ADD_FAILURE() << step << ": the drag chose " << pan.selection(ui.app()) << " (was " << chosen << ")";
    const ProbeControl* after = find_by_id(ui.probe(), ControlKind::Button, grabbed.id);
    if (after == nullptr) return;
    moved = moved || std::fabs(after->rect.Min.x - grabbed.rect.Min.x) >= 0.5f ||
            std::fabs(after->rect.Min.y - grabbed.rect.Min.y) >= 0.5f;
    grabbed = *after;
  }
  if (!moved)
    ADD_FAILURE() << step << ": the drag did not pan; '" << grabbed.label << "' stayed at " << describe(grabbed.rect);
}

// Saves the step asked for are written before it is judged, so the warning of a
// failed save shows in the step that caused it, not in a later one.
void await_saves(UiHarness& ui) {
  const auto stamp = [] {
    const std::optional<SaveOutcome> outcome = last_save_outcome();
    return outcome ? outcome->ended : std::chrono::steady_clock::time_point{};
  };
  const auto before = stamp();
  wait_for_pilot_saves();
  if (stamp() != before) ui.frame();
}

void drive(UiHarness& ui, Tab tab, const ProbeControl& control, std::set<ControlKey>& driven,
           std::vector<std::string>& labels, const std::function<bool(const ProbeControl&)>& avoid,
           std::set<std::string>& pressed_after_typing) {
  const std::string step = step_name(tab, control);
  switch (control.kind) {
    case ControlKind::Button:
    case ControlKind::ComboItem:
    case ControlKind::Toggle:
      ui.name_step(step);
      ui.press_control(control);
      break;
    case ControlKind::TextField:
      // Each text typed is left another way a player leaves a field: a press on the
      // next control (which must be that control's click), Tab, Escape.
      for (std::size_t i = 0; i < std::size(kTypedTexts); ++i) {
        const std::string_view text = kTypedTexts[i];
        const ProbeControl* field = find_by_id(ui.probe(), ControlKind::TextField, control.id);
        if (field == nullptr) break;
        ui.name_step(step);
        if (!ui.press_control(*field)) break;
        const std::string typed = step + " '" + std::string(text) + "'";
        ui.name_step(typed);
        ui.type(text);
        // Once per field label: the press may add content (a report kind appends an
        // entry whose fields carry the same labels again).
        if (i == 0 && pressed_after_typing.insert(control.label).second) {
          if (const std::optional<ProbeControl> next = neighbour_of(ui.probe(), control.id, avoid)) {
            press_after_typing(ui, typed, *next);
            continue;
          }
        }
        ui.name_step(typed + ", then " + (i == 1 ? "Tab" : "Escape"));
        ui.key(i == 1 ? ImGuiKey_Tab : ImGuiKey_Escape);
        if (i == 1) {  // Tab may take a one-line field on to the next one
          ui.name_step(typed + ", then Escape");
          ui.key(ImGuiKey_Escape);
        }
      }
      break;
    case ControlKind::Combo: {
      // Open it, then choose each entry in turn, opening it again before each.
      const WidgetProbe closed = ui.probe();
      ui.name_step(step);
      if (!ui.press_control(control)) break;
      ui.settle(step);  // an open list keeps its size and place
      const std::vector<ProbeControl> items = combo_items(ui.probe());
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
          const ProbeControl* combo = find_by_id(ui.probe(), ControlKind::Combo, control.id);
          if (combo == nullptr) break;
          ui.name_step(step);
          if (!ui.press_control(*combo)) break;
        }
        const ProbeControl* item = find_by_id(ui.probe(), ControlKind::ComboItem, items[i].id);
        if (item == nullptr) break;
        driven.insert(key_of(*item));
        labels.push_back(item->label);
        const ProbeControl chosen = *item;
        const std::string pick = step + ", choose '" + chosen.label + "'";
        ui.name_step(pick);
        ui.press_control(chosen);
        if (ui.app().current_tab == tab)
          ui.expect_in_place(closed, control.rect, pick, [tab](const ProbeControl& c) { return changes_with_selection(tab, c); });
      }
      // Back to the entry it showed, so the rest of the tab is walked as it was.
      const ProbeControl* combo = find_by_id(ui.probe(), ControlKind::Combo, control.id);
      if (combo != nullptr && combo->label != control.label) {
        ui.name_step(step + " again");
        if (!ui.press_control(*combo)) break;
        if (const ProbeControl* first = ui.probe().find_control(ControlKind::ComboItem, control.label)) {
          const ProbeControl copy = *first;
          ui.name_step(step + ", choose '" + copy.label + "' again");
          ui.press_control(copy);
        } else {
          ui.key(ImGuiKey_Escape);
        }
      }
      break;
    }
    case ControlKind::Area: {
      const ImVec2 c = control.visible.GetCenter();
      const ImVec2 half(control.visible.GetWidth() * 0.25f, control.visible.GetHeight() * 0.25f);
      ui.name_step(step);
      ui.drag(c, ImVec2(c.x + half.x, c.y + half.y));
      ui.name_step(step);
      ui.drag(ImVec2(c.x + half.x, c.y + half.y), c);
      ui.name_step(step);
      ui.wheel(c, 2);
      ui.name_step(step);
      ui.wheel(c, -2);
      if (const PanArea* pan = pan_area(tab, control)) drag_across(ui, tab, *pan, control);
      break;
    }
  }
}

}  // namespace

std::vector<std::string> walk_every_control(UiHarness& ui, Tab tab, const std::vector<std::string_view>& driven_last) {
  constexpr int kMaxSteps = 600;
  constexpr int kMaxReopens = 6;  // presses of one control to reach what it opens
  ui.open_tab(tab);
  ui.check_frame(std::string(tab_label(tab)) + " opened");
  std::set<ControlKey> driven;
  std::set<ControlKey> held_back;  // seen with a label of `driven_last`
  std::map<ControlKey, std::set<ControlKey>> opened_by;  // what appeared when a control was driven
  std::map<ControlKey, int> reopens;
  std::vector<std::string> labels;
  std::set<std::string> pressed_after_typing;  // field labels the first-press relation was judged on
  auto visible_keys = [&] {
    std::set<ControlKey> keys;
    for (const ProbeControl* c : tab_controls(ui.probe())) keys.insert(key_of(*c));
    return keys;
  };
  auto is_last = [&](const ProbeControl& c) {
    return std::find(driven_last.begin(), driven_last.end(), c.label) != driven_last.end();
  };
  // First every other control, then the ones held back.
  for (bool last_phase : {false, true}) {
    auto waiting = [&](const ControlKey& k) { return !driven.count(k) && (last_phase || !held_back.count(k)); };
    for (int step = 0; step < kMaxSteps; ++step) {
      if (ui.app().current_tab != tab) ui.open_tab(tab);
      const std::vector<const ProbeControl*> controls = tab_controls(ui.probe());
      const ProbeControl* next = nullptr;
      for (const ProbeControl* c : controls) {
        if (is_last(*c)) held_back.insert(key_of(*c));
        if (next == nullptr && waiting(key_of(*c))) next = c;
      }
      // A background job (an import) may still bring new controls: wait for its
      // answer (a loaded machine takes its time) before judging the walk done.
      if (next == nullptr && journal_part(ui.app()).import_pending &&
          ui.frames_until([&] { return !journal_part(ui.app()).import_pending; }))
        continue;
      if (next == nullptr) {
        // Everything in sight is driven: press again a control that opened something
        // not yet driven (a window closed by its first button, a fold closed again).
        const ProbeControl* opener = nullptr;
        for (const ProbeControl* c : controls) {
          const auto opened = opened_by.find(key_of(*c));
          if (opened == opened_by.end() || reopens[key_of(*c)] >= kMaxReopens) continue;
          if (std::any_of(opened->second.begin(), opened->second.end(), waiting)) {
            opener = c;
            break;
          }
        }
        if (opener == nullptr) break;
        const ProbeControl copy = *opener;
        ++reopens[key_of(copy)];
        // A disabled opener waits for a background job (an import) to end.
        if (journal_part(ui.app()).import_pending) ui.frames_until([&] { return !journal_part(ui.app()).import_pending; });
        ui.frame();
        ui.name_step(step_name(tab, copy) + " again");
        ui.press_control(copy);
        ui.await_folder_chooser();
        continue;
      }
      const ProbeControl control = *next;
      const std::set<ControlKey> before = visible_keys();
      const WidgetProbe drawn_before = ui.probe();
      driven.insert(key_of(control));
      labels.push_back(control.label);
      drive(ui, tab, control, driven, labels, is_last, pressed_after_typing);
      await_saves(ui);
      ui.await_folder_chooser();
      // A window sizes itself in its first frame and shows its body in the next;
      // from then on nothing moves without input.
      ui.settle(step_name(tab, control));
      // A selection (a button, a tile, a card) changes what it shows, not what lies
      // above or beside it.
      if (ui.app().current_tab == tab && control.kind == ControlKind::Button)
        ui.expect_in_place(drawn_before, control.rect, step_name(tab, control),
                           [tab](const ProbeControl& c) { return changes_with_selection(tab, c); });
      for (const ControlKey& k : visible_keys())
        if (!before.count(k)) opened_by[key_of(control)].insert(k);
    }
    reopens.clear();
  }
  report_findings(ui);
  return labels;
}

void run_monkey(UiHarness& ui, Tab tab, std::uint32_t seed, int steps) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
  const ImRect content = content_rect();
  auto point = [&] {
    std::uniform_real_distribution<float> x(content.Min.x, content.Max.x), y(content.Min.y, content.Max.y);
    return ImVec2(x(rng), y(rng));
  };
  constexpr ImGuiKey keys[] = {ImGuiKey_Escape, ImGuiKey_Enter,     ImGuiKey_Tab,       ImGuiKey_Backspace,
                               ImGuiKey_Delete, ImGuiKey_LeftArrow, ImGuiKey_DownArrow, ImGuiKey_A};
  ui.open_tab(tab);
  for (int step = 0; step < steps; ++step) {
    if (ui.app().current_tab != tab) ui.open_tab(tab);
    const std::vector<const ProbeControl*> controls = tab_controls(ui.probe());
    const int action = pick(100);
    if (action < 50 && !controls.empty()) {
      const ProbeControl control = *controls[static_cast<std::size_t>(pick(static_cast<int>(controls.size())))];
      ui.press_control(control, pick(10) == 0 ? 1 : 0);
      ui.await_folder_chooser();
      if (control.kind == ControlKind::TextField) ui.type(kTypedTexts[pick(3)]);
    } else if (action < 60) {
      ui.type(kTypedTexts[pick(3)]);
    } else if (action < 72) {
      ui.drag(point(), point(), 1 + pick(6));
    } else if (action < 84) {
      ui.wheel(point(), static_cast<float>(pick(7) - 3));
    } else if (action < 94) {
      ui.key(keys[pick(static_cast<int>(std::size(keys)))], pick(3) == 0);
    } else {
      ui.click(point(), pick(3));
    }
  }
  ui.frame();
}

}  // namespace korva::test
