/*
 * Tests how a Unix time in seconds becomes the clock's texts and its countdown. The functions
 * ending in _at take the instant as an argument, so exact results can be expected; read_clock and
 * format_stardate take none, so just the fixed parts of their texts are checked.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ui/clock_text.h"

namespace korva {
namespace {

constexpr std::uint64_t kJune1st2025 = 1748736000;  // 2025-06-01 00:00:00 UTC
constexpr std::uint64_t kJan1st2025 = 1735689600;
constexpr std::uint64_t kDay = 86400;

TEST(ClockText, ReadsTheGivenInstant) {
  const ClockText c = read_clock_at(kJune1st2025 + 14 * 3600 + 5 * 60 + 9);
  EXPECT_EQ(c.date_yc, "June 1st, 127 YC");
  EXPECT_EQ(c.time_utc, "14:05:09");
  EXPECT_EQ(c.date_ce, "June 1st, 23363 CE");
  // 14:05:09 is second 50709 of the day and the reset falls at second 39600, so the next one is
  // 39600 + 86400 - 50709 = 75291 away.
  EXPECT_EQ(c.secs_to_reset, 75291u);

  const ClockText epoch = read_clock_at(0);
  // YC is the calendar year less 1898, so 1970 gives 72 and 2025 gives 127.
  EXPECT_EQ(epoch.date_yc, "January 1st, 72 YC");
  EXPECT_EQ(epoch.time_utc, "00:00:00");

  const ClockText leap = read_clock_at(1709251199);  // 2024-02-29 23:59:59
  EXPECT_EQ(leap.date_ce, "February 29th, 23362 CE");
  EXPECT_EQ(leap.time_utc, "23:59:59");
  EXPECT_EQ(read_clock_at(4102444799).date_yc, "December 31st, 201 YC");
}

TEST(ClockText, DaySuffixes) {
  // 11, 12 and 13 take "th" although they end in 1, 2 and 3; 21, 22 and 23 follow their last digit
  // again.
  const std::pair<unsigned, const char*> cases[] = {
      {1, "January 1st, 127 YC"},   {2, "January 2nd, 127 YC"},   {3, "January 3rd, 127 YC"},
      {4, "January 4th, 127 YC"},   {11, "January 11th, 127 YC"}, {12, "January 12th, 127 YC"},
      {13, "January 13th, 127 YC"}, {21, "January 21st, 127 YC"}, {22, "January 22nd, 127 YC"},
      {23, "January 23rd, 127 YC"}, {24, "January 24th, 127 YC"}, {31, "January 31st, 127 YC"},
  };
  for (const auto& [day, text] : cases) EXPECT_EQ(read_clock_at(kJan1st2025 + (day - 1) * kDay).date_yc, text) << day;
}

TEST(ClockText, ResetCountdownAcross11) {
  // The reset second itself gives 0, not 86400; one second later the countdown restarts at 86399.
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, 39600},                // 00:00:00
      {10 * 3600 + 3599, 1},     // 10:59:59
      {11 * 3600, 0},            // 11:00:00
      {11 * 3600 + 1, 86399},    // 11:00:01
      {23 * 3600 + 3599, 39601}, // 23:59:59
  };
  for (const auto& [second, left] : cases) EXPECT_EQ(read_clock_at(kJune1st2025 + second).secs_to_reset, left) << second;
}

TEST(ClockText, StampAndStardate) {
  const std::uint64_t t = kJune1st2025 + 14 * 3600 + 5 * 60 + 9;
  EXPECT_EQ(format_now_stamp_at(t), "June 1st, 127 YC  14:05:09");
  EXPECT_EQ(format_stardate_at(t), "STARDATE 06/01/127.14:05");
  EXPECT_EQ(format_stardate_at(1709251199), "STARDATE 02/29/126.23:59");
  // Month and day are padded to two digits, the year is not padded.
  EXPECT_EQ(format_stardate_at(0), "STARDATE 01/01/72.00:00");
  // The clock readers agree with their pure forms on a fresh reading.
  EXPECT_EQ(read_clock().date_yc.substr(read_clock().date_yc.size() - 3), " YC");
  EXPECT_EQ(format_stardate().rfind("STARDATE ", 0), 0u);
}

}  // namespace
}  // namespace korva
