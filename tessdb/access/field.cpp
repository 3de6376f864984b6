/*
 * Moves a field's value between the stored bytes of a record buffer and typed access. Getters read
 * the raw bytes through ReadRaw, which asks the owning dataset's GetFieldData, and reinterpret
 * them by dataType_. Setters turn the value into that stored form and write it through SetData to
 * the dataset's SetFieldData. A value of the wrong kind is routed between setters (integer, float,
 * Boolean and text call one another) until one can store it, or TypeMismatch is raised. The free
 * functions convert stored day numbers and milliseconds to the toolkit's date-time value and back,
 * and FloatText gives the float text form.
 */
#include "tessdb/access/field.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/locale.h"
#include "tessdb/access/dataset.h"
#include "tessdb/access/session_list.h"
#include "tessdb/core/date_time.h"
#include "tessdb/core/exceptions.h"
#include "tessdb/core/text_convert.h"
#include "tessdb/storage/date_time_text.h"

namespace tessdb {
namespace {

// Blob types keep nothing in the record buffer; text buffers get one extra byte for the
// terminating NUL, so a string of size 20 takes 21 bytes.
int32_t DataSizeOf(TFieldType type, int32_t size) {
  if (IsBlobType(type)) return 0;
  if (IsTextBufferType(type)) return size + 1;
  return StoredFieldSize(type, size).value_or(0);
}

// Example: "'abc' is not a valid boolean value".
[[noreturn]] void ConvertError(const std::string& text, const char* kind) {
  throw EConvertError("'" + text + "' is not a valid " + kind);
}

}  // namespace

// --- Text forms --------------------------------------------------------------------------------

std::string FloatText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char text[64];
  // %.15G gives up to 15 significant digits, drops trailing zeros and writes the exponent with an
  // uppercase E.
  std::snprintf(text, sizeof text, "%.15G", value);
  std::string result = text;
  // The toolkit's general format: "1E20", "1.5E-7" (no "+", no leading exponent zeros).
  const size_t e = result.find('E');
  // Example: "1E+20" becomes "1E20" and "1.5E-07" becomes "1.5E-7"; the sign is read before it is
  // stripped, and one digit is always kept.
  if (e != std::string::npos) {
    std::string mantissa = result.substr(0, e);
    std::string exponent = result.substr(e + 1);
    const bool negative = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    result = mantissa + "E" + (negative ? "-" : "") + exponent;
  }
  // Only the decimal point changes; there is no thousands grouping.
  const char separator = LocaleSettings().decimalSeparator;
  if (separator != '.') {
    for (char& c : result) {
      if (c == '.') c = separator;
    }
  }
  return result;
}

// --- Date-time values ---------------------------------------------------------------------------

double DateToValue(int32_t dayNumber) {
  const TCalendarDate date = DecodeDayNumber(dayNumber);
  // Day numbers below 1 or not naming a real calendar date give 0; otherwise kDateDelta + 2 gives
  // 2.0.
  if (dayNumber < 1 || !IsValidDate(date.year, date.month, date.day)) return 0;
  return static_cast<double>(dayNumber) - kDateDelta;
}

double TimeToValue(int32_t ms) {
  // The milliseconds, passed through TimeOfDayMs, as a fraction of kMsPerDay.
  return static_cast<double>(TimeOfDayMs(ms)) / kMsPerDay;
}

double TimeStampToValue(double timeStamp) {
  // The stored milliseconds are rounded to whole ones, then split into whole days and the rest of
  // the day.
  const int64_t ms = RoundToInt64(timeStamp);
  const int64_t days = ms / kMsPerDay;
  const int64_t rest = ms % kMsPerDay;
  const double date = DateToValue(static_cast<int32_t>(days));
  // A date value of 0 means an invalid day unless the day is kDateDelta itself; in that case the
  // result is just the fraction of the day.
  if (date == 0 && days != kDateDelta) return 0;
  // Before 30 December 1899 the time still counts forward from midnight of the day.
  return date >= 0 ? date + static_cast<double>(rest) / kMsPerDay
                   : date - static_cast<double>(rest) / kMsPerDay;
}

int32_t ValueToDate(double value) {
  // The integer part is kept by truncation: 1.75 gives day kDateDelta + 1, and -1.25 gives
  // kDateDelta - 1.
  return static_cast<int32_t>(TruncToInt64(value) + kDateDelta);
}

int32_t ValueToTime(double value) {
  // The fraction is taken as an absolute value, so -1.25 still means a quarter of the day past
  // midnight, matching TimeStampToValue.
  const double fraction = std::fabs(value - std::trunc(value));
  return static_cast<int32_t>(TimeOfDayMs(RoundToInt64(fraction * kMsPerDay)));
}

double ValueToTimeStamp(double value) {
  // The stored form puts whole days times kMsPerDay plus the milliseconds of the day.
  return static_cast<double>(ValueToDate(value)) * kMsPerDay + ValueToTime(value);
}

// --- TField -------------------------------------------------------------------------------------

TField::TField(TDataSet& dataSet, std::string fieldName, TFieldType dataType, int32_t size,
               int fieldNo)
    : dataSet_(dataSet),
      fieldName_(std::move(fieldName)),
      dataType_(dataType),
      size_(size),
      fieldNo_(fieldNo),
      dataSize_(DataSizeOf(dataType, size)) {}

bool TField::ReadRaw(std::string& bytes) const {
  // At least 8 bytes, so every number reads whole; short values stay in the string's own buffer.
  bytes.assign(std::max<size_t>(static_cast<size_t>(dataSize_), 8), '\0');
  // The return value of GetFieldData decides whether the field has a value.
  return dataSet_.GetFieldData(*this, bytes.data());
}

bool TField::GetData(void* buffer) const {
  // Raw access is refused for blob and memo fields, whose bytes only travel as text.
  if (IsBlob()) throw EDatabaseError("General error");
  return dataSet_.GetFieldData(*this, buffer);
}

void TField::SetData(const void* buffer) {
  dataSet_.SetFieldData(*this, buffer);
}

bool TField::IsNull() const {
  // An empty blob counts as null.
  if (IsBlob()) return dataSet_.GetBlobText(*this).empty();
  std::string bytes;
  return !ReadRaw(bytes);
}

void TField::Clear() {
  // A nullptr buffer is passed to SetFieldData; what happens to the value is up to the dataset.
  SetData(nullptr);
}

void TField::TypeMismatch() const {
  // Reported through the dataset, so the error follows its message form.
  dataSet_.DatabaseError(FormatMessage("Type mismatch for field '%s'", fieldName_));
}

std::string TField::AsString() const {
  if (IsBlob()) return dataSet_.GetBlobText(*this);
  std::string raw;
  // No value reads as empty text.
  if (!ReadRaw(raw)) return std::string();
  if (IsTextBufferType(dataType_)) {
    // Text is cut at the first NUL, or at the buffer's end if there is none.
    raw.resize(strnlen(raw.data(), raw.size()));
    return raw;
  }
  const auto* p = reinterpret_cast<const uint8_t*>(raw.data());
  auto get = [p](auto value) {
    std::memcpy(&value, p, sizeof value);
    return value;
  };
  switch (dataType_) {
    case ftSmallint:
      return std::to_string(get(int16_t{}));
    case ftWord:
      return std::to_string(get(uint16_t{}));
    case ftInteger:
    case ftAutoInc:
      return std::to_string(get(int32_t{}));
    case ftLargeint:
      return std::to_string(get(int64_t{}));
    case ftBoolean:
      // Booleans are stored as a 16-bit number; any nonzero value reads as "True".
      return get(int16_t{}) != 0 ? "True" : "False";
    case ftFloat:
    case ftCurrency:
      return FloatText(get(double{}));
    case ftDate:
      return DateText(get(int32_t{}));
    case ftTime:
      return TimeText(get(int32_t{}));
    case ftDateTime:
      return DateTimeText(get(double{}));
    default:
      return std::string();
  }
}

void TField::SetAsString(const std::string& text) {
  switch (dataType_) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid: {
      // A zero-filled buffer with at most DataSize() - 1 bytes copied in, so the last byte stays
      // NUL and longer text is cut.
      std::vector<uint8_t> bytes(static_cast<size_t>(dataSize_), 0);
      std::memcpy(bytes.data(), text.data(),
                  std::min(text.size(), static_cast<size_t>(std::max(dataSize_ - 1, 0))));
      SetData(bytes.data());
      return;
    }
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
      // All 32-bit-or-smaller integer types parse as int32 and then narrow in SetAsLargeInt.
      SetAsInteger(StrToInt(text));
      return;
    case ftLargeint:
      SetAsLargeInt(StrToInt64(text));
      return;
    case ftFloat:
    case ftCurrency: {
      double value = 0;
      // Surrounding blanks are trimmed before parsing; the message quotes the untrimmed text.
      if (!TryStrToFloat(Trim(text), value)) ConvertError(text, "floating point value");
      SetAsFloat(value);
      return;
    }
    case ftBoolean: {
      const std::string t = Trim(text);
      // Only "True" or "False" (compared with SameName, after trimming) are accepted.
      if (SameName(t, "True")) {
        SetAsBoolean(true);
      } else if (SameName(t, "False")) {
        SetAsBoolean(false);
      } else {
        ConvertError(text, "boolean value");
      }
      return;
    }
    case ftDate: {
      const int32_t day = StrToDate(text);
      SetData(&day);
      return;
    }
    case ftTime: {
      const int32_t ms = StrToTime(text);
      SetData(&ms);
      return;
    }
    case ftDateTime: {
      const double stamp = StrToDateTime(text);
      SetData(&stamp);
      return;
    }
    default:
      // Blob and memo text is passed whole to the dataset; other types here are mismatches.
      if (IsBlob()) {
        dataSet_.SetBlobText(*this, text);
        return;
      }
      TypeMismatch();
  }
}

int64_t TField::AsLargeInt() const {
  std::string raw;
  if (!ReadRaw(raw)) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(raw.data());
  auto get = [p](auto value) {
    std::memcpy(&value, p, sizeof value);
    return value;
  };
  switch (dataType_) {
    case ftSmallint:
      return get(int16_t{});
    case ftWord:
      return get(uint16_t{});
    case ftInteger:
    case ftAutoInc:
      return get(int32_t{});
    case ftLargeint:
      return get(int64_t{});
    case ftBoolean:
      // Booleans read as 1 or 0.
      return get(int16_t{}) != 0 ? 1 : 0;
    case ftFloat:
    case ftCurrency:
      // Floats round to the nearest whole number through RoundToInt64.
      return RoundToInt64(get(double{}));
    case ftString:
    case ftFixedChar:
      // Text fields parse their content; other types, dates included, are mismatches.
      return StrToInt64(AsString());
    default:
      TypeMismatch();
  }
}

int32_t TField::AsInteger() const {
  // Narrowed to 32 bits, so a large-int field beyond that range keeps only its low 32 bits.
  return static_cast<int32_t>(AsLargeInt());
}

void TField::SetAsLargeInt(int64_t value) {
  switch (dataType_) {
    case ftSmallint: {
      // The casts keep only the low bits: 70000 written to an ftSmallint field stores 4464.
      const auto v = static_cast<int16_t>(value);
      SetData(&v);
      return;
    }
    case ftWord: {
      const auto v = static_cast<uint16_t>(value);
      SetData(&v);
      return;
    }
    case ftInteger:
    case ftAutoInc: {
      const auto v = static_cast<int32_t>(value);
      SetData(&v);
      return;
    }
    case ftLargeint:
      SetData(&value);
      return;
    case ftBoolean:
      SetAsBoolean(value != 0);
      return;
    case ftFloat:
    case ftCurrency:
      // Integer to float, float to integer and number to text route back through the other
      // setters.
      SetAsFloat(static_cast<double>(value));
      return;
    case ftString:
    case ftFixedChar:
      SetAsString(std::to_string(value));
      return;
    default:
      TypeMismatch();
  }
}

void TField::SetAsInteger(int32_t value) {
  SetAsLargeInt(value);
}

double TField::AsFloat() const {
  switch (dataType_) {
    case ftFloat:
    case ftCurrency: {
      std::string raw;
      if (!ReadRaw(raw)) return 0;
      double value;
      std::memcpy(&value, raw.data(), sizeof value);
      return value;
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
      // Date and time types read as the toolkit's date-time value, not as their stored form.
      return AsDateTime();
    case ftString:
    case ftFixedChar:
      // Text fields must hold a float; blanks around it are trimmed first.
      return StrToFloat(Trim(AsString()));
    default:
      return static_cast<double>(AsLargeInt());
  }
}

void TField::SetAsFloat(double value) {
  switch (dataType_) {
    case ftFloat:
    case ftCurrency:
      SetData(&value);
      return;
    case ftDate:
    case ftTime:
    case ftDateTime:
      SetAsDateTime(value);
      return;
    case ftString:
    case ftFixedChar:
      SetAsString(FloatText(value));
      return;
    default:
      // Integer and Boolean types receive the rounded value.
      SetAsLargeInt(RoundToInt64(value));
  }
}

bool TField::AsBoolean() const {
  if (dataType_ == ftBoolean) return AsLargeInt() != 0;
  if (IsStringType(dataType_)) {
    const std::string text = AsString();
    // Any text starting with T, t, Y or y is true, so "Yes" reads true and "" reads false.
    return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
  }
  TypeMismatch();
}

void TField::SetAsBoolean(bool value) {
  if (dataType_ == ftBoolean) {
    const int16_t v = value ? 1 : 0;
    SetData(&v);
    return;
  }
  if (IsStringType(dataType_)) {
    // Writes the same words AsString gives, so the value reads back the same.
    SetAsString(value ? "True" : "False");
    return;
  }
  TypeMismatch();
}

double TField::AsDateTime() const {
  std::string raw;
  if (dataType_ != ftDate && dataType_ != ftTime && dataType_ != ftDateTime) {
    if (IsStringType(dataType_)) {
      // Text is parsed into the stored date-time form, then converted like an ftDateTime value.
      return TimeStampToValue(StrToDateTime(AsString()));
    }
    TypeMismatch();
  }
  if (!ReadRaw(raw)) return 0;
  if (dataType_ == ftDateTime) {
    double stamp;
    std::memcpy(&stamp, raw.data(), sizeof stamp);
    return TimeStampToValue(stamp);
  }
  int32_t value;
  std::memcpy(&value, raw.data(), sizeof value);
  // ftDate gives whole days and ftTime only the fraction.
  return dataType_ == ftDate ? DateToValue(value) : TimeToValue(value);
}

void TField::SetAsDateTime(double value) {
  switch (dataType_) {
    case ftDate: {
      const int32_t day = ValueToDate(value);
      SetData(&day);
      return;
    }
    case ftTime: {
      const int32_t ms = ValueToTime(value);
      SetData(&ms);
      return;
    }
    case ftDateTime: {
      const double stamp = ValueToTimeStamp(value);
      SetData(&stamp);
      return;
    }
    case ftString:
    case ftFixedChar:
      // Text fields get the stored date-time form formatted as date-time text.
      SetAsString(DateTimeText(ValueToTimeStamp(value)));
      return;
    default:
      TypeMismatch();
  }
}

}  // namespace tessdb
