// The reference service's other addresses: the registration page and its form, the published
// catalog, the new-device request, and that no path or identifier reaches a file outside its data
// folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/http_client.h"
#include "tests/service/reference_service.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TReferenceService;

// The HTTP status and the concatenated body of one exchange.
struct TReply {
  int status = 0;
  std::string body;
};

// Sends one request and appends each body chunk as it arrives. If the client throws THttpError,
// that error's status is recorded instead, so tests can compare 400 or 404 as values. The form is
// sent only for POST, as a URL-encoded body.
TReply Exchange(const std::string& url, const std::string& method = "GET",
                const std::string& form = "") {
  platform::THttpClient client;
  platform::THttpRequest request;
  request.method = method;
  request.url = url;
  if (method == "POST") {
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    request.body = form;
  }
  TReply reply;
  platform::THttpEvents events;
  events.OnData = [&](std::string_view data) { reply.body += data; };
  try {
    reply.status = client.Perform(request, events);
  } catch (const platform::THttpError& error) {
    reply.status = error.Status();
  }
  return reply;
}

// Creates any missing parent folders first, so files can be placed straight into data subfolders.
void Store(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The page must take the size 176 x 208 from the stored JPEG's frame header.
TEST(ReferenceServiceTest, RegistrationPageShowsThePhotoAndRecordsThePhone) {
  TReferenceService service;
  const std::string jpeg = testing_support::MinimalJpeg(176, 208);
  Store(service.DataFolder() / "photos" / "14230641580.jpg", jpeg);

  const TReply page = Exchange(service.Address("/mobilephotoreg.php?id1=14230641580"));
  EXPECT_EQ(page.status, 200) << service.Log();
  EXPECT_NE(page.body.find("src=\"/photo.php?id=14230641580\" width=\"176\" height=\"208\""),
            std::string::npos)
      << page.body;
  EXPECT_NE(page.body.find("<input name=\"phone\""), std::string::npos);
  EXPECT_EQ(Exchange(service.Address("/photo.php?id=14230641580")).body, jpeg);

  // The form value decodes to "+49 170 1234567": %2B is a plus sign and + is a space.
  const TReply sent = Exchange(service.Address("/mobilephotoreg.php?id1=14230641580"), "POST",
                               "phone=%2B49+170+1234567");
  EXPECT_EQ(sent.status, 200);
  EXPECT_NE(sent.body.find("will be sent to +49 170 1234567"), std::string::npos) << sent.body;
  // A phone holding markup and a newline is refused with 400 and not echoed back.
  const TReply bad = Exchange(service.Address("/mobilephotoreg.php?id1=14230641580"), "POST",
                              "phone=%3Cscript%3E%0A14230641580");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body.find("<script>"), std::string::npos);
  const std::string sends = ReadFileBytes(service.DataFolder() / "sends.log");
  EXPECT_NE(sends.find("\t14230641580\t+49 170 1234567\n"), std::string::npos) << sends;
  // Only the valid POST was logged, so sends.log holds exactly one line.
  EXPECT_EQ(std::count(sends.begin(), sends.end(), '\n'), 1);

  const TReply missing = Exchange(service.Address("/mobilephotoreg.php?id1=19999999999"));
  EXPECT_EQ(missing.status, 404);
}

// Until the catalog file is stored, its address answers 404. The catalog text is built with an
// explicit length so its NUL and control bytes are kept.
TEST(ReferenceServiceTest, PublishesTheCatalogAndItsVersion) {
  TReferenceService service;
  EXPECT_EQ(Exchange(service.Address("/000jngtirp/tem.alo")).status, 404);
  const std::string catalog("TessDB\0\x01\x02 catalog bytes", 22);
  Store(service.DataFolder() / "catalog" / "tem.alo", catalog);
  Store(service.DataFolder() / "catalog" / "alohaversion.txt", "1.3\r\n");
  // The version file comes back verbatim, CR LF included.
  EXPECT_EQ(Exchange(service.Address("/000jngtirp/alohaversion.txt")).body, "1.3\r\n");
  const TReply download = Exchange(service.Address("/000jngtirp/tem.alo"));
  EXPECT_EQ(download.status, 200);
  EXPECT_EQ(download.body, catalog);
}

TEST(ReferenceServiceTest, RecordsANewDeviceRequestAndAnswersOk) {
  TReferenceService service;
  const TReply reply = Exchange(
      service.Address("/000jngtirp/requestnew.php?newmodel=Nokia%20N95%0Aforged&email=a@b.c"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "ok\n");
  const std::string requests = ReadFileBytes(service.DataFolder() / "requests.log");
  EXPECT_TRUE(requests.ends_with("\tNokia N95 forged\ta@b.c\n")) << requests;
}

// Each path tries to step out of the data folder, pass a non-scalar or malformed identifier, or
// fetch a script or data file directly. Every reply must be 404, with neither the secret nor PHP
// source in its body.
TEST(ReferenceServiceTest, NoAddressReachesAFileOutsideTheDataFolder) {
  TReferenceService service;
  // A file beside the data folder that a traversal would reach.
  Store(service.DataFolder().parent_path() / "secret.jpg", "SECRET");
  Store(service.DataFolder() / "photos" / "12345678901.jpg", testing_support::MinimalJpeg(1, 1));
  const char* paths[] = {
      "/photo.php?id=../secret",
      "/photo.php?id=..%2Fsecret",
      "/photo.php?id=12345678901/../../secret",
      "/photo.php?id[]=12345678901",
      "/photo.php?id=1234567890",
      "/mobilephotoreg.php?id1=../../secret",
      "/mobilephotoreg.php?id1=%2e%2e%2fsecret",
      "/router.php",
      "/handlers/common.php",
      "/%2e%2e/secret.jpg",
      "/000jngtirp/%2e%2e/%2e%2e/secret.jpg",
      "/uploads/",
      "/data/photos/12345678901.jpg",
  };
  for (const char* path : paths) {
    const TReply reply = Exchange(service.Address(path));
    EXPECT_EQ(reply.status, 404) << path << ": " << reply.body;
    EXPECT_EQ(reply.body.find("SECRET"), std::string::npos) << path;
    EXPECT_EQ(reply.body.find("<?php"), std::string::npos) << path;
  }
}

}  // namespace
