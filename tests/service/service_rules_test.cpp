// Photo identifiers, the upload's reply test and the service's addresses.
#include <gtest/gtest.h>

#include "service/photo_id.h"
#include "service/service_address.h"
#include "service/upload_reply.h"

namespace service {
namespace {

TEST(PhotoIdTest, DrawsTenDigitsFromTheUtcTimeOfDay) {
  // Values worked out independently from the generator's definition.
  EXPECT_EQ(PhotoIdFromSeed(0), "10082263134");
  EXPECT_EQ(PhotoIdFromSeed(86399999), "17932108968");  // the last millisecond of a day
  const TClock frozen = [] { return TClockReading{2026, 12, 9, 12, 34, 56, 789}; };
  EXPECT_EQ(NewPhotoId(frozen), "14230641580");
  EXPECT_EQ(NewPhotoId(frozen), NewPhotoId(frozen));  // reseeded on every call
  // Only the time of day counts.
  const TClock otherDay = [] { return TClockReading{1999, 1, 1, 12, 34, 56, 789}; };
  EXPECT_EQ(NewPhotoId(otherDay), "14230641580");
  const std::string id = NewPhotoId();
  ASSERT_EQ(id.size(), 11u);
  EXPECT_EQ(id[0], '1');
  EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos);
}

TEST(UploadReplyTest, AcceptsOnlyALineHoldingSuccessWithItsExclamationMark) {
  const struct {
    const char* reply;
    bool accepted;
  } cases[] = {
      {"upload success!", true},
      {"Success!", false},
      {"success", false},
      {"", false},
      {"<html>\r\nFile stored.\r\nsuccess!\r\n</html>", true},
      {"one\ntwo\nsuccess! three", true},
      {"succ\r\ness!", false},
      {"SUCCESS!", false},
  };
  for (const auto& c : cases) EXPECT_EQ(UploadAccepted(c.reply), c.accepted) << c.reply;
}

TEST(ServiceAddressTest, BuildsEveryAddressFromTheBuildsHost) {
  EXPECT_FALSE(ServiceHost().empty());
  EXPECT_EQ(ServiceHost().find('/'), std::string::npos);
  EXPECT_EQ(ServiceAddress("127.0.0.1:8080", kUploadPath), "http://127.0.0.1:8080/uploads/b1.php");
  EXPECT_EQ(ServiceAddress("example.org", kRegistrationPath) + "12345678901",
            "http://example.org/mobilephotoreg.php?id1=12345678901");
}

}  // namespace
}  // namespace service
