// `tessdb count FILE TABLE [--filter EXPR] [--case-insensitive] [--no-partial]
// [--password TEXT | --ask-password]`: the number of records, or of those passing the filter.
#include <iostream>
#include <memory>

#include "tools/tessdb/commands.h"
#include "tools/tessdb/latin1.h"
#include "tools/tessdb/record_filter.h"
#include "tools/tessdb/table_access.h"

namespace tessdb_tool {
namespace {

struct CountOptions {
  std::string file;
  std::string table;
  RecordFilter filter;
  PasswordOptions password;
};

// The table name is converted to Latin-1, the form in which names are stored in the file.
void RunCount(const CountOptions& options) {
  tessdb::TTessTable table;
  OpenTable(table, options.file, Utf8ToLatin1(options.table, "The table name"), "",
            options.password);
  // The filter is applied before counting, so RecordCount gives only the records that pass it;
  // with no filter given, it is every record.
  ApplyFilter(table, options.filter);
  std::cout << table.RecordCount() << '\n';
}

}  // namespace

// The options live in a shared_ptr so the callback, which runs after this function returns, still
// owns the fields CLI11 parses into.
void AddCountCommand(CLI::App& app) {
  auto options = std::make_shared<CountOptions>();
  CLI::App* command =
      app.add_subcommand("count", "Print the number of a table's records (passing a filter).");
  command->add_option("FILE", options->file, "Database file")->required();
  command->add_option("TABLE", options->table, "Table name")->required();
  AddPasswordOptions(*command, options->password);
  AddFilterOptions(*command, options->filter, "Count only the records passing this filter");
  command->callback([options] { RunCount(*options); });
}

}  // namespace tessdb_tool
