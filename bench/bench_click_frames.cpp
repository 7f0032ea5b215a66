// CPU time of the frames that follow a player's action, headless, with the embedded
// pack's fonts and database: each tab's first click from MAIN (a fresh program and GUI
// for every tab, so nothing of an earlier visit is cached), every filter change of the
// tabs that have filters, and each filter list held open after a change. Prints the
// slowest frame of each against a display frame of 16.7 ms; the mean and percentiles
// of settled frames are bench_frame's.
#include <imgui.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless_shell.h"
#include "shell/window_frame.h"
#include "text/widget_probe.h"
#include "views/industry/industry_logic.h"
#include "views/industry/industry_state.h"
#include "views/mining/mining_logic.h"
#include "views/mining/mining_state.h"
#include "views/missions/missions_state.h"

namespace {

using namespace korva;

constexpr double kDisplayFrameMs = 1000.0 / 60.0;
constexpr int kFramesAfter = 20;  // frames timed after each action

struct Slowest {
  double ms = 0;
  int frame = 0;  // which of the timed frames it was, from 1
};

// The slowest of `count` frames.
Slowest slowest_of(bench::HeadlessShell& shell, int count) {
  Slowest s;
  for (int i = 1; i <= count; ++i) {
    const double t0 = bench::cpu_seconds();
    shell.frame();
    const double ms = (bench::cpu_seconds() - t0) * 1000.0;
    if (ms > s.ms) s = {ms, i};
  }
  return s;
}

// One frame, recorded: where the controls were drawn (not timed: recording costs).
WidgetProbe recorded_frame(bench::HeadlessShell& shell) {
  ProbeRecording recording;
  shell.frame();
  return recording.probe();
}

// The slowest frame from a press of the left button at `at` to kFramesAfter frames
// after its release.
Slowest click_at(bench::HeadlessShell& shell, ImVec2 at) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = at;
  shell.frame();
  io.MouseDown[0] = true;
  Slowest pressed = slowest_of(shell, 1);
  io.MouseDown[0] = false;
  Slowest after = slowest_of(shell, kFramesAfter + 1);
  after.frame += 1;
  return pressed.ms >= after.ms ? pressed : after;
}

// A line of the report; a mark where the frame is longer than the display's.
struct Report {
  double worst = 0;
  int over = 0;
  void line(const std::string& what, const Slowest& s) {
    std::printf("  %-58s %8.2f ms  (frame %d)%s\n", what.c_str(), s.ms, s.frame, s.ms > kDisplayFrameMs ? "  OVER" : "");
    worst = std::max(worst, s.ms);
    if (s.ms > kDisplayFrameMs) ++over;
  }
  // Many like actions: the slowest, the mean of their slowest frames, how many over.
  void summary(const std::string& what, const std::vector<std::pair<std::string, Slowest>>& runs) {
    if (runs.empty()) return;
    const auto* top = &runs.front();
    double sum = 0;
    int over_here = 0;
    for (const auto& run : runs) {
      if (run.second.ms > top->second.ms) top = &run;
      sum += run.second.ms;
      if (run.second.ms > kDisplayFrameMs) ++over_here;
    }
    std::printf("  %-58s %8.2f ms  (%zu actions, mean %.2f ms, %d over; slowest: %s)\n", what.c_str(), top->second.ms,
                runs.size(), sum / static_cast<double>(runs.size()), over_here, top->first.c_str());
    worst = std::max(worst, top->second.ms);
    over += over_here;
  }
};

// A fresh GUI and program, warmed up on MAIN. What the program prepares off the frame
// as it starts (the labels of INDUSTRY's longest lists, some tens of milliseconds) is done
// before the click, as it is long before a player's first click; its processor time
// would otherwise count in the frames timed, the clock being the process's.
std::unique_ptr<bench::HeadlessShell> fresh_shell() {
  if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
  bench::start_headless_gui();
  std::unique_ptr<bench::HeadlessShell> shell = bench::headless_shell("bench-pilot.korva");
  if (!shell) return nullptr;
  for (int i = 0; i < 60; ++i) shell->frame();
  IndustryLabelJob& start_labels = industry_part(shell->app).start_labels;
  if (start_labels.labels.valid()) start_labels.labels.wait();
  return shell;
}

// The first click on the tab's cell in the tab bar.
std::optional<Slowest> first_click(bench::HeadlessShell& shell, const TabCell& cell) {
  const WidgetProbe probe = recorded_frame(shell);
  const ProbeControl* button = probe.find_control(ControlKind::Button, cell.label);
  if (button == nullptr) return std::nullopt;
  const Slowest s = click_at(shell, button->rect.GetCenter());
  if (shell.app.current_tab != *cell.tab) return std::nullopt;
  return s;
}

// Opens each combo box of the frame by a click on its face, holds
// it open for kFramesAfter frames and closes it with a click beside the window.
std::vector<std::pair<std::string, Slowest>> open_each_list(bench::HeadlessShell& shell, const std::string& state) {
  std::vector<std::pair<std::string, Slowest>> out;
  const WidgetProbe probe = recorded_frame(shell);
  std::vector<ProbeControl> combos;
  for (const ProbeControl& c : probe.controls)
    if (c.kind == ControlKind::Combo) combos.push_back(c);
  for (const ProbeControl& combo : combos) {
    const Slowest s = click_at(shell, combo.rect.GetCenter());
    out.emplace_back(state + ", list of \"" + combo.label + "\"", s);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(2, 1000);  // outside every list: the press closes it
    io.MouseDown[0] = true;
    shell.frame();
    io.MouseDown[0] = false;
    shell.frame();
    shell.frame();
  }
  return out;
}

std::string shown(const std::optional<std::string>& v) { return v ? *v : std::string("-"); }

// INDUSTRY: every CLASS, then under each class every TYPE and every SUBTYPE, each set
// as a pick in its list sets it, the slowest frame after it timed; the lists are opened
// after each class pick.
void industry_filters(bench::HeadlessShell& shell, Report& report) {
  IndustryState& part = industry_part(shell.app);
  std::vector<std::pair<std::string, Slowest>> classes, types, subtypes, lists;
  auto change = [&](std::vector<std::pair<std::string, Slowest>>& into, const std::string& what) {
    into.emplace_back(what, slowest_of(shell, kFramesAfter));
  };
  for (auto& l : open_each_list(shell, "no filter")) lists.push_back(l);
  for (const std::string& c : industry_class_choices(part.industry)) {
    part.industry_class = c;
    part.industry_type.reset();
    part.industry_subtype.reset();
    change(classes, c);
    for (auto& l : open_each_list(shell, c)) lists.push_back(l);
    const IndustryFilters under_class{c, std::nullopt, std::nullopt};
    for (const std::string& t : industry_type_choices(part.industry, under_class)) {
      part.industry_type = t;
      change(types, c + " / " + t);
      part.industry_type.reset();
      change(types, c + " / " + t + " / back to -");
    }
    for (const std::string& s : industry_subtype_choices(part.industry, under_class)) {
      part.industry_subtype = s;
      change(subtypes, c + " / - / " + s);
      part.industry_subtype.reset();
      change(subtypes, c + " / - / " + s + " / back to -");
    }
  }
  part.industry_class.reset();
  change(classes, "back to -");
  report.summary("INDUSTRY, a CLASS pick", classes);
  report.summary("INDUSTRY, a TYPE pick (and back to -)", types);
  report.summary("INDUSTRY, a SUBTYPE pick (and back to -)", subtypes);
  report.summary("INDUSTRY, a filter list opened and held open", lists);
  std::printf("    (last filters: %s / %s / %s)\n", shown(part.industry_class).c_str(),
              shown(part.industry_type).c_str(), shown(part.industry_subtype).c_str());
}

// MINING: every SECURITY band and every MINERAL.
void mining_filters(bench::HeadlessShell& shell, Report& report) {
  MiningState& part = mining_part(shell.app);
  std::vector<std::pair<std::string, Slowest>> picks, lists;
  for (auto& l : open_each_list(shell, "start")) lists.push_back(l);
  for (const std::string& m : mining_mineral_choices(part.mining, part.space)) {
    part.mineral = m;
    picks.emplace_back("MINERAL " + m, slowest_of(shell, kFramesAfter));
    for (std::uint8_t space : mining_space_choices(part.mining, part.mineral)) {
      part.space = space;
      picks.emplace_back("MINERAL " + m + ", SECURITY " + std::to_string(space), slowest_of(shell, kFramesAfter));
    }
    for (auto& l : open_each_list(shell, m)) lists.push_back(l);
  }
  part.mineral.reset();
  picks.emplace_back("MINERAL -", slowest_of(shell, kFramesAfter));
  report.summary("MINING, a SECURITY or MINERAL pick", picks);
  report.summary("MINING, a filter list opened and held open", lists);
}

// MISSIONS: every LEVEL, and the lists opened under each.
void missions_filters(bench::HeadlessShell& shell, Report& report) {
  MissionsState& part = missions_part(shell.app);
  std::vector<std::pair<std::string, Slowest>> picks, lists;
  for (auto& l : open_each_list(shell, "start")) lists.push_back(l);
  for (int level = 1; level <= 5; ++level) {
    part.level = static_cast<std::uint8_t>(level);
    picks.emplace_back("LEVEL " + std::to_string(level), slowest_of(shell, kFramesAfter));
    for (auto& l : open_each_list(shell, "level " + std::to_string(level))) lists.push_back(l);
  }
  part.level.reset();
  picks.emplace_back("LEVEL -", slowest_of(shell, kFramesAfter));
  report.summary("MISSIONS, a LEVEL pick", picks);
  report.summary("MISSIONS, a list opened and held open", lists);
}

}  // namespace

// An argument (a tab's label, "INDUSTRY") limits the run to that tab; a second one,
// "clicks", to its first click.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  const bool clicks_only = argc > 2 && std::string(argv[2]) == "clicks";
  auto wanted = [&](Tab tab) {
    for (const TabCell& cell : kTabCells)
      if (cell.tab == tab) return only.empty() || only == cell.label;
    return false;
  };
  Report report;
  std::printf("slowest frame's CPU time after an action (%d frames after each; display frame %.1f ms)\n",
              kFramesAfter, kDisplayFrameMs);
  std::printf("first click on each tab, from MAIN, fresh program:\n");
  for (const TabCell& cell : kTabCells) {
    if (!cell.tab || *cell.tab == Tab::Main || !wanted(*cell.tab)) continue;
    std::unique_ptr<bench::HeadlessShell> shell = fresh_shell();
    if (!shell) return 1;
    const std::optional<Slowest> s = first_click(*shell, cell);
    if (!s) {
      std::fprintf(stderr, "the %s cell did not open its tab\n", std::string(cell.label).c_str());
      return 1;
    }
    report.line(std::string(cell.label), *s);
  }
  std::printf("filter changes and open lists:\n");
  const std::pair<Tab, std::function<void(bench::HeadlessShell&, Report&)>> filtered[] = {
      {Tab::Industry, industry_filters}, {Tab::Mining, mining_filters}, {Tab::Missions, missions_filters}};
  for (const auto& [tab, run] : filtered) {
    if (!wanted(tab) || clicks_only) continue;
    std::unique_ptr<bench::HeadlessShell> shell = fresh_shell();
    if (!shell) return 1;
    shell->app.current_tab = tab;
    for (int i = 0; i < 30; ++i) shell->frame();
    run(*shell, report);
  }
  std::printf("slowest of all: %.2f ms; %d over %.1f ms\n", report.worst, report.over, kDisplayFrameMs);
  ImGui::DestroyContext();
  return 0;
}
