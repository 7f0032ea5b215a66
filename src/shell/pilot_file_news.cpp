#include "shell/pilot_file_news.h"

#include "feeds/pilot_file_watch.h"
#include "shell/pilot_notices.h"

namespace korva {
namespace {

// The file on hold changed and stood still: read again, once, as TRY AGAIN reads it,
// where TRY AGAIN is offered and nothing else waits for the player's answer about it.
void read_held_file_again(App& app) {
  if (!app.pilot_on_hold || !app.both_changed.empty() || !read_again_can_help(app.pilot_status)) return;
  const ReadAgainSaid again = read_file_again(app, BothChangedAnswer::Ask, app.close_refused);
  // What it found, where TRY AGAIN says it: under the start notice's buttons.
  if (!again.said.empty()) {
    app.start_note = again.said;
    app.start_note_paths = {app.pilot_status.path, app.pilot_status.kept_as};
  }
}

}  // namespace

void take_pilot_file_news(App& app) {
  if (!app.pilot_watch) return;
  PilotFileNews news;
  for (;;) {
    const PollState state = app.pilot_watch->news.try_recv(news);
    if (state == PollState::Closed) {
      app.pilot_watch.reset();
      return;
    }
    if (state == PollState::Empty) return;
    if (news.held) read_held_file_again(app);
  }
}

}  // namespace korva
