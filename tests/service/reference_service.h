// The reference service for tests: PHP's built-in server running reference-service/ on a free
// loopback port, with a data folder of its own that is removed afterwards.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testing_support {

class TReferenceService {
 public:
  // Starts the server and waits until it accepts connections.
  TReferenceService();
  // Stops the server (the process this object started) and removes the data folder.
  ~TReferenceService();
  TReferenceService(const TReferenceService&) = delete;
  TReferenceService& operator=(const TReferenceService&) = delete;

  // "127.0.0.1:<port>"
  std::string Host() const;
  std::string Address(const std::string& path) const { return "http://" + Host() + path; }
  const std::filesystem::path& DataFolder() const { return data_; }
  // What the server wrote (its request log and warnings).
  std::string Log() const;

 private:
  std::filesystem::path root_;
  std::filesystem::path data_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// The bytes of a JPEG file that picture readers size as width x height: its start, a frame header,
// then `tail` (bytes no reader looks at), then its end.
std::string MinimalJpeg(int width, int height, const std::string& tail = "");

// The whole content of a file, or an empty text when it does not exist.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace testing_support
