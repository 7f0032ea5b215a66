// Lays out a 1 MiB pilot biography written in the game's markup: parsing into runs,
// wrapping with the pack's fonts at the journal's width, and painting what one
// window shows. Prints the best and median time of each step over several rounds.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <imgui.h>

#include "data_pack/data_pack.h"
#include "text/font_registry.h"
#include "text/game_markup.h"
#include "text/rich_text_paint.h"

using namespace korva;
using Clock = std::chrono::steady_clock;

namespace {

// Builds the text from a fixed seed, and std::mt19937 yields the same sequence on every standard
// library, so runs stay comparable. The length is tested once a round, so the result passes
// `bytes` by at most one round: a tag, up to 44 words and the closing quote.
std::string make_biography(std::size_t bytes) {
  static const char* const kWords[] = {"capsuleer", "Amarr", "frigate", "the", "of", "Caldari", "station", "warp",
                                       "gate",      "pilot", "and",     "in",  "a",  "Minmatar", "fleet", "loyal"};
  std::mt19937 rng(7);
  std::string s = "u'";
  while (s.size() < bytes) {
    // Values 9 to 11 add no markup. Openers and closers are drawn independently, so the parser
    // meets stray closers and tags left open, not a balanced tree.
    switch (rng() % 12) {
      case 0: s += "<font size=\"" + std::to_string(10 + rng() % 12) + "\" color=\"#ff" + "c8a064\">"; break;
      case 1: s += "</font>"; break;
      case 2: s += "<b>"; break;
      case 3: s += "</b>"; break;
      case 4: s += "<i>"; break;
      case 5: s += "</i>"; break;
      case 6: s += "<br>"; break;
      case 7: s += "<a href=\"showinfo:1377//90000001\">"; break;
      // Ends in a backslash and an n, two characters, not a line break.
      case 8: s += "</a> &amp; \\n"; break;
      default: break;
    }
    const unsigned words = 5 + rng() % 40;
    for (unsigned w = 0; w < words; ++w) {
      s += kWords[rng() % 16];
      s += rng() % 9 == 0 ? ". " : " ";
    }
  }
  s += "'";
  return s;
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Timing {
  std::vector<double> ms;
  // Sorts ms in place, so the order of the rounds is lost, and needs at least one sample. With 15
  // rounds the median is ms[7].
  void print(const char* what) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s best %8.3f ms   median %8.3f ms\n", what, ms.front(), ms[ms.size() / 2]);
  }
};

}  // namespace

int main() {
  const std::string bio = make_biography(1 << 20);

  // The context borrows this atlas, so the atlas must outlive it: DestroyContext runs before
  // main's locals are destroyed.
  ImFontAtlas atlas;
  install_fonts(atlas, data_pack());
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Asking for the pixels makes the atlas build its texture here, after the fonts went in and
  // before the first round is timed.
  atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
  ImGui::CreateContext(&atlas);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(895, 1008);
  io.DeltaTime = 1.0f / 60.0f;

  constexpr int kRounds = 15;
  constexpr float kJournalWidth = 820.0f;
  Timing parse, layout, paint, whole;
  std::size_t runs = 0, rows = 0, vertices = 0;
  // A round is a whole ImGui frame, so the window's draw list starts afresh and vertices don't
  // pile up from round to round.
  for (int round = 0; round < kRounds; ++round) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("journal", nullptr, ImGuiWindowFlags_NoDecoration);

    const auto t0 = Clock::now();
    const RichText rich = layout_game_markup(bio, 14.0f, rgb(150, 220, 160), true);
    const auto t1 = Clock::now();
    const TextLayout laid = layout_gui_text(rich, kJournalWidth);
    const auto t2 = Clock::now();
    ImDrawList& list = *ImGui::GetWindowDrawList();
    // Begin may have added vertices of its own; the difference counts the text alone.
    const int before = list.VtxBuffer.Size;
    paint_text_layout(list, ImGui::GetCursorScreenPos(), laid);
    const auto t3 = Clock::now();

    parse.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    layout.ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    paint.ms.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    // Read after the three push_backs, so it comes out slightly above the sum of the steps.
    whole.ms.push_back(ms_since(t0));
    runs = rich.runs.size();
    rows = laid.rows.size();
    vertices = static_cast<std::size_t>(list.VtxBuffer.Size - before);
    ImGui::End();
    ImGui::Render();
  }
  std::printf("biography: %zu bytes, %zu runs, %zu rows at width %.0f, %zu vertices painted\n", bio.size(), runs,
              rows, kJournalWidth, vertices);
  parse.print("markup to runs");
  layout.print("wrap with the pack fonts");
  paint.print("paint the visible rows");
  whole.print("all three (one frame's work)");
  std::printf("frame budget at 60 Hz: 16.667 ms\n");
  ImGui::DestroyContext();
  return 0;
}
