// The photo upload's exchange end to end: the body built from the saved file, posted with the
// program's headers, arrives in PHP's $_FILES["userfile"] byte-identical and is stored; the raw
// request meets the multipart layout exactly; refusals come back without "success!".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/http_client.h"
#include "service/multipart_form_data.h"
#include "service/upload_reply.h"
#include "tests/platform/loopback_server.h"
#include "tests/service/reference_service.h"

namespace service {
namespace {

using testing_support::ReadFileBytes;

// Every byte value, and lines that look like delimiters without being one.
std::string AwkwardBytes() {
  // All 256 byte values, followed by lines that resemble multipart delimiters, so the server's
  // parsing must rely on the exact boundary.
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes + "\r\n--\r\n-----------------------------\r\n\r\n";
}

// Photos are saved under folder_/temp, and one client serves every upload in a test.
class UploadExchangeTest : public ::testing::Test {
 protected:
  UploadExchangeTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "upload-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    std::filesystem::create_directory(folder_ / "temp");
  }
  ~UploadExchangeTest() override { std::filesystem::remove_all(folder_); }

  std::string SavePhoto(const std::string& name, const std::string& bytes) {
    const std::string path = (folder_ / "temp" / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Posts one file part as the program does; returns the reply's text.
  std::string Upload(const std::string& url, const std::string& field, const std::string& path,
                     TMultiPartFormDataStream* body = nullptr) {
    // The local stream is used when the caller supplies none. A caller passes one in to control
    // its clock.
    TMultiPartFormDataStream own;
    if (!body) body = &own;
    body->AppendFilePart(field, path, "application/octet-stream");
    body->FinishBody();
    platform::THttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {"Accept: text/html, */*",
                       "User-Agent: Mozilla/3.0 (compatible; Indy Library)",
                       "Content-Type: " + body->ContentTypeHeader()};
    // The body is sent straight from the stream's memory, Size() bytes long.
    request.body = std::string_view(reinterpret_cast<const char*>(body->Memory()),
                                    static_cast<size_t>(body->Size()));
    std::string reply;
    platform::THttpEvents events;
    events.OnData = [&](std::string_view data) { reply += data; };
    // Perform's return value is ignored; callers judge the reply by its text.
    client_.Perform(request, events);
    return reply;
  }

  std::filesystem::path folder_;
  platform::THttpClient client_;
};

// The reply reports the dimensions it read from the frame header, and the stored file must match
// the upload byte for byte.
TEST_F(UploadExchangeTest, ThePhotoArrivesByteIdenticalAndIsStored) {
  testing_support::TReferenceService service;
  const std::string jpeg = testing_support::MinimalJpeg(176, 208, AwkwardBytes());
  const std::string path = SavePhoto("14230641580.jpg", jpeg);
  const std::string reply = Upload(service.Address("/uploads/b1.php"), "userfile", path);
  EXPECT_TRUE(UploadAccepted(reply)) << reply << service.Log();
  EXPECT_NE(reply.find("176 x 208"), std::string::npos) << reply;
  EXPECT_EQ(ReadFileBytes(service.DataFolder() / "photos" / "14230641580.jpg"), jpeg);

  // A second upload of the same name replaces the photo.
  const std::string other = testing_support::MinimalJpeg(1, 2);
  EXPECT_TRUE(UploadAccepted(
      Upload(service.Address("/uploads/b1.php"), "userfile", SavePhoto("14230641580.jpg", other))));
  EXPECT_EQ(ReadFileBytes(service.DataFolder() / "photos" / "14230641580.jpg"), other);
}

TEST_F(UploadExchangeTest, TheRawRequestFollowsTheMultipartLayout) {
  // The loopback peer records each raw request and answers with a fixed success reply. The fixed
  // clock below makes the boundary known in advance.
  testing_support::TLoopbackServer peer([](testing_support::TLoopbackConnection& c) {
    c.Send(testing_support::TLoopbackServer::Reply("HTTP/1.1 200 OK", "upload success!"));
  });
  const std::string jpeg = testing_support::MinimalJpeg(2, 2, AwkwardBytes());
  const std::string path = SavePhoto("10082263134.jpg", jpeg);
  TMultiPartFormDataStream body([] { return TClockReading{2026, 12, 9, 14, 5, 7, 42}; });
  Upload(peer.Address("/uploads/b1.php"), "userfile", path, &body);

  const std::string raw = peer.Requests().at(0);
  const std::string boundary = std::string(27, '-') + "120926140507042";
  const std::string expectedBody =
      "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"userfile\"; filename=\"" +
      path + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + jpeg + "\r\n--" + boundary +
      "--\r\n";
  EXPECT_TRUE(raw.starts_with("POST /uploads/b1.php HTTP/1.1\r\n"));
  // The header runs up to and including the CR LF that ends its last line. Adding 2 more skips the
  // blank line's CR LF, leaving exactly the body.
  const std::string header = raw.substr(0, raw.find("\r\n\r\n") + 2);
  EXPECT_NE(header.find("\r\nContent-Type: multipart/form-data; boundary=" + boundary + "\r\n"),
            std::string::npos);
  // Content-Length must equal the expected body's byte count.
  EXPECT_NE(header.find("\r\nContent-Length: " + std::to_string(expectedBody.size()) + "\r\n"),
            std::string::npos);
  EXPECT_EQ(raw.substr(header.size() + 2), expectedBody);
}

// The cases are a wrong field name, an empty file, non-JPEG bytes and a name that is not an
// identifier. Each reply must contain "refused" and fail UploadAccepted.
TEST_F(UploadExchangeTest, RefusalsLackSuccessAndStoreNothing) {
  testing_support::TReferenceService service;
  const std::string url = service.Address("/uploads/b1.php");
  const struct {
    const char* what;
    std::string field;
    std::string name;
    std::string bytes;
  } cases[] = {
      {"no userfile field", "otherfield", "12345678901.jpg", testing_support::MinimalJpeg(4, 4)},
      {"empty file", "userfile", "12345678901.jpg", ""},
      {"not a JPEG", "userfile", "12345678901.jpg", "GIF89a not a jpeg at all"},
      {"not an identifier", "userfile", "photo.jpg", testing_support::MinimalJpeg(4, 4)},
  };
  for (const auto& c : cases) {
    // Every case saves under the name it lists, replacing any earlier file of that name in temp.
    const std::string reply = Upload(url, c.field, SavePhoto(c.name, c.bytes));
    EXPECT_FALSE(UploadAccepted(reply)) << c.what << ": " << reply;
    EXPECT_NE(reply.find("refused"), std::string::npos) << c.what << ": " << reply;
  }
  const auto photos = service.DataFolder() / "photos";
  // No refused upload may leave a photo behind, whether or not the photos folder was ever created.
  EXPECT_TRUE(!std::filesystem::exists(photos) || std::filesystem::is_empty(photos));
}

}  // namespace
}  // namespace service
