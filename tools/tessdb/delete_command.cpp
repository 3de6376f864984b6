// `tessdb delete FILE TABLE (--filter EXPR | --all) [--case-insensitive] [--no-partial]
// [--password TEXT | --ask-password]`: deletes the records passing the filter, all in one
// transaction (a failure leaves the file as it was), and says how many.
#include <iostream>
#include <memory>

#include "tessdb/access/database.h"
#include "tools/tessdb/commands.h"
#include "tools/tessdb/latin1.h"
#include "tools/tessdb/record_filter.h"
#include "tools/tessdb/table_access.h"

namespace tessdb_tool {
namespace {

struct DeleteOptions {
  std::string file;
  std::string table;
  RecordFilter filter;
  bool all = false;
  PasswordOptions password;
};

void RunDelete(const DeleteOptions& options) {
  if (options.all == options.filter.Given()) {
    throw ToolError("Give either --filter or --all (to delete every record)");
  }
  tessdb::TTessTable table;
  OpenTable(table, options.file, Utf8ToLatin1(options.table, "The table name"), "",
            options.password);
  ApplyFilter(table, options.filter);
  PrepareChanges(table, options.file, "nothing deleted");
  tessdb::TTessDatabase& database = *table.Database();
  const int matching = table.RecordCount();
  database.StartTransaction();
  try {
    table.First();
    // Deleting the current record makes the next one current.
    for (int left = matching; left > 0 && !table.Eof(); --left) table.Delete();
    if (table.RecordCount() != 0) throw ToolError("Records passing the filter remain");
    database.Commit();
  } catch (const std::exception& error) {
    database.Rollback();
    throw ToolError(std::string(error.what()) + " (nothing deleted, the file is unchanged)");
  }
  table.Close();
  std::cout << "Deleted " << matching << (matching == 1 ? " record" : " records") << " from "
            << options.table << '\n';
}

}  // namespace

void AddDeleteCommand(CLI::App& app) {
  auto options = std::make_shared<DeleteOptions>();
  CLI::App* command = app.add_subcommand(
      "delete", "Delete the records passing a filter (all or none: one transaction).");
  command->add_option("FILE", options->file, "Database file")->required();
  command->add_option("TABLE", options->table, "Table name")->required();
  AddPasswordOptions(*command, options->password);
  CLI::Option* filter =
      AddFilterOptions(*command, options->filter, "Delete the records passing this filter");
  command->add_flag("--all", options->all, "Delete every record")->excludes(filter);
  command->callback([options] { RunDelete(*options); });
}

}  // namespace tessdb_tool
