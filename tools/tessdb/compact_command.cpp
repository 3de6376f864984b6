// `tessdb compact FILE [--password TEXT | --ask-password]`: rewrites the file without its deleted
// records and dead blob space, keeping every table, index, value and setting.
#include <iostream>
#include <memory>

#include "tessdb/storage/database_rewrite.h"
#include "tools/tessdb/commands.h"
#include "tools/tessdb/input_file.h"
#include "tools/tessdb/table_access.h"

namespace tessdb_tool {
namespace {

struct CompactOptions {
  std::string file;
  PasswordOptions password;
};

void RunCompact(const CompactOptions& options) {
  tessdb::TTessDBFileIO fileIO;
  OpenForRewrite(fileIO, options.file);
  const std::string password = UnlockFile(fileIO, options.file, options.password);
  const tessdb::TRewriteResult result =
      tessdb::RewriteDatabase(fileIO, tessdb::SettingsOf(fileIO, password));
  std::cout << "Compacted " << options.file << ": " << result.oldSize << " bytes before, "
            << result.newSize << " bytes now\n";
}

}  // namespace

void AddCompactCommand(CLI::App& app) {
  auto options = std::make_shared<CompactOptions>();
  CLI::App* command = app.add_subcommand(
      "compact", "Rewrite a database without its deleted records and unused space.");
  command->add_option("FILE", options->file, "Database file")->required();
  AddPasswordOptions(*command, options->password);
  command->footer(kRewriteFooter);
  command->callback([options] { RunCompact(*options); });
}

}  // namespace tessdb_tool
