/*
 * Turns whole UTC seconds into the clock texts of the interface. An instant is split by the length
 * of a day: the quotient goes through civil_from_days for the date, the remainder gives the time
 * and the countdown. The forms without an argument read the system clock once and hand that value
 * on, so the date and time in one text cannot straddle a tick. No state is kept between calls.
 */
#include "ui/clock_text.h"

#include <array>
#include <chrono>
#include <cstdio>

namespace korva {
namespace {

// Unix time has no leap seconds, so every day has this length and plain division finds the day.
constexpr std::uint64_t kSecondsPerDay = 86400;
constexpr std::uint64_t kResetSecond = 11 * 3600;
// Subtracted from the Gregorian year: 2025 becomes 127 YC.
constexpr std::int64_t kYcOffset = 1898;
// Added to the Gregorian year: 2025 becomes 23363 CE.
constexpr std::int64_t kCeOffset = 21338;

constexpr std::array<const char*, 12> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1 ... 12
  unsigned day;    // 1 ... 31
};

// Proleptic Gregorian date of a day count since 1970-01-01 (days-from-civil inverted).
CivilDate civil_from_days(std::int64_t z) {
  // Moves day zero to 1 March of year 0, so a leap day comes last in its counted year. Day 0
  // becomes 719468, which is era 4, year of era 369, day of year 306, and ends as 1 January 1970.
  z += 719468;
  // Integer division truncates toward zero, so a negative count is shifted first to round down to
  // its 400-year era.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<std::uint64_t>(z - era * 146097);
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March here: 0 is March, 10 is January and 11 is February.
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the counted year that began the March before, hence the extra
  // year.
  return CivilDate{m <= 2 ? y + 1 : y, m, d};
}

// 11, 12 and 13 reach the default, giving 11th rather than 11st.
const char* day_suffix(unsigned day) {
  switch (day) {
    case 1: case 21: case 31: return "st";
    case 2: case 22: return "nd";
    case 3: case 23: return "rd";
    default: return "th";
  }
}

std::string date_text(const CivilDate& date, std::int64_t year, const char* era) {
  return std::string(kMonths[date.month - 1]) + " " + std::to_string(date.day) + day_suffix(date.day) + ", " +
         std::to_string(year) + " " + era;
}

std::string two_digits(std::uint64_t v) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02u", static_cast<unsigned>(v % 100));
  return buf;
}

}  // namespace

std::uint64_t unix_seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A negative count would wrap to a huge unsigned value.
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

ClockText read_clock_at(std::uint64_t t) {
  const std::uint64_t s = t % kSecondsPerDay;
  const CivilDate date = civil_from_days(static_cast<std::int64_t>(t / kSecondsPerDay));
  ClockText out;
  out.date_yc = date_text(date, date.year - kYcOffset, "YC");
  out.time_utc = format_hour_minute_at(t) + ":" + two_digits(s % 60);
  out.date_ce = date_text(date, date.year + kCeOffset, "CE");
  // At 11:00:00 exactly this is 0, and one second later 86399. At 14:05:09, second 50709, it is
  // 86400 + 39600 - 50709 = 75291.
  out.secs_to_reset = s <= kResetSecond ? kResetSecond - s : kSecondsPerDay + kResetSecond - s;
  return out;
}

ClockText read_clock() { return read_clock_at(unix_seconds_now()); }

std::string format_now_stamp_at(std::uint64_t t) {
  const ClockText clock = read_clock_at(t);
  return clock.date_yc + "  " + clock.time_utc;
}

std::string format_now_stamp() { return format_now_stamp_at(unix_seconds_now()); }

std::string format_stardate_at(std::uint64_t t) {
  const CivilDate date = civil_from_days(static_cast<std::int64_t>(t / kSecondsPerDay));
  return "STARDATE " + two_digits(date.month) + "/" + two_digits(date.day) + "/" + std::to_string(date.year - kYcOffset) +
         "." + format_hour_minute_at(t);
}

std::string format_hour_minute_at(std::uint64_t t) {
  const std::uint64_t s = t % kSecondsPerDay;
  return two_digits(s / 3600) + ":" + two_digits(s % 3600 / 60);
}

std::string format_month_day_time_at(std::uint64_t t) {
  const CivilDate date = civil_from_days(static_cast<std::int64_t>(t / kSecondsPerDay));
  return two_digits(date.month) + "/" + two_digits(date.day) + " " + format_hour_minute_at(t);
}

std::string format_time_on_day_at(std::uint64_t t, std::uint64_t today) {
  // Compares UTC day numbers, not elapsed time: 23:59 seen from 00:01 gets its date although two
  // minutes have passed.
  if (t / kSecondsPerDay == today / kSecondsPerDay) return format_hour_minute_at(t);
  return format_month_day_time_at(t);
}

std::string format_stardate() { return format_stardate_at(unix_seconds_now()); }

}  // namespace korva
