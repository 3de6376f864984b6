// A file the tool writes whole (an export): it is made under a temporary name in the same folder
// and takes its name only once complete, never replacing an existing file; a file left unfinished
// (an error, the object destroyed before Commit) is removed. Failures are ToolErrors naming the
// file and the operating system's reason.
#pragma once

#include <fstream>
#include <string>

namespace tessdb_tool {

class NewOutputFile {
 public:
  // Fails with "File '<path>' already exists" when it does.
  explicit NewOutputFile(std::string path);
  ~NewOutputFile();
  NewOutputFile(const NewOutputFile&) = delete;
  NewOutputFile& operator=(const NewOutputFile&) = delete;

  // The file being written, empty and closed (for writers that open it themselves).
  const std::string& TemporaryPath() const { return temporary_; }
  // The temporary file opened for writing bytes.
  std::ofstream& Stream();
  // Flushes and closes the stream, syncs the file and gives it its name.
  void Commit();

 private:
  [[noreturn]] void Fail(const std::string& reason) const;

  std::string path_;
  std::string temporary_;
  std::ofstream stream_;
  bool committed_ = false;
};

}  // namespace tessdb_tool
