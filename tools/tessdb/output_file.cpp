#include "tools/tessdb/output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "tools/tessdb/commands.h"

namespace tessdb_tool {

NewOutputFile::NewOutputFile(std::string path) : path_(std::move(path)) {
  if (platform::FileExists(path_)) throw ToolError("File '" + path_ + "' already exists");
  std::string pattern = path_ + ".tmp-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) Fail(std::strerror(errno));
  // mkstemp makes the file private; the export gets the permissions of any new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) {
    // The private permissions stay; the export itself is unharmed.
  }
  ::close(fd);
  temporary_ = pattern;
}

NewOutputFile::~NewOutputFile() {
  if (stream_.is_open()) stream_.close();
  if (!committed_) ::unlink(temporary_.c_str());
}

std::ofstream& NewOutputFile::Stream() {
  if (!stream_.is_open()) {
    stream_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!stream_) Fail(std::strerror(errno));
  }
  return stream_;
}

void NewOutputFile::Commit() {
  if (stream_.is_open()) {
    stream_.close();
    if (!stream_) Fail("writing failed");
  }
  const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    Fail(std::strerror(error));
  }
  ::close(fd);
  // A link fails where a rename would replace a file made meanwhile.
  if (::link(temporary_.c_str(), path_.c_str()) != 0) {
    if (errno == EEXIST) throw ToolError("File '" + path_ + "' already exists");
    Fail(std::strerror(errno));
  }
  ::unlink(temporary_.c_str());
  committed_ = true;
}

void NewOutputFile::Fail(const std::string& reason) const {
  throw ToolError("Cannot write file '" + path_ + "': " + reason);
}

}  // namespace tessdb_tool
