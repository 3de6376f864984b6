// The texts of stored dates and times in the user's locale: the short date (its order and
// separator), the long time ("h:mm:ss" with the locale's separator) and both joined by a space.
// Field texts, tools and the key texts of messages all show dates and times this way.
#pragma once

#include <cstdint>
#include <string>

namespace tessdb {

// A stored day number as a date text.
std::string DateText(int32_t dayNumber);
// Stored milliseconds as a time of day (taken modulo one day).
std::string TimeText(int32_t ms);
// A stored time stamp (day number * ms per day + ms) as date and time.
std::string DateTimeText(double timeStamp);

}  // namespace tessdb
