// The JOURNAL's import window in the program's own window: it opens over the tab,
// draws, and closes again, without the GUI's checks stopping the program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frame_capture.h"
#include "shell/program.h"
#include "store/pilot_store.h"
#include "support/paths.h"
#include "views/journal/journal_state.h"

namespace korva {
namespace {

// How much the pictures differ over the window's place at the display's centre.
long difference_at_centre(const test::Capture& a, const test::Capture& b) {
  long sum = 0;
  for (int y = 450; y < 560; y += 2)
    for (int x = 320; x < 580; x += 2)
      for (int c = 0; c < 3; ++c) sum += std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c]));
  return sum;
}

TEST(JournalWindow, TheImportWindowOpensAndClosesInTheRealWindow) {
  test::TempDir data;
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  reset_shared_store_for_tests();
  test::Capture before, open, closed;
  bool was_open = false;
  ProgramProbe probe;
  probe.pump = [](App&, double) {};
  probe.after_update = [&](App& app, WindowCommands& window, int n) {
    if (n == 0) app.current_tab = Tab::Journal;
    if (n == 3) journal_part(app).import_window_open = true;  // as the record button sets it
    if (n == 7) {
      was_open = journal_part(app).import_window_open;
      journal_part(app).import_window_open = false;  // as CANCEL sets it
    }
    if (n == 10) window.close();
  };
  probe.after_render = [&](App&, int n) {
    if (n == 2) before = test::capture_frame();
    if (n == 6) open = test::capture_frame();
    if (n == 9) closed = test::capture_frame();
  };
  ASSERT_EQ(run_program(probe), 0);
  ASSERT_EQ(open.width, 895);
  EXPECT_TRUE(was_open);
  EXPECT_GT(difference_at_centre(before, open), 20000) << "the window shows over the tab";
  EXPECT_LT(difference_at_centre(before, closed), difference_at_centre(before, open) / 10) << "and goes again";
}

}  // namespace
}  // namespace korva
