/*
 * Reads a named file wholly into memory, or only checks that it can be opened for reading. InputFd
 * opens the path read-only with close-on-exec, rejects a failed open, a failed fstat or a folder,
 * and closes the descriptor when it goes out of scope. Every failure is thrown as a ToolError of
 * the form "Cannot read KIND 'PATH': REASON", the reason being strerror's text or a fixed phrase.
 */
#include "tools/tessdb/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/tessdb/commands.h"

namespace tessdb_tool {
namespace {

// An open descriptor of a regular file, closed however the caller ends.
class InputFd {
 public:
  // The open and fstat failures report errno's text, and a folder is rejected even though opening
  // it for reading can succeed.
  InputFd(const std::string& path, const std::string& kind) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) Fail(path, kind, std::strerror(errno));
    struct stat status {};
    if (::fstat(fd_, &status) != 0) Fail(path, kind, std::strerror(errno));
    if (S_ISDIR(status.st_mode)) Fail(path, kind, "it is a folder");
  }
  ~InputFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  InputFd(const InputFd&) = delete;
  InputFd& operator=(const InputFd&) = delete;
  int Fd() const { return fd_; }

  [[noreturn]] void Fail(const std::string& path, const std::string& kind,
                         const std::string& reason) {
    throw ToolError("Cannot read " + kind + " '" + path + "': " + reason);
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::string ReadInputFile(const std::string& path, const std::string& kind) {
  InputFd file(path, kind);
  std::string content;
  // The file is read in 64 KiB chunks appended to content, so the whole file ends up in memory.
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.Fd(), buffer, sizeof buffer);
    // A read interrupted by a signal is retried, and any other failure throws. A read of zero
    // bytes marks the end, so an empty file yields the empty text.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) file.Fail(path, kind, std::strerror(errno));
    if (n == 0) return content;
    content.append(buffer, static_cast<size_t>(n));
  }
}

// The descriptor is opened, checked and closed at once; only the exception matters to the caller.
void RequireReadableFile(const std::string& path, const std::string& kind) {
  InputFd file(path, kind);
}

}  // namespace tessdb_tool
