// A fresh temporary folder per test (or benchmark run), removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tessdb::testing {

class TempDir {
 public:
  // mkdtemp creates a directory with a unique name and writes that name into the buffer in place
  // of the trailing XXXXXX; std::string::data() gives a writable buffer.
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessdb-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    // Through the error_code overload a folder that cannot be removed raises no exception from the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Copying is deleted so that only one object removes the folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string file = File(name);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when its name is returned. An existing file of that name is overwritten.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::filesystem::path path_;
};

// Reads the whole file in binary. A file that cannot be opened yields an empty string.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tessdb::testing
