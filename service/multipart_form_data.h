// The body of a multipart/form-data request holding file parts, built in memory, with the value
// its request's Content-Type header must carry.
//
// Layout of each part, appended at the current position: CR LF, "--" boundary CR LF,
// `Content-Disposition: form-data; name="<field>"; filename="<file>"` CR LF,
// "Content-Type: <type>" CR LF CR LF, the data unchanged. FinishBody closes the body with
// CR LF "--" boundary "--" CR LF. The CR LF that opens a part also ends the data of the part
// before it. Names and types are written as given: nothing is quoted, escaped or encoded.
//
// The boundary is 27 hyphens and the local time of creation as "mmddyyhhnnsszzz" (month, day,
// two-digit year, hour, minute, second, millisecond): bodies made within one millisecond share
// their boundary.
#pragma once

#include <string>

#include "service/clock.h"
#include "tessdb/core/stream.h"

namespace service {

// The boundary for a stream created at the given local time.
std::string FormatBoundary(const TClockReading& localTime);

class TMultiPartFormDataStream : public tessdb::TMemoryStream {
 public:
  explicit TMultiPartFormDataStream(const TClock& localClock = LocalClock);

  const std::string& Boundary() const { return boundary_; }
  // "multipart/form-data; boundary=" followed by the boundary.
  std::string ContentTypeHeader() const;

  // Writes a part whose data is the whole of source, read from its beginning.
  void AppendStreamPart(const std::string& fieldName, const std::string& fileName,
                        const std::string& contentType, tessdb::TStream& source);
  // Writes a part whose data is the file named fileName, opened for reading while others may read
  // it but not write it. A file that cannot be opened raises platform::FileError and leaves the
  // stream unchanged.
  void AppendFilePart(const std::string& fieldName, const std::string& fileName,
                      const std::string& contentType);
  // Writes the closing delimiter and puts the position back at 0, ready to be sent.
  void FinishBody();

 private:
  void WriteText(const std::string& text);

  std::string boundary_;
};

}  // namespace service
