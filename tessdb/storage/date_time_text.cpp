/*
 * Turns stored day numbers, milliseconds and time stamps into text, reading the order and
 * separators from LocaleSettings at each call. DateTimeText splits a stamp into a day and a time
 * of day and joins DateText and TimeText with a space.
 */
#include "tessdb/storage/date_time_text.h"

#include <cstdio>

#include "platform/locale.h"
#include "tessdb/core/date_time.h"

namespace tessdb {

std::string DateText(int32_t dayNumber) {
  const TCalendarDate date = DecodeDayNumber(dayNumber);
  const TLocaleSettings& locale = LocaleSettings();
  const std::string d = std::to_string(date.day), m = std::to_string(date.month),
                    y = std::to_string(date.year);
  const char s = locale.dateSeparator;
  switch (locale.dateOrder) {
    case TDateOrder::doDMY:
      return d + s + m + s + y;
    case TDateOrder::doYMD:
      return y + s + m + s + d;
    // Any order other than DMY or YMD puts the month first.
    default:
      return m + s + d + s + y;
  }
}

std::string TimeText(int32_t ms) {
  const int64_t time = TimeOfDayMs(ms);
  char text[32];
  const char s = LocaleSettings().timeSeparator;
  // Hours are not zero-padded, while minutes and seconds always take two digits.
  std::snprintf(text, sizeof text, "%d%c%02d%c%02d", static_cast<int>(time / kMsPerHour), s,
                static_cast<int>(time / kMsPerMinute % 60), s,
                static_cast<int>(time / kMsPerSecond % 60));
  return text;
}

std::string DateTimeText(double timeStamp) {
  const int64_t ms = RoundToInt64(timeStamp);
  int64_t days = ms / kMsPerDay;
  int64_t rest = ms % kMsPerDay;
  // Division truncates toward zero, so a stamp of -1 ms gives days 0 and rest -1, which becomes
  // day -1 at kMsPerDay - 1 ms.
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  return DateText(static_cast<int32_t>(days)) + " " + TimeText(static_cast<int32_t>(rest));
}

}  // namespace tessdb
