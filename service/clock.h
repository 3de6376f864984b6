// Readings of the system clock broken into calendar fields, local or UTC. Code whose result
// depends on the time takes a TClock, so that a test can freeze the clock at a chosen moment.
#pragma once

#include <functional>

namespace service {

struct TClockReading {
  int year = 0;         // four digits
  int month = 0;        // 1 to 12
  int day = 0;          // 1 to 31
  int hour = 0;         // 0 to 23
  int minute = 0;       // 0 to 59
  int second = 0;       // 0 to 59
  int millisecond = 0;  // 0 to 999
};

using TClock = std::function<TClockReading()>;

// The system clock in the local time zone and in UTC.
TClockReading LocalClock();
TClockReading UtcClock();

}  // namespace service
