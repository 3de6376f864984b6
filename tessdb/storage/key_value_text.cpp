/*
 * Turns one field value into text for messages: whole numbers in decimal, booleans as True or
 * False, floats and currency through "%.15g" with the locale's decimal separator, dates and times
 * through the date-time text helpers, text and blob values as their own text, and any other type
 * as an empty string.
 */
#include "tessdb/storage/key_value_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/locale.h"
#include "tessdb/storage/date_time_text.h"

namespace tessdb {
namespace {

// Floats in messages: "%.15g" with the locale's decimal separator (field texts use FloatText).
std::string FloatKeyText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  std::string result = text;
  // With a ',' separator, "2.5" becomes "2,5"; a text without a point, such as "1e+20", stays as
  // it is.
  const size_t point = result.find('.');
  if (point != std::string::npos) result[point] = LocaleSettings().decimalSeparator;
  return result;
}

}  // namespace

std::string KeyValueText(const TFieldBufferItem& item) {
  switch (item.Type()) {
    case ftSmallint:
      return std::to_string(item.Get<int16_t>());
    case ftWord:
      return std::to_string(item.Get<uint16_t>());
    case ftInteger:
    case ftAutoInc:
      return std::to_string(item.Get<int32_t>());
    case ftLargeint:
      return std::to_string(item.Get<int64_t>());
    case ftBoolean:
      // A boolean is read as a 16-bit value, so any nonzero value counts as True.
      return item.Get<int16_t>() != 0 ? "True" : "False";
    case ftFloat:
    case ftCurrency:
      return FloatKeyText(item.Get<double>());
    case ftDate:
      return DateText(item.Get<int32_t>());
    case ftTime:
      return TimeText(item.Get<int32_t>());
    case ftDateTime:
      return DateTimeText(item.Get<double>());
    default:
      if (IsTextBufferType(item.Type()) || item.IsBlob()) return item.Text();
      return std::string();
  }
}

}  // namespace tessdb
