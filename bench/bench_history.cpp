// CPU time of a HISTORY frame (the whole shell frame through update()) with every age
// and every entry open, headless with the embedded pack's fonts: on the packed
// history and on one ten times larger. Prints the first frame (lines matched and
// laid out) and the frames after it, at the top of the timeline and scrolled to its
// middle.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "headless_shell.h"
#include "shell/app_constructor.h"
#include "shell/update.h"
#include "shell/window_frame.h"
#include "views/history/history_state.h"

namespace {

void open_everything(korva::HistoryState& part) {
  part.open_ages.clear();
  part.open_entries.clear();
  for (std::size_t a = 0; a < part.history.size(); ++a) {
    part.open_ages.insert(a);
    for (std::size_t e = 0; e < part.history[a].entries.size(); ++e) part.open_entries.insert({a, e});
  }
}

// The text with " (copy N)" at the end of every non-empty line.
std::string marked(const std::string& text, int copy) {
  const std::string mark = " (copy " + std::to_string(copy) + ")";
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t lf = std::min(text.find('\n', start), text.size());
    out.append(text, start, lf - start);
    if (lf > start) out += mark;
    if (lf == text.size()) break;
    out += '\n';
    start = lf + 1;
  }
  return out;
}

// The timeline's scroll area, found by its window name.
ImGuiWindow* timeline_window() {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::string_view(w->Name).find("##history_timeline") != std::string_view::npos) return w;
  return nullptr;
}

}  // namespace

int main() {
  using namespace korva;
  using bench::cpu_seconds;
  using bench::Stats;
  using bench::time_each;
  bench::start_headless_gui();
  ImGuiIO& io = ImGui::GetIO();
  auto built = build_app_from_pack(data_pack(), Store{}, "bench-pilot.korva");
  if (auto* error = std::get_if<std::string>(&built)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 1;
  }
  App& app = std::get<App>(built);
  HistoryState& part = history_part(app);
  RecordingWindowCommands window;
  FrameServices services{window, [](App&, double) {}, [](bool) {}};
  app.current_tab = Tab::History;

  auto frame = [&] {
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    update(app, services);
    ImGui::Render();
  };
  // Settle the shell's own first frames on a closed timeline.
  part.open_ages.clear();
  for (int i = 0; i < 30; ++i) frame();

  const std::vector<HistoryAge> packed = part.history;
  std::vector<HistoryAge> grown;
  for (int copy = 0; copy < 10; ++copy) {
    for (HistoryAge age : packed) {
      // Every copy's lines differ, so no line is matched once for several copies.
      if (age.intro) *age.intro = marked(*age.intro, copy);
      for (HistoryEntry& e : age.entries) {
        e.text = marked(e.text, copy);
        e.title = marked(e.title, copy);
      }
      grown.push_back(std::move(age));
    }
  }
  const std::vector<HistoryAge> larger = std::move(grown);

  constexpr int kFrames = 1000;
  std::printf("HISTORY frame, every age and entry open, CPU time per frame (%d frames, target < 2 ms after the first)\n",
              kFrames);
  for (const auto* history : {&packed, &larger}) {
    part.history = *history;
    part.text_cache = HistoryTextCache{};
    open_everything(part);
    std::size_t entries = 0, bytes = 0;
    for (const HistoryAge& age : part.history) {
      entries += age.entries.size();
      bytes += age.intro ? age.intro->size() : 0;
      for (const HistoryEntry& e : age.entries) bytes += e.text.size();
    }
    const double t0 = cpu_seconds();
    frame();
    const double first_ms = (cpu_seconds() - t0) * 1000.0;
    std::printf("  %zu ages, %zu entries, %zu text bytes: first frame %.3f ms\n", part.history.size(), entries, bytes,
                first_ms);
    for (const char* where : {"top", "middle"}) {
      if (std::string_view(where) == "middle") {
        if (ImGuiWindow* timeline = timeline_window()) {
          ImGui::SetScrollY(timeline, timeline->ScrollMax.y * 0.5f);
        }
        frame();
        frame();
      }
      const Stats st = time_each(kFrames, frame);
      std::printf("    scrolled to the %-6s mean %.4f ms  p50 %.4f ms  p99 %.4f ms  (%d vertices)\n", where, st.mean_ms,
                  st.p50_ms, st.p99_ms, ImGui::GetDrawData()->TotalVtxCount);
    }
    // For comparison: every line matched and laid out afresh in every frame.
    const Stats st = time_each(100, [&] {
      part.text_cache = HistoryTextCache{};
      frame();
    });
    std::printf("    without the line cache  mean %.4f ms  p50 %.4f ms  p99 %.4f ms\n", st.mean_ms, st.p50_ms, st.p99_ms);
  }
  ImGui::DestroyContext();
  return 0;
}
