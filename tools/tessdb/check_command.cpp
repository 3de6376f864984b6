// `tessdb check FILE [--password TEXT | --ask-password]`: the integrity check of the whole file.
// Prints "ok" when it finds nothing, otherwise one line per problem, and then fails.
#include <iostream>
#include <memory>

#include "tessdb/storage/file_io.h"
#include "tessdb/storage/integrity_check.h"
#include "tools/tessdb/commands.h"
#include "tools/tessdb/input_file.h"
#include "tools/tessdb/latin1.h"
#include "tools/tessdb/table_access.h"

namespace tessdb_tool {
namespace {

// maxProblems bounds how many problems are listed; the PositiveNumber check keeps any given value
// above zero.
struct CheckOptions {
  std::string file;
  int maxProblems = 100;
  PasswordOptions password;
};

void RunCheck(const CheckOptions& options) {
  // The readability check runs before Open so that a missing or unreadable file gets the tool's
  // own message.
  RequireReadableFile(options.file, "database file");
  tessdb::TTessDBFileIO fileIO;
  fileIO.Open(options.file, tessdb::mtDisk, /*readOnly=*/true, /*exclusive=*/false);
  UnlockFile(fileIO, options.file, options.password);
  // The report holds at most maxProblems problem texts and counts the rest in omitted.
  const tessdb::TIntegrityReport report = tessdb::CheckIntegrity(fileIO, options.maxProblems);
  if (report.problems.empty()) {
    std::cout << "ok\n";
    return;
  }
  // The listing is built whole and flushed before the throw, so it is on stdout before the error
  // line reaches stderr.
  std::string out;
  for (const std::string& problem : report.problems) out += Latin1ToUtf8(problem) + '\n';
  if (report.omitted > 0) out += "and " + std::to_string(report.omitted) + " more problems\n";
  std::cout << out << std::flush;
  // With 100 listed and 5 omitted, the total is 105, giving "and 5 more problems" on stdout and
  // "has 105 problems" in the error.
  const size_t count = report.problems.size() + static_cast<size_t>(report.omitted);
  // Throwing after the listing is what makes a file with problems end with status 1.
  throw ToolError("Database file '" + options.file + "' has " + std::to_string(count) +
                  (count == 1 ? " problem" : " problems"));
}

}  // namespace

void AddCheckCommand(CLI::App& app) {
  auto options = std::make_shared<CheckOptions>();
  CLI::App* command = app.add_subcommand(
      "check", "Check the integrity of a whole database file; prints \"ok\" or every problem.");
  command->add_option("FILE", options->file, "Database file")->required();
  AddPasswordOptions(*command, options->password);
  command
      ->add_option("--max-problems", options->maxProblems,
                   "List at most this many problems (default 100), then count the rest")
      ->check(CLI::PositiveNumber);
  command->footer(
      "Checks that every table loads, the record counts, the data positions, the record and "
      "index tab chains, the blob descriptors and that every blob decodes, the auto-increment "
      "counters, the order of every index and the uniqueness of primary and unique keys, that "
      "no two areas of the file overlap, and that no rollback journal is left. A journal left by "
      "a writer that died is rolled back first, as every open of the file does. Records are "
      "named by their number in the file, counting from 0. Exit status 0 when the file is "
      "sound, 1 when a problem was found or the file cannot be opened.");
  command->callback([options] { RunCheck(*options); });
}

}  // namespace tessdb_tool
