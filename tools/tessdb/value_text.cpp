/*
 * Converts between field values and the tool's text forms. FieldText writes a value as text: ISO
 * dates and times, shortest round-trip floats, and base64 for blobs. SetFieldText and
 * SetFieldTextOrEmpty parse such text back into a field, and LocateText rewrites a user's date,
 * time or float text through the engine's text functions. Fixed-width numbers, dates and times are
 * read and written as raw bytes through Raw and SetRaw, so the C++ type chosen for each field type
 * sets the width written. Bad text throws EConvertError quoting it.
 */
#include "tools/tessdb/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "tessdb/access/dataset.h"
#include "tessdb/core/date_time.h"
#include "tessdb/core/exceptions.h"
#include "tessdb/storage/date_time_text.h"

namespace tessdb_tool {
namespace {

using tessdb::EConvertError;
using tessdb::TField;

[[noreturn]] void Invalid(const std::string& text, const char* what) {
  throw EConvertError("'" + text + "' is not a valid " + what);
}

// An optional leading '+' is skipped, since from_chars does not accept it. The whole text must be
// digits, so "12a" and "" are invalid, while "99999" for a Smallint parses and then fails the
// range check. Overflow of int64 itself arrives as result_out_of_range and gets the same message
// as a value outside [low, high].
int64_t ParseInteger(const std::string& text, int64_t low, int64_t high) {
  int64_t value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  if (first == last || error == std::errc::invalid_argument || end != last) {
    Invalid(text, "integer value");
  }
  if (error == std::errc::result_out_of_range || value < low || value > high) {
    throw EConvertError("'" + text + "' is out of range");
  }
  return value;
}

// '+' is skipped as in ParseInteger; any from_chars failure, overflow included, is reported as an
// invalid value rather than out of range.
double ParseFloat(const std::string& text) {
  double value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  if (first == last || error != std::errc() || end != last) Invalid(text, "floating point value");
  return value;
}

// Exactly count digits at text[at..]; -1 when not.
int Digits(const std::string& text, size_t at, size_t count) {
  // The length is checked first, so a short text gives -1 rather than reading past its end.
  // Example: Digits("12:34", 3, 2) reads "34" and returns 34.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Only the exact ten-character form with dashes at positions 4 and 7 is read. A date the calendar
// lacks, such as month 13, is refused by IsValidDate before encoding.
bool ParseDate(const std::string& text, int32_t& dayNumber) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  if (year < 0 || month < 0 || day < 0 || !tessdb::IsValidDate(year, month, day)) return false;
  dayNumber = static_cast<int32_t>(tessdb::EncodeDayNumber(year, month, day));
  return true;
}

// Reads HH:MM:SS with an optional '.' and one to three fraction digits, scaled to milliseconds:
// "12:00:00.5" has fraction 1, reads 5 and becomes 500, while "12:00:00." has fraction 0 and is
// refused. The ranges of hour, minute and second are left to EncodeTimeOfDay, whose result is
// returned.
bool ParseTime(const std::string& text, int32_t& ms) {
  if (text.size() < 8 || text[2] != ':' || text[5] != ':') return false;
  const int hour = Digits(text, 0, 2), minute = Digits(text, 3, 2), second = Digits(text, 6, 2);
  int millisecond = 0;
  if (text.size() > 8) {
    const size_t fraction = text.size() - 9;
    if (text[8] != '.' || fraction < 1 || fraction > 3) return false;
    millisecond = Digits(text, 9, fraction);
    if (millisecond < 0) return false;
    for (size_t i = fraction; i < 3; ++i) millisecond *= 10;
  }
  if (hour < 0 || minute < 0 || second < 0) return false;
  return tessdb::EncodeTimeOfDay(hour, minute, second, millisecond, ms);
}

// The year is printed with at least four digits; the buffer has room for any long long year.
std::string DateForm(int64_t dayNumber) {
  const tessdb::TCalendarDate date = tessdb::DecodeDayNumber(dayNumber);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(date.year),
                date.month, date.day);
  return text;
}

// The milliseconds part is added only when non-zero. For ms = 45296789 the parts are 12, 34 and 56
// with 789 left over, giving "12:34:56.789"; for 45296000 the result is "12:34:56".
std::string TimeForm(int64_t ms) {
  ms = tessdb::TimeOfDayMs(ms);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(ms / tessdb::kMsPerHour),
                static_cast<int>(ms / tessdb::kMsPerMinute % 60),
                static_cast<int>(ms / tessdb::kMsPerSecond % 60));
  std::string result = text;
  if (ms % 1000 != 0) {
    std::snprintf(text, sizeof text, ".%03d", static_cast<int>(ms % 1000));
    result += text;
  }
  return result;
}

// The fewest significant digits that read back as the same double, in the toolkit's
// general form ("0.1", "1E-5", "1.7976931348623157E308") with '.' whatever the locale.
std::string FloatForm(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char text[64];
  // Tries 1 to 17 significant digits with %G and stops at the first text that from_chars reads
  // back as an equal value; 17 digits always round-trip a double.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*G", digits, value);
    double back = 0;
    std::from_chars(text, text + std::strlen(text), back);
    if (back == value) break;
  }
  std::string result = text;
  const size_t e = result.find('E');
  // %G writes exponents such as E+05 or E-05; the '+' is dropped and leading zeros are trimmed, so
  // 1E+05 becomes 1E5 and 1E-05 becomes 1E-5.
  if (e != std::string::npos) {
    std::string exponent = result.substr(e + 1);
    const bool negative = exponent[0] == '-';
    exponent.erase(0, 1);  // the sign
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    result = result.substr(0, e) + "E" + (negative ? "-" : "") + exponent;
  }
  return result;
}

// The field's bytes land in a zeroed buffer, and memcpy takes the first sizeof(T) of them; copying
// avoids the alignment and aliasing problems of casting the buffer.
template <typename T>
T Raw(const TField& field) {
  uint8_t bytes[16] = {};
  field.GetData(bytes);
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <typename T>
void SetRaw(TField& field, T value) {
  field.SetData(&value);
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// Each three bytes become four characters. A final single byte gives two characters plus "==", and
// two final bytes give three plus "=". Example: "M" becomes "TQ==".
std::string Base64Encode(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 |
                       static_cast<uint8_t>(bytes[i + 1]) << 8 | static_cast<uint8_t>(bytes[i + 2]);
    out += kBase64[n >> 18];
    out += kBase64[n >> 12 & 63];
    out += kBase64[n >> 6 & 63];
    out += kBase64[n & 63];
  }
  if (i < bytes.size()) {
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += kBase64[n >> 18];
    out += kBase64[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kBase64[n >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

// Shifts six bits per character into n and emits a byte whenever eight or more bits are pending:
// "TQ==" gives 19 then 16, emitting 77, "M". '=' is allowed only among the last two characters,
// and no data character may follow it. The '\0' test is needed because strchr matches the
// terminator of kBase64.
std::string Base64Decode(const std::string& text) {
  if (text.size() % 4 != 0) Invalid(text, "base64 text");
  std::string out;
  uint32_t n = 0;
  int bits = 0;
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      if (i + 2 < text.size()) Invalid(text, "base64 text");
      ++padding;
      continue;
    }
    const char* at = std::strchr(kBase64, c);
    if (c == '\0' || at == nullptr || padding > 0) Invalid(text, "base64 text");
    n = n << 6 | static_cast<uint32_t>(at - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(n >> bits & 0xFF);
    }
  }
  return out;
}

// A date-time is a double count of milliseconds, rounded and split into days and time of day with
// floor division. Example: -1 ms gives days -1 and rest 86399999, so it prints as the day before
// day zero at 23:59:59.999.
std::string FieldText(const TField& field) {
  using namespace tessdb;
  switch (field.DataType()) {
    case ftFloat:
    case ftCurrency:
      return FloatForm(Raw<double>(field));
    case ftDate:
      return DateForm(Raw<int32_t>(field));
    case ftTime:
      return TimeForm(Raw<int32_t>(field));
    case ftDateTime: {
      const int64_t ms = RoundToInt64(Raw<double>(field));
      int64_t days = ms / kMsPerDay;
      int64_t rest = ms % kMsPerDay;
      if (rest < 0) {
        rest += kMsPerDay;
        --days;
      }
      return DateForm(days) + " " + TimeForm(rest);
    }
    default:
      if (field.IsBlob()) return Base64Encode(field.AsString());
      return field.AsString();
  }
}

void SetFieldText(TField& field, const std::string& text) {
  using namespace tessdb;
  if (text.empty()) {
    // A new record's date and time would come from the clock: an empty cell stores the same
    // value on every run instead.
    if (IsDateTimeType(field.DataType())) SetFieldText(field, EmptyCellText(field.DataType()));
    return;
  }
  switch (field.DataType()) {
    case ftString:
    case ftFixedChar:
      // The engine would keep only the first Size() characters: a longer text is refused.
      if (text.size() > static_cast<size_t>(field.Size())) {
        throw EConvertError("field '" + field.FieldName() + "' holds at most " +
                            std::to_string(field.Size()) + " characters, the value has " +
                            std::to_string(text.size()));
      }
      field.SetAsString(text);
      return;
    // WideString and Guid take the text with no length check.
    case ftWideString:
    case ftGuid:
      field.SetAsString(text);
      return;
    case ftSmallint:
      // Each width is range-checked against its own limits before the narrowing cast, so the cast
      // never wraps: "40000" for a Smallint is out of range rather than stored as another number.
      SetRaw(field, static_cast<int16_t>(ParseInteger(text, -32768, 32767)));
      return;
    case ftWord:
      SetRaw(field, static_cast<uint16_t>(ParseInteger(text, 0, 65535)));
      return;
    case ftInteger:
    case ftAutoInc:
      SetRaw(field, static_cast<int32_t>(ParseInteger(text, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max())));
      return;
    case ftLargeint:
      SetRaw(field, ParseInteger(text, std::numeric_limits<int64_t>::min(),
                                 std::numeric_limits<int64_t>::max()));
      return;
    case ftFloat:
    case ftCurrency:
      SetRaw(field, ParseFloat(text));
      return;
    // The comparison ignores ASCII letter case, so "TRUE", "True" and "1" all store 1 as a 16-bit
    // value.
    case ftBoolean: {
      std::string lower;
      for (const char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      if (lower == "true" || lower == "1") {
        SetRaw(field, int16_t{1});
      } else if (lower == "false" || lower == "0") {
        SetRaw(field, int16_t{0});
      } else {
        Invalid(text, "boolean value");
      }
      return;
    }
    case ftDate: {
      int32_t day;
      if (!ParseDate(text, day)) Invalid(text, "date");
      SetRaw(field, day);
      return;
    }
    case ftTime: {
      int32_t ms;
      if (!ParseTime(text, ms)) Invalid(text, "time");
      SetRaw(field, ms);
      return;
    }
    // Date and time are split at the first blank, and each part must pass its own parser. The
    // stored double is days times kMsPerDay plus ms, the same encoding FieldText splits apart.
    case ftDateTime: {
      const size_t blank = text.find(' ');
      int32_t day = 0;
      int32_t ms = 0;
      if (blank == std::string::npos || !ParseDate(text.substr(0, blank), day) ||
          !ParseTime(text.substr(blank + 1), ms)) {
        Invalid(text, "date and time");
      }
      SetRaw(field, static_cast<double>(day) * kMsPerDay + ms);
      return;
    }
    default:
      if (field.IsBlob()) {
        field.SetAsString(Base64Decode(text));
        return;
      }
      throw EConvertError("Field '" + field.FieldName() + "' has a type the tool cannot write");
  }
}

// Unlike SetFieldText, which leaves the field untouched for empty text, this always stores
// something. Date and time types get SetFieldText's fixed empty value, blobs and the types
// IsTextBufferType accepts get an empty string, and every other type gets zeroed bytes.
void SetFieldTextOrEmpty(TField& field, const std::string& text) {
  using namespace tessdb;
  if (!text.empty() || IsDateTimeType(field.DataType())) {
    SetFieldText(field, text);
  } else if (field.IsBlob() || IsTextBufferType(field.DataType())) {
    field.SetAsString(text);
  } else {
    const uint8_t zeros[16] = {};
    field.SetData(zeros);
  }
}

bool IsMemoType(tessdb::TFieldType type) {
  return type == tessdb::ftMemo || type == tessdb::ftFmtMemo || type == tessdb::ftOraClob;
}

// The texts stored for an empty date, time or date-time cell; each passes ParseDate or ParseTime,
// and every other type gets "".
std::string EmptyCellText(tessdb::TFieldType type) {
  switch (type) {
    case tessdb::ftDate:
      return "1899-12-30";
    case tessdb::ftTime:
      return "00:00:00";
    case tessdb::ftDateTime:
      return "1899-12-30 00:00:00";
    default:
      return "";
  }
}

// Dates, times and date-times are parsed in the tool's ISO forms and rewritten by DateText,
// TimeText and DateTimeText, and floats by FloatText; every other type's text is returned
// unchanged. Bad date, time or float text throws EConvertError as in SetFieldText.
std::string LocateText(const TField& field, const std::string& text) {
  using namespace tessdb;
  switch (field.DataType()) {
    case ftDate: {
      int32_t day;
      if (!ParseDate(text, day)) Invalid(text, "date");
      return DateText(day);
    }
    case ftTime: {
      int32_t ms;
      if (!ParseTime(text, ms)) Invalid(text, "time");
      return TimeText(ms);
    }
    case ftDateTime: {
      const size_t blank = text.find(' ');
      int32_t day = 0;
      int32_t ms = 0;
      if (blank == std::string::npos || !ParseDate(text.substr(0, blank), day) ||
          !ParseTime(text.substr(blank + 1), ms)) {
        Invalid(text, "date and time");
      }
      return DateTimeText(static_cast<double>(day) * kMsPerDay + ms);
    }
    case ftFloat:
    case ftCurrency:
      return FloatText(ParseFloat(text));
    default:
      return text;
  }
}

}  // namespace tessdb_tool
