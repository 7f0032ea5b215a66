// UTC clock texts: the header's date, time and reset countdown, the sweep stamps
// and the stardate line. Each reader of the system clock has a pure form taking the
// instant as whole seconds since 1970-01-01 00:00:00 UTC.
#pragma once
#include <cstdint>
#include <string>

namespace korva {

struct ClockText {
  std::string date_yc;           // June 1st, 127 YC
  std::string time_utc;          // 14:05:09
  std::string date_ce;           // June 1st, 23363 CE
  std::uint64_t secs_to_reset = 0;  // seconds to the next 11:00:00 UTC
};

// Whole seconds since 1970 from the system clock; a clock before 1970 reads 0.
std::uint64_t unix_seconds_now();

ClockText read_clock_at(std::uint64_t unix_seconds);
ClockText read_clock();

// The YC date, two spaces and the time.
std::string format_now_stamp_at(std::uint64_t unix_seconds);
std::string format_now_stamp();

// "14:05", the UTC hour and minute.
std::string format_hour_minute_at(std::uint64_t unix_seconds);
// "06/01 14:05", the UTC month, day, hour and minute.
std::string format_month_day_time_at(std::uint64_t unix_seconds);
// An instant as seen on the day of `today`: "14:05" when it falls on that UTC
// day, else with its date, "06/02 14:05".
std::string format_time_on_day_at(std::uint64_t unix_seconds, std::uint64_t today);

// "STARDATE 06/01/127.14:05".
std::string format_stardate_at(std::uint64_t unix_seconds);
std::string format_stardate();

}  // namespace korva
