/*
 * Tests Trim and the integer parsers, covering which texts they accept and the exact EConvertError
 * message given for everything else.
 */
#include "tessdb/core/text_convert.h"

#include <gtest/gtest.h>

#include "tessdb/core/exceptions.h"

namespace tessdb {
namespace {

TEST(TextConvert, TrimRemovesBlanksAndControlCharactersAtBothEnds) {
  EXPECT_EQ(Trim(" 176 "), "176");
  EXPECT_EQ(Trim("\t a b\r\n"), "a b");
  EXPECT_EQ(Trim("   "), "");
}

TEST(TextConvert, StrToIntAcceptsTheToolkitForms) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Leading blanks and a sign are accepted, and hex may be written with "$" or "0x": "$1F" gives
  // 31 and "0x10" gives 16. Both ends of the int32 range parse exactly.
  const Case cases[] = {{"176", 176},
                        {"-5", -5},
                        {"+7", 7},
                        {"  12", 12},
                        {"$1F", 31},
                        {"0x10", 16},
                        {"2147483647", 2147483647},
                        {"-2147483648", INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
}

TEST(TextConvert, StrToIntRefusesEverythingElseWithTheConversionMessage) {
  // Trailing blanks are refused, and so are values one past either limit and prefixes with no
  // digits after them.
  for (const char* text :
       {"", " ", "abc", "12 ", "1.5", "2147483648", "-2147483649", "$", "--1", "0x"}) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& e) {
      // The message quotes the input unchanged, blanks included.
      EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid integer value");
    }
  }
}

}  // namespace
}  // namespace tessdb
