// The new-device request's target and reply test.
#include <gtest/gtest.h>

#include "service/new_device_request.h"

namespace service {
namespace {

// Only the space byte becomes %20. Reserved characters, tabs and bytes above 0x7F pass through
// unchanged.
TEST(NewDeviceRequestTest, EncodeSpacesReplacesSpacesOnly) {
  EXPECT_EQ(EncodeSpaces("Nokia N95"), "Nokia%20N95");
  EXPECT_EQ(EncodeSpaces("  N95"), "%20%20N95");
  EXPECT_EQ(EncodeSpaces("a&b=c#d%e+f\t\xE9"), "a&b=c#d%e+f\t\xE9");
  EXPECT_EQ(EncodeSpaces(""), "");
}

// Unlike EncodeSpaces, the target percent-encodes &, =, %, #, +, quotes, control bytes and bytes
// above 0x7F in upper-case hex. So "A&email=x" stays inside newmodel instead of adding a
// parameter. The email is encoded the same way, with @ kept.
TEST(NewDeviceRequestTest, TargetCarriesEachValueAsOneQueryValue) {
  const struct {
    const char* model;
    const char* email;
    const char* target;
  } cases[] = {
      {"Nokia N95", "a@b.org", "newmodel=Nokia%20N95&email=a@b.org"},
      {"  N95", "", "newmodel=%20%20N95&email="},
      {"", "my mail@b.org", "newmodel=&email=my%20mail@b.org"},
      {"A&email=x", "a@b", "newmodel=A%26email%3Dx&email=a@b"},
      {"50% #1+2", "x", "newmodel=50%25%20%231%2B2&email=x"},
      {"Sony\xE9 \"K\"\t<1>\r\n", "x", "newmodel=Sony%E9%20%22K%22%09%3C1%3E%0D%0A&email=x"},
      {"a\\b^c`d{e|f}", "x", "newmodel=a%5Cb%5Ec%60d%7Be%7Cf%7D&email=x"},
      // Kept as typed: letters, digits and the characters a query value may hold.
      {"Moto-RAZR_v3.i~!$'()*,;:@/?", "x", "newmodel=Moto-RAZR_v3.i~!$'()*,;:@/?&email=x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NewDeviceRequestTarget(c.model, c.email),
              std::string("/000jngtirp/requestnew.php?") + c.target)
        << c.model;
  }
}

// The test is a case-sensitive substring search for "ok", so "Book" matches and "OK" does not.
TEST(NewDeviceRequestTest, AnyReplyHoldingLowerCaseOkIsAnAcknowledgement) {
  EXPECT_TRUE(NewDeviceRequestAcknowledged("ok\n"));
  EXPECT_TRUE(NewDeviceRequestAcknowledged("Book not found"));
  EXPECT_FALSE(NewDeviceRequestAcknowledged("OK"));
  EXPECT_FALSE(NewDeviceRequestAcknowledged("Ok, o k"));
  EXPECT_FALSE(NewDeviceRequestAcknowledged(""));
}

}  // namespace
}  // namespace service
