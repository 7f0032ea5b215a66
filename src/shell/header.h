// The header strip of the content area: the tab's subtitle, the title, the game
// date and UTC time with their hover cards, the separator, the two feed gauges
// with their cards, the dot grid behind the content, and the content handed to the
// current tab.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "shell/app.h"
#include "text/colour.h"
#include "ui/theme_colours.h"

namespace korva {

inline constexpr Colour kSubtitleColour = colours::figure_green;
inline constexpr Colour kHeaderTitleColour = colours::title_blue;
inline constexpr Colour kClockColour = colours::clock_green;
inline constexpr Colour kSeparatorColour = colours::dim_grey;
inline constexpr Colour kHourlyRing = colours::shell_hourly_ring;
inline constexpr Colour kHourlyColour = colours::shell_hourly;
inline constexpr Colour kDeepRing = colours::shell_deep_ring;
inline constexpr Colour kDeepColour = colours::isk_blue;
inline constexpr Colour kDotColour = colours::shell_dot;

inline constexpr double kHourlyPeriod = 3600.0;
inline constexpr double kPriceSweepPeriod = 43200.0;
inline constexpr int kGaugeSteps = 32;

std::string_view tab_subtitle(Tab tab);

struct GaugeReading {
  float arc;   // share of the ring drawn, from 12 o'clock clockwise
  float fill;  // share of the pie filled
};
// HOURLY FEEDS: the soonest of the two map feeds and the kills sweep against the
// hour, and how many of the three are not running.
GaugeReading hourly_feeds_gauge(const App& app, double now);
// DEEP FEED: the next price sweep against its twelve hours, and the finished share
// of the running sweep's requests.
GaugeReading deep_feed_gauge(const App& app, double now, std::uint64_t done);
// How many of the 32 steps a share covers (clamped to 0..1, halves away from zero).
int gauge_steps(float fraction);

// "RESET IN HH:MM:SS".
std::string reset_countdown(std::uint64_t secs_to_reset);
// The stamp line of a card: the stamp, or "not yet" when empty.
std::string stamp_or_not_yet(std::string_view stamp);
// The DEEP FEED card's price line, naming the chosen hub: while a round runs (or
// before the first has ended) its count of finished requests ("Jita prices: 3 /
// 40"); after it, what it came to: "all priced", "k of N priced, m failed",
// "failed at HH:MM, retrying at HH:MM" (a round in which any page or type failed),
// "waiting (why), asking again at HH:MM", or after a restart that stood on the
// stored prices "prices of HH:MM, not asked again until HH:MM" (UTC; each time
// with its date, "06/02 12:00", when it is not today).
std::string price_round_text(const App& app, std::uint64_t done);
std::string hub_prices_line(const App& app, std::uint64_t done);
// The lines under it after a round: a refused secure connection's sentence, that
// the book could not be read whole or changed while it was read (and how), or what
// the market answered when its book held too few orders, how many orders were no
// price.
std::vector<std::string> price_round_notes(const App& app);
// The DEEP FEED card's choice while the last round failed on a short book that held
// orders (smaller_book_offered): the button, and the line under it that says what
// it does or, once pressed, when the round that takes the book is asked.
inline constexpr std::string_view kTakeSmallerBook = "TAKE THE SMALLER BOOK";
std::string smaller_book_line(const App& app);
// How many types the running round covers, else the whole priced set.
std::uint64_t price_round_total(const App& app);
// What the HOURLY FEEDS card says of one feed: the stamp of its last good result,
// or "not yet"; after a failed round, as the DEEP FEED card says it, "failed at
// HH:MM, retrying at HH:MM" (UTC), or after a round that waited "waiting (why),
// asking again at HH:MM", then the last good stamp when one is held.
std::string hourly_feed_text(std::string_view stamp, const SweepSchedule& schedule);
// The line under the HOURLY FEEDS card's when a feed's last round failed on the
// secure connection: its sentence; empty otherwise.
std::string hourly_feeds_note(const App& app);
// The last good result stamp of one map feed.
std::string_view feed_stamp(const App& app, std::string_view feed_name);

// One gauge: the ring, the pie of the fill and the arc.
void paint_feed_gauge(ImDrawList& list, float cx, float cy, float arc, float fill, Colour ring, Colour colour);

// The dot grid's centres run from 26 units inside `c` every 52 units while strictly
// inside it; the number of columns and rows.
int dot_grid_count(float from, float to);
void paint_dot_grid(ImDrawList& list, const ImRect& c);

// Draws the header into the current window (the frame's header region) and hands
// the content rectangle to the current tab.
void show_header(App& app);

}  // namespace korva
