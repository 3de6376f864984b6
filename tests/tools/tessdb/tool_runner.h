// Runs the `tessdb` tool as a real process, without a controlling terminal, with the given
// standard input; stdout and stderr are captured through files of a temporary folder. A setting
// adds environment variables, or limits the size of the files the tool may write (its writes past
// the limit fail, or with the signal left on, the system kills it there).
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/tessdb/storage/temp_dir.h"

namespace tessdb::testing {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

struct ToolSetting {
  std::vector<std::pair<std::string, std::string>> environment;
  int64_t fileSizeLimit = -1;  // bytes; -1: none
  bool killAtLimit = false;    // the system's default for a write past the limit
};

inline ToolRun Tool(const TempDir& dir, std::vector<std::string> args,
                    const std::string& input = "", const ToolSetting& setting = {}) {
  args.insert(args.begin(), TESSDB_TOOL);
  const std::string inPath = dir.Write("stdin", input);
  const std::string outPath = dir.File("stdout"), errPath = dir.File("stderr");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no terminal: a password prompt reads standard input
    const int in = ::open(inPath.c_str(), O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const auto& [name, value] : setting.environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (setting.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(setting.fileSizeLimit),
                         static_cast<rlim_t>(setting.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      if (!setting.killAtLimit) ::signal(SIGXFSZ, SIG_IGN);
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(outPath), ReadFile(errPath)};
}

// Blob and memo values as CSV cells hold them.
inline std::string Base64(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
    out += digits[n >> 18];
    out += digits[n >> 12 & 63];
    out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

}  // namespace tessdb::testing
