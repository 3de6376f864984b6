/*
 * Checks the locale-dependent conversions: float parsing with a chosen decimal separator and
 * two-digit years in a century window. It also covers date and time scanning in a TDateTimeLayout,
 * the messages of the throwing converters, byte collation with Latin-1 case folding, and the
 * current time stamp. Each table case installs its own TLocaleSettings through a TLocaleOverride
 * whose scope is that single loop iteration.
 */
#include "platform/locale.h"

#include <gtest/gtest.h>
#include <cmath>

#include "tessdb/core/date_time.h"
#include "tessdb/core/exceptions.h"
#include "tests/platform/locale_override.h"

namespace tessdb {
namespace {

using test::SettingsInYear;
using test::TLocaleOverride;

TEST(Locale, FloatTextFollowsTheDecimalSeparator) {
  struct Case {
    const char* text;
    char separator;
    bool ok;
    double value;
  };
  // The cases pin these rules: exponents take either case and a sign, and a separator may have
  // digits on only one side. Rejected inputs are an empty text, a lone sign, a bare exponent, a
  // second separator, a trailing space, an out-of-range 1e400, "inf", and the separator of the
  // other setting.
  const Case cases[] = {
      {"1.5", '.', true, 1.5},  {"-2", '.', true, -2},       {"+4", '.', true, 4},
      {"1E3", '.', true, 1000}, {"1e-2", '.', true, 0.01},   {".5", '.', true, 0.5},
      {"5.", '.', true, 5},     {"2.5E+1", '.', true, 25},   {"", '.', false, 0},
      {"-", '.', false, 0},     {"1E", '.', false, 0},       {"1.2.3", '.', false, 0},
      {"abc", '.', false, 0},   {"1e400", '.', false, 0},    {"1,5", '.', false, 0},
      {"1 ", '.', false, 0},    {"inf", '.', false, 0},      {"1,5", ',', true, 1.5},
      {"1.5", ',', false, 0},   {"-0,25E1", ',', true, -2.5}};
  for (const auto& c : cases) {
    TLocaleSettings settings;
    settings.decimalSeparator = c.separator;
    TLocaleOverride locale(settings);
    double value = 0;
    EXPECT_EQ(TryStrToFloat(c.text, value), c.ok) << c.text;
    if (c.ok) {
      // EXPECT_DOUBLE_EQ allows a few units of rounding, since values such as 0.01 have no exact
      // binary form.
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
  try {
    // The throwing form quotes the rejected text in its message.
    StrToFloat("1E");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'1E' is not a valid floating point value");
  }
}

TEST(Locale, TwoDigitYearsLandInTheCenturyWindow) {
  struct Case {
    int currentYear, window, year, expected;
  };
  // Every case fits one rule: the result is the first year at or after the current year minus the
  // window that ends in the given two digits. With 2026 and window 50, the range starts at 1976,
  // so 76 gives 1976 and 75 gives 2075. With window 10, it starts at 2016, so 15 jumps to 2115.
  const Case cases[] = {{2026, 50, 0, 2000},  {2026, 50, 75, 2075}, {2026, 50, 76, 1976},
                        {2026, 50, 99, 1999}, {2026, 50, 4, 2004},  {2026, 0, 99, 2099},
                        {2026, 10, 15, 2115}, {2026, 10, 16, 2016}, {2026, 10, 14, 2114}};
  for (const auto& c : cases) {
    TLocaleSettings settings = SettingsInYear(c.currentYear);
    settings.twoDigitYearCenturyWindow = c.window;
    TLocaleOverride locale(settings);
    EXPECT_EQ(ExpandTwoDigitYear(c.year), c.expected) << c.year << " window " << c.window;
  }
}

TEST(Locale, DateAndTimeTextsInALayout) {
  TLocaleOverride locale(SettingsInYear(2026));
  // Day numbers count one per day, and the case "1/1/0004" expecting 1096 pins the origin. Years 1
  // to 3 hold 1095 days, so 1 January of year 1 is day 1.
  const int32_t march15 = static_cast<int32_t>(EncodeDayNumber(2004, 3, 15));
  // The default layout reads month, day, year with '/' as the cases show.
  TDateTimeLayout mdy;
  // The cases use these fields as the order, date separator, time separator, fraction separator
  // and the two day-half words.
  TDateTimeLayout dmy{TDateOrder::doDMY, '.', ':', ',', "vorm.", "nachm."};
  TDateTimeLayout ymd{TDateOrder::doYMD, '-', ':', '.', "AM", "PM"};
  struct Case {
    const char* text;
    const TDateTimeLayout* layout;
    bool ok;
    int32_t day;
  };
  // February 29 is valid only in a leap year, and 2/29/2004 lies 15 days before March 15. Spaces
  // around the fields are allowed, and "04" expands to 2004 under the 2026 settings. A missing
  // year, a time after the date, a five-digit year and month 0 are all rejected.
  const Case dates[] = {{"3/15/2004", &mdy, true, march15}, {" 3 / 15 / 04 ", &mdy, true, march15},
                        {"15.3.2004", &dmy, true, march15}, {"2004-3-15", &ymd, true, march15},
                        {"04-03-15", &ymd, true, march15},  {"15/3/2004", &mdy, false, 0},
                        {"2/29/2003", &mdy, false, 0},      {"2/29/2004", &mdy, true, march15 - 15},
                        {"3/15", &mdy, false, 0},           {"3/15/2004 1:00", &mdy, false, 0},
                        {"1/1/20045", &mdy, false, 0},      {"1/1/0004", &mdy, true, 1096},
                        {"0/1/2004", &mdy, false, 0},       {"", &mdy, false, 0}};
  for (const auto& c : dates) {
    int32_t day = 0;
    EXPECT_EQ(ScanDate(c.text, *c.layout, day), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(day, c.day) << c.text;
    }
  }
  struct TimeCase {
    const char* text;
    const TDateTimeLayout* layout;
    bool ok;
    int32_t ms;
  };
  // Results are in milliseconds. "1:02:03.4" is 3600000 + 120000 + 3000 + 4, so the fraction
  // digits count as milliseconds, not tenths. With a day-half word, the hour must lie in 1 to 12,
  // and 12 AM is midnight. The word may come first, and a layout accepts both its own words and
  // AM/PM.
  const TimeCase times[] = {{"10", &mdy, true, 36000000},
                            {"1:02:03.4", &mdy, true, 3723004},
                            {"10:00 PM", &mdy, true, 79200000},
                            {"pm 10:00", &mdy, true, 79200000},
                            {"12:00 AM", &mdy, true, 0},
                            {"12:30pm", &mdy, true, 45000000},
                            {"13:00 PM", &mdy, false, 0},
                            {"0:10 AM", &mdy, false, 0},
                            {"24:00", &mdy, false, 0},
                            {"1:60", &mdy, false, 0},
                            {"1:", &mdy, false, 0},
                            {"1:02:03,5", &dmy, true, 3723005},
                            {"2:00 nachm.", &dmy, true, 50400000},
                            {"2:00 PM", &dmy, true, 50400000},
                            {"AM", &mdy, false, 0},
                            {"1:02 AM PM", &mdy, false, 0}};
  for (const auto& c : times) {
    int32_t ms = 0;
    EXPECT_EQ(ScanTime(c.text, *c.layout, ms), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(ms, c.ms) << c.text;
    }
  }
  double stamp = 0;
  ASSERT_TRUE(ScanDateTime("3/15/2004 1:02 PM", mdy, stamp));
  // 1:02 PM is 13:02, which is 46920000 ms added to the day's start.
  EXPECT_EQ(stamp, static_cast<double>(march15) * kMsPerDay + 46920000);
  ASSERT_TRUE(ScanDateTime("3/15/2004", mdy, stamp));
  EXPECT_EQ(stamp, static_cast<double>(march15) * kMsPerDay);
  ASSERT_TRUE(ScanDateTime("1:02", mdy, stamp));
  // A time without a date lands on day 0.
  EXPECT_EQ(stamp, 3720000);
  EXPECT_FALSE(ScanDateTime("3/15/2004 x", mdy, stamp));
}

TEST(Locale, ConversionsRaiseThePlatformMessages) {
  struct Case {
    const char* text;
    int kind;
    const char* message;
  };
  // The kind chooses StrToDate, StrToTime or StrToDateTime, and each message names what was
  // expected.
  const Case cases[] = {{"10:00", 0, "'10:00' is not a valid date"},
                        {"3/15/2004", 1, "'3/15/2004' is not a valid time"},
                        {"x", 2, "'x' is not a valid date and time"}};
  for (const auto& c : cases) {
    try {
      if (c.kind == 0) StrToDate(c.text);
      if (c.kind == 1) StrToTime(c.text);
      if (c.kind == 2) StrToDateTime(c.text);
      ADD_FAILURE() << c.text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(Locale, CollationOrdersBytesAndFoldsLatin1Case) {
  struct Case {
    const char* left;
    const char* right;
    bool ignoreCase;
    int sign;
  };
  // Octal escapes: "\351" is "é", "\311" "É".
  const Case cases[] = {
      {"a", "b", false, -1},
      {"B", "a", false, -1},
      {"B", "a", true, 1},
      {"abc", "ABC", true, 0},
      {"abc", "ABC", false, 1},
      {"ab", "abc", false, -1},
      {"", "", false, 0},
      {"\351", "z", false, 1},
      // Latin-1 letters fold too ("école" is "ÉCOLE", "Àþ" is "àÞ"), but not "×" and "÷"; "ß"
      // and "ÿ" have no capital; a folded small letter sorts among the capitals.
      {"\351cole", "\311COLE", true, 0},
      {"\351cole", "\311COLE", false, 1},
      {"\300\376", "\340\336", true, 0},
      {"\327", "\367", true, -1},
      {"\337", "\377", true, -1},
      {"\351b", "\312a", true, -1},
      {"\351", "\337", true, -1},
      {"\351", "\337", false, 1}};
  // Folding maps small letters to capitals. So with folding, "\351" becomes 0xC9 and sorts before
  // "\337" (0xDF, which has no capital). Without folding, 0xE9 sorts after 0xDF.
  for (const auto& c : cases) {
    const int result =
        CompareLocaleText(c.left, strlen(c.left), c.right, strlen(c.right), c.ignoreCase);
    // Any magnitude is reduced to -1, 0 or 1, so only the sign is pinned.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.left << " " << c.right;
  }
}

TEST(Locale, NowIsAPlausibleLocalTimeStamp) {
  const double now = NowTimeStamp();
  // The time stamp is in milliseconds, the same scale as kMsPerDay, so the division gives a day
  // number.
  const TCalendarDate date = DecodeDayNumber(static_cast<int64_t>(now) / kMsPerDay);
  EXPECT_GE(date.year, 2024);
  EXPECT_LE(date.year, 2100);
}

}  // namespace
}  // namespace tessdb
