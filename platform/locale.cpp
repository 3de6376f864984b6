/*
 * Holds the process-wide locale settings, turns date, time and number texts into the engine's
 * stored values, and compares texts byte by byte with optional Latin-1 case folding. Each public
 * scan builds a TDateTimeScanner over the text and a layout, runs its date and time parts in
 * order, and then requires AtEnd, so any text left over fails. The StrTo* forms take the installed
 * layout from LocaleDateTimeLayout and throw EConvertError where the Try and Scan forms return
 * false. ExpandTwoDigitYear and the layout both read the one settings object that
 * SetLocaleSettings overwrites.
 */
#include "platform/locale.h"

#include <array>
#include <charconv>
#include <chrono>
#include <ctime>

#include "tessdb/core/date_time.h"
#include "tessdb/core/exceptions.h"

namespace tessdb {
namespace {

// A function-local static, created with the default C-locale values on first use; it is the only
// object that LocaleSettings reads and SetLocaleSettings overwrites.
TLocaleSettings& MutableSettings() {
  static TLocaleSettings settings;
  return settings;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Folds ASCII only: Latin-1 letters are returned unchanged, so AM and PM markers match without
// regard to case only in their ASCII letters.
char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The capital of each byte of the single-byte code page (Latin-1): "a".."z" and the accented small
// letters U+00E0..U+00FE (0xE0..0xFE) map to "A".."Z" and U+00C0..U+00DE; the division sign 0xF7
// (beside the multiplication sign 0xD7), "ß" and "ÿ" have no capital and stay themselves.
constexpr std::array<unsigned char, 256> MakeCapitals() {
  std::array<unsigned char, 256> capitals{};
  for (int c = 0; c < 256; ++c) {
    // Small letters sit exactly 0x20 above their capitals in both ranges, so one subtraction
    // serves both; for example 'a' (0x61) becomes 'A' (0x41).
    const bool small = (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
    capitals[static_cast<size_t>(c)] = static_cast<unsigned char>(small ? c - 0x20 : c);
  }
  return capitals;
}
constexpr std::array<unsigned char, 256> kCapitals = MakeCapitals();

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  // An empty prefix never matches, so an empty AM or PM string in a layout is passed over instead
  // of matching at every position.
  if (prefix.empty() || text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (UpperAscii(text[i]) != UpperAscii(prefix[i])) return false;
  }
  return true;
}

// A position in a date or time text being scanned.
class TDateTimeScanner {
 public:
  // Keeps a view of the text and a reference to the layout, so both must outlive the scanner;
  // scanning starts at position 0.
  TDateTimeScanner(std::string_view text, const TDateTimeLayout& layout)
      : text_(text), layout_(layout) {}

  size_t Position() const { return pos_; }
  void Restore(size_t position) { pos_ = position; }

  bool AtEnd() {
    // Blanks are consumed first, so a text may end in spaces or control characters and still count
    // as fully read.
    SkipBlanks();
    return pos_ == text_.size();
  }

  bool ScanDatePart(int32_t& dayNumber) {
    int first, second, third, firstDigits, secondDigits, thirdDigits;
    if (!ScanNumber(first, firstDigits) || !ScanSeparator(layout_.dateSeparator) ||
        !ScanNumber(second, secondDigits) || !ScanSeparator(layout_.dateSeparator) ||
        !ScanNumber(third, thirdDigits))
      return false;
    int year, month, day, yearDigits;
    switch (layout_.dateOrder) {
      case TDateOrder::doMDY:
        month = first, day = second, year = third, yearDigits = thirdDigits;
        break;
      case TDateOrder::doDMY:
        day = first, month = second, year = third, yearDigits = thirdDigits;
        break;
      default:
        year = first, month = second, day = third, yearDigits = firstDigits;
        break;
    }
    // The digit count decides, not the value: in month/day/year order "1/2/24" sends 24 through
    // the century window, while "1/2/0024" keeps 24 as written.
    if (yearDigits <= 2) year = ExpandTwoDigitYear(year);
    if (!IsValidDate(year, month, day)) return false;
    dayNumber = static_cast<int32_t>(EncodeDayNumber(year, month, day));
    return true;
  }

  bool ScanTimePart(int32_t& ms) {
    // A marker may come before the hour; after the numbers it is looked for only when none was
    // found here, so a text with a marker on both sides leaves the second unread and fails at
    // AtEnd.
    int marker = ScanMarker();
    int hour, minute = 0, second = 0, millisecond = 0, digits;
    if (!ScanNumber(hour, digits)) return false;
    if (ScanSeparator(layout_.timeSeparator)) {
      if (!ScanNumber(minute, digits)) return false;
      if (ScanSeparator(layout_.timeSeparator)) {
        if (!ScanNumber(second, digits)) return false;
        if (ScanSeparator(layout_.decimalSeparator) && !ScanNumber(millisecond, digits))
          return false;
      }
    }
    if (marker == 0) marker = ScanMarker();
    if (marker != 0) {
      // With a marker the hour must be 1..12; 12 maps to 0 before PM adds 12, so 12 AM gives hour
      // 0, 12 PM hour 12 and 1 PM hour 13.
      if (hour < 1 || hour > 12) return false;
      hour = hour % 12 + (marker == 2 ? 12 : 0);
    }
    // Range checks on the assembled fields are left to EncodeTimeOfDay, whose false return rejects
    // the text.
    return EncodeTimeOfDay(hour, minute, second, millisecond, ms);
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') ++pos_;
  }

  // A run of digits that ends once the value has reached 1000; false without a digit.
  bool ScanNumber(int& value, int& digits) {
    SkipBlanks();
    value = 0;
    digits = 0;
    // The cap stops reading once the value reaches 1000, so "12345" yields 1234 and leaves "5" for
    // the next step; leading zeros count as digits, so "0024" is four digits with the value 24.
    while (pos_ < text_.size() && IsDigit(text_[pos_]) && value < 1000) {
      value = value * 10 + (text_[pos_] - '0');
      ++digits;
      ++pos_;
    }
    return digits > 0;
  }

  bool ScanSeparator(char separator) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == separator) {
      ++pos_;
      return true;
    }
    return false;
  }

  // 1 for an AM marker, 2 for PM, 0 for none.
  int ScanMarker() {
    SkipBlanks();
    const std::string_view rest = text_.substr(pos_);
    // The layout's own marker is tried before the literal, and the position advances by the length
    // of whichever one matched.
    for (const std::string_view am : {std::string_view(layout_.amString), std::string_view("AM")}) {
      if (StartsWithIgnoreCase(rest, am)) {
        pos_ += am.size();
        return 1;
      }
    }
    for (const std::string_view pm : {std::string_view(layout_.pmString), std::string_view("PM")}) {
      if (StartsWithIgnoreCase(rest, pm)) {
        pos_ += pm.size();
        return 2;
      }
    }
    return 0;
  }

  std::string_view text_;
  const TDateTimeLayout& layout_;
  size_t pos_ = 0;
};

int ClockYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills a tm owned by the caller rather than a shared static buffer; tm_year counts
  // from 1900.
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

}  // namespace

const TLocaleSettings& LocaleSettings() {
  return MutableSettings();
}

void SetLocaleSettings(const TLocaleSettings& settings) {
  // Replaces the whole object; later calls to LocaleDateTimeLayout and ExpandTwoDigitYear see the
  // new values, while layouts already returned by value keep the old ones.
  MutableSettings() = settings;
}

TDateTimeLayout LocaleDateTimeLayout() {
  const TLocaleSettings& settings = LocaleSettings();
  return {settings.dateOrder,        settings.dateSeparator, settings.timeSeparator,
          settings.decimalSeparator, settings.timeAMString,  settings.timePMString};
}

bool ScanDate(std::string_view text, const TDateTimeLayout& layout, int32_t& dayNumber) {
  TDateTimeScanner scanner(text, layout);
  // AtEnd runs only after a complete date, and anything other than blanks left after it fails the
  // scan.
  return scanner.ScanDatePart(dayNumber) && scanner.AtEnd();
}

bool ScanTime(std::string_view text, const TDateTimeLayout& layout, int32_t& ms) {
  TDateTimeScanner scanner(text, layout);
  return scanner.ScanTimePart(ms) && scanner.AtEnd();
}

bool ScanDateTime(std::string_view text, const TDateTimeLayout& layout, double& timeStamp) {
  TDateTimeScanner scanner(text, layout);
  int32_t dayNumber, ms = 0;
  if (scanner.ScanDatePart(dayNumber)) {
    // After a date, either only blanks follow, or a time must follow and itself reach the end; a
    // failed time does not fall back to the date alone.
    if (!scanner.AtEnd() && !(scanner.ScanTimePart(ms) && scanner.AtEnd())) return false;
    timeStamp = static_cast<double>(dayNumber) * kMsPerDay + ms;
    return true;
  }
  // A text that does not start with a full date is read again from the start as a time alone; for
  // example "12:30" fails at the date separator after 12 and then gives a time of day with no day
  // part.
  scanner.Restore(0);
  if (!(scanner.ScanTimePart(ms) && scanner.AtEnd())) return false;
  timeStamp = ms;
  return true;
}

int ExpandTwoDigitYear(int year) {
  const TLocaleSettings& settings = LocaleSettings();
  const int currentYear = settings.currentYear != 0 ? settings.currentYear : ClockYear();
  // A window of 0 or less keeps the current century: with current year 3070, 7 becomes 3007.
  if (settings.twoDigitYearCenturyWindow <= 0) return year + currentYear / 100 * 100;
  const int windowStart = currentYear - settings.twoDigitYearCenturyWindow;
  // With current year 3070 and a window of 50 the window starts at 3020: 30 becomes 3030, while 10
  // first becomes 3010, falls before 3020 and moves on to 3110.
  year += windowStart / 100 * 100;
  if (year < windowStart) year += 100;
  return year;
}

int32_t StrToDate(std::string_view text) {
  int32_t dayNumber;
  if (!ScanDate(text, LocaleDateTimeLayout(), dayNumber))
    throw EConvertError(FormatMessage("'%s' is not a valid date", std::string(text)));
  return dayNumber;
}

int32_t StrToTime(std::string_view text) {
  int32_t ms;
  if (!ScanTime(text, LocaleDateTimeLayout(), ms))
    throw EConvertError(FormatMessage("'%s' is not a valid time", std::string(text)));
  return ms;
}

bool TryStrToDateTime(std::string_view text, double& timeStamp) {
  return ScanDateTime(text, LocaleDateTimeLayout(), timeStamp);
}

double StrToDateTime(std::string_view text) {
  double timeStamp;
  if (!TryStrToDateTime(text, timeStamp))
    throw EConvertError(FormatMessage("'%s' is not a valid date and time", std::string(text)));
  return timeStamp;
}

bool TryStrToFloat(std::string_view text, double& value) {
  const char separator = LocaleSettings().decimalSeparator;
  size_t pos = 0;
  bool negative = false;
  // The sign is taken off here and applied after parsing, because from_chars rejects a leading
  // '+'; with ',' as separator, "-1,5e3" becomes "1.5e3" and then -1500.
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  // Rewrite into the one form from_chars reads: no sign, '.' as separator.
  std::string plain;
  int mantissaDigits = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos, ++mantissaDigits) plain += text[pos];
  // Only the installed separator is accepted; a '.' under a ',' locale ends the mantissa, and the
  // text then fails the end check.
  if (pos < text.size() && text[pos] == separator) {
    plain += '.';
    for (++pos; pos < text.size() && IsDigit(text[pos]); ++pos, ++mantissaDigits)
      plain += text[pos];
  }
  // Digits on either side of the separator count, so ".5" and "5." pass, while a sign or a
  // separator alone does not.
  if (mantissaDigits == 0) return false;
  if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
    plain += 'e';
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) plain += text[pos++];
    int exponentDigits = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos, ++exponentDigits) plain += text[pos];
    // An exponent marker needs at least one digit, so "1e" and "1e+" fail.
    if (exponentDigits == 0) return false;
  }
  // No blanks are allowed at either end: any byte left over fails the conversion.
  if (pos != text.size()) return false;
  double parsed;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
  // from_chars reports an out-of-range error for magnitudes beyond double, as in "1e999", and that
  // fails here.
  if (error != std::errc() || end != plain.data() + plain.size()) return false;
  value = negative ? -parsed : parsed;
  return true;
}

double StrToFloat(std::string_view text) {
  double value;
  if (!TryStrToFloat(text, value))
    throw EConvertError(
        FormatMessage("'%s' is not a valid floating point value", std::string(text)));
  return value;
}

double NowTimeStamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  // Only the part below one second comes from the clock's count; the rest comes from the
  // broken-down local time. A negative remainder, for instants before the epoch, is dropped.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  const int64_t dayNumber = EncodeDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const int64_t msOfDay = local.tm_hour * kMsPerHour + local.tm_min * kMsPerMinute +
                          local.tm_sec * kMsPerSecond + (ms < 0 ? 0 : ms);
  // A day number times kMsPerDay plus the milliseconds into the local day: the same form
  // ScanDateTime produces.
  return static_cast<double>(dayNumber * kMsPerDay + msOfDay);
}

unsigned char CollationCapital(unsigned char c) {
  // Lookup in a table built at compile time, one index per byte.
  return kCapitals[c];
}

int CompareLocaleText(const char* left, size_t leftLength, const char* right, size_t rightLength,
                      bool ignoreCase) {
  const size_t common = leftLength < rightLength ? leftLength : rightLength;
  for (size_t i = 0; i < common; ++i) {
    unsigned char a = static_cast<unsigned char>(left[i]);
    unsigned char b = static_cast<unsigned char>(right[i]);
    // Both bytes are folded before comparing, so indexes ordered by CollationCapital agree with
    // searches made through this function.
    if (ignoreCase) {
      a = kCapitals[a];
      b = kCapitals[b];
    }
    // Bytes compare unsigned, so Latin-1 bytes above 0x7F sort after all ASCII.
    if (a != b) return a < b ? -1 : 1;
  }
  if (leftLength == rightLength) return 0;
  // A proper prefix sorts first: "ab" against "abc" gives -1.
  return leftLength < rightLength ? -1 : 1;
}

}  // namespace tessdb
