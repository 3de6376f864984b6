#include "tools/tessdb/table_access.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "tessdb/access/database.h"
#include "tessdb/access/login_prompt.h"
#include "tessdb/core/exceptions.h"
#include "tessdb/core/same_text.h"
#include "tessdb/storage/file_io.h"
#include "tools/tessdb/commands.h"
#include "tools/tessdb/input_file.h"
#include "tools/tessdb/latin1.h"

namespace tessdb_tool {
namespace {

// Restores the terminal's echo however the read ends.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    active_ = ::isatty(fd) != 0 && ::tcgetattr(fd, &saved_) == 0;
    if (active_) {
      termios quiet = saved_;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  bool active_ = false;
  termios saved_{};
};

// The engine shows an unknown index name in primary order; the tool names the mistake instead.
void RequireIndex(tessdb::TTessTable& table, const std::string& tableName,
                  const std::string& indexName) {
  std::string names;
  for (const tessdb::TIndexDef& index : table.IndexDefs()) {
    if (tessdb::SameText(index.name, indexName)) return;
    names += (names.empty() ? "" : ", ") + Latin1ToUtf8(index.name);
  }
  table.Close();
  throw ToolError("Table '" + Latin1ToUtf8(tableName) + "' has no index '" +
                  Latin1ToUtf8(indexName) + "' (" +
                  (names.empty() ? "it has no indexes" : "its indexes: " + names) + ")");
}

}  // namespace

void AddPasswordOptions(CLI::App& command, PasswordOptions& options) {
  command
      .add_option("--password", options.password,
                  std::string("Password of an encrypted database (default: the environment "
                              "variable ") +
                      kPasswordVariable + ")")
      ->envname(kPasswordVariable);
  command.add_flag("--ask-password", options.askPassword,
                   "Ask for the password on the terminal (without echo), or read it from "
                   "standard input when that is not a terminal");
}

std::optional<std::string> ReadPasswordFromTerminal(const std::string& databasePath) {
  int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  const bool ownFd = fd >= 0;
  if (!ownFd) fd = STDIN_FILENO;
  // Without a terminal (a pipe feeds the password) nothing is shown: stderr stays for errors.
  const int promptFd = ownFd ? fd : (::isatty(STDERR_FILENO) != 0 ? STDERR_FILENO : -1);
  // The path as the user gave it (the engine passes it through unchanged).
  const std::string prompt = "Password for " + databasePath + ": ";
  if (promptFd >= 0 && ::write(promptFd, prompt.data(), prompt.size()) < 0) {
    // The prompt is a courtesy; reading goes on.
  }
  std::string line;
  bool ended = false;
  {
    EchoOff echoOff(fd);
    char c;
    for (;;) {
      const ssize_t n = ::read(fd, &c, 1);
      if (n <= 0) {
        ended = line.empty();
        break;
      }
      if (c == '\n') break;
      if (c != '\r') line += c;
    }
  }
  if (promptFd >= 0 && ::write(promptFd, "\n", 1) < 0) {
  }
  if (ownFd) ::close(fd);
  if (ended) return std::nullopt;
  return Utf8ToLatin1(line, "The password");
}

std::string UnlockFile(tessdb::TTessDBFileIO& fileIO, const std::string& file,
                       const PasswordOptions& options) {
  if (!fileIO.Encrypted()) return "";
  std::optional<std::string> password;
  if (options.askPassword) {
    password = ReadPasswordFromTerminal(file);
  } else if (options.password) {
    password = Utf8ToLatin1(*options.password, "The password");
  }
  if (!password) {
    throw ToolError("Access denied: the database is encrypted and no password was given");
  }
  if (!fileIO.SetPassword(*password)) throw ToolError("Access denied: wrong password");
  return *password;
}

void OpenForRewrite(tessdb::TTessDBFileIO& fileIO, const std::string& file) {
  RequireReadableFile(file, "database file");
  fileIO.Open(file, tessdb::mtDisk, /*readOnly=*/false, /*exclusive=*/true);
}

CLI::Option* AddCipherOption(CLI::App& command, std::string& cipher, const std::string& help) {
  // The check gives the option the name as the engine spells it.
  return command.add_option("--cipher", cipher, help)
      ->transform(CLI::IsMember({"Blowfish", "Twofish", "Gost"}, CLI::ignore_case));
}

void OpenTable(tessdb::TTessTable& table, const std::string& file, const std::string& tableName,
               const std::string& indexName, const PasswordOptions& options) {
  RequireReadableFile(file, "database file");
  const tessdb::TLoginPrompt previous =
      tessdb::SetLoginPrompt(options.askPassword ? tessdb::TLoginPrompt(ReadPasswordFromTerminal)
                                                 : tessdb::TLoginPrompt());
  try {
    table.SetDatabaseName(file);
    // Asking wins over a password from the environment.
    if (options.password && !options.askPassword) {
      table.SetPassword(Utf8ToLatin1(*options.password, "The password"));
    }
    table.SetTableName(tableName);
    table.SetIndexName(indexName);
    table.Open();
  } catch (const tessdb::EAbort&) {
    tessdb::SetLoginPrompt(previous);
    // No prompt, or a cancelled one: the tool has no password to try.
    throw ToolError("Access denied: the database is encrypted and no password was given");
  } catch (const tessdb::EDatabaseError& error) {
    tessdb::SetLoginPrompt(previous);
    // The engine's refusal of a given password names neither cause.
    if (std::string(error.what()) == "Access denied") {
      throw ToolError("Access denied: wrong password");
    }
    throw;
  } catch (...) {
    tessdb::SetLoginPrompt(previous);
    throw;
  }
  tessdb::SetLoginPrompt(previous);
  if (!indexName.empty()) RequireIndex(table, tableName, indexName);
}

void PrepareChanges(tessdb::TTessTable& table, const std::string& file,
                    const std::string& nothingDone) {
  // The engine would blame the first record changed; the file itself is at fault.
  if (!table.CanModify()) {
    throw ToolError("Database file '" + file + "' is read-only: " + nothingDone);
  }
  tessdb::TTessDBFileIO& fileIO = *table.Database()->FileIO();
  if (fileIO.ProcessingBlock().compressed) {
    fileIO.CompressMgr().SetLevel(fileIO.ProcessingBlock().level);
  }
}

std::vector<std::string> TableNames(const std::string& file) {
  RequireReadableFile(file, "database file");
  tessdb::TTessDBFileIO fileIO;
  fileIO.Open(file, tessdb::mtDisk, /*readOnly=*/true, /*exclusive=*/false);
  tessdb::TFileLockGuard lock(fileIO);
  std::vector<std::string> names;
  tessdb::TTableHeaderBuffer buffer;
  for (int i = 0; i < fileIO.TableCount(); ++i) {
    fileIO.ReadTableHeader(i, buffer);
    names.push_back(tessdb::DecodeTableHeader(buffer).name);
  }
  return names;
}

}  // namespace tessdb_tool
