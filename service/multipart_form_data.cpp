/*
 * Builds a multipart/form-data body in memory. The constructor fixes the boundary from one clock
 * reading. Each Append call writes a part's header text and then the whole of its data. FinishBody
 * writes the closing delimiter and rewinds, so the body can be read out from its start. File parts
 * go through a small read-only stream over an opened file, so files and other streams share one
 * path into the body.
 */
#include "service/multipart_form_data.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "platform/file_system.h"

namespace service {
namespace {

constexpr char kCrLf[] = "\r\n";

// A read-only stream over an open file, so that a file part is read straight into the part's
// buffer.
class TFileReadStream : public tessdb::TStream {
 public:
  // position_ starts at 0, so the first Read takes the file from its beginning.
  explicit TFileReadStream(platform::File file) : file_(std::move(file)) {}

  int64_t Read(void* buffer, int64_t count) override {
    // Reads at the tracked offset and advances by what was actually read, so a short read near the
    // end leaves the position at the end.
    const int64_t done = file_.ReadAt(position_, buffer, count);
    position_ += done;
    return done;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, tessdb::TSeekOrigin origin) override {
    switch (origin) {
      case tessdb::TSeekOrigin::soBeginning:
        position_ = offset;
        break;
      case tessdb::TSeekOrigin::soCurrent:
        position_ += offset;
        break;
      case tessdb::TSeekOrigin::soEnd:
        // Offsets from the end are added to the current file size: offset 0 gives the size, one
        // past the last byte.
        position_ = file_.Size() + offset;
        break;
    }
    return position_;
  }
  int64_t Size() override { return file_.Size(); }
  void SetSize(int64_t) override {}

 private:
  platform::File file_;
  int64_t position_ = 0;
};

}  // namespace

std::string FormatBoundary(const TClockReading& t) {
  char digits[32];
  // Each field is cut to its last digits so the widths stay fixed: month 3 prints as 03,
  // millisecond 42 as 042, year 2031 as 31, giving 15 digits after the 27 hyphens.
  std::snprintf(digits, sizeof digits, "%02d%02d%02d%02d%02d%02d%03d", t.month % 100, t.day % 100,
                t.year % 100, t.hour % 100, t.minute % 100, t.second % 100, t.millisecond % 1000);
  return std::string(27, '-') + digits;
}

TMultiPartFormDataStream::TMultiPartFormDataStream(const TClock& localClock)
    : boundary_(FormatBoundary(localClock())) {}

std::string TMultiPartFormDataStream::ContentTypeHeader() const {
  return "multipart/form-data; boundary=" + boundary_;
}

void TMultiPartFormDataStream::WriteText(const std::string& text) {
  WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TMultiPartFormDataStream::AppendStreamPart(const std::string& fieldName,
                                                const std::string& fileName,
                                                const std::string& contentType,
                                                tessdb::TStream& source) {
  const int64_t size = source.Size();
  WriteText(std::string(kCrLf) + "--" + boundary_ + kCrLf +
            "Content-Disposition: form-data; name=\"" + fieldName + "\"" + "; filename=\"" +
            fileName + "\"" + kCrLf + "Content-Type: " + contentType + kCrLf + kCrLf);
  // Rewinding first means the part holds the whole source, whatever was read from it before.
  source.SetPosition(0);
  // The source's Size() bytes are held once more in this buffer before being copied into the body.
  std::vector<char> buffer(static_cast<size_t>(size));
  source.ReadBuffer(buffer.data(), size);
  WriteBuffer(buffer.data(), size);
}

void TMultiPartFormDataStream::AppendFilePart(const std::string& fieldName,
                                              const std::string& fileName,
                                              const std::string& contentType) {
  // optional lets the stream be built inside try yet used after it.
  std::optional<TFileReadStream> file;
  try {
    file.emplace(platform::File::Open(fileName, platform::FileAccess::kRead,
                                      platform::FileShare::kDenyWrite));
  } catch (const platform::FileError& error) {
    // Only opening is wrapped: the message gains the file name ahead of the platform's text, and
    // no header has been written yet, which keeps the stream unchanged.
    throw platform::FileError("Cannot open file \"" + fileName + "\". " + error.what());
  }
  AppendStreamPart(fieldName, fileName, contentType, *file);
}

void TMultiPartFormDataStream::FinishBody() {
  WriteText(std::string(kCrLf) + "--" + boundary_ + "--" + kCrLf);
  // Any Append called after this writes from position 0.
  SetPosition(0);
}

}  // namespace service
