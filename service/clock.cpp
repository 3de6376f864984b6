/*
 * Reads the system clock once and splits that instant into calendar fields, either in the local
 * time zone or in UTC, with the milliseconds taken from the same reading so the fields always
 * agree.
 */
#include "service/clock.h"

#include <chrono>
#include <ctime>

namespace service {
namespace {

TClockReading Reading(bool local) {
  const auto now = std::chrono::system_clock::now();
  const auto sinceEpoch = now.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
  // The part below the whole second, 0 to 999, taken from the same reading as the seconds.
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count();
  const std::time_t time = static_cast<std::time_t>(seconds.count());
  std::tm fields{};
  if (local) {
    localtime_r(&time, &fields);
  } else {
    gmtime_r(&time, &fields);
  }
  // tm counts years from 1900 and months from 0, so both are shifted back to calendar values.
  return TClockReading{fields.tm_year + 1900,
                       fields.tm_mon + 1,
                       fields.tm_mday,
                       fields.tm_hour,
                       fields.tm_min,
                       fields.tm_sec,
                       static_cast<int>(milliseconds)};
}

}  // namespace

TClockReading LocalClock() {
  return Reading(true);
}

TClockReading UtcClock() {
  return Reading(false);
}

}  // namespace service
