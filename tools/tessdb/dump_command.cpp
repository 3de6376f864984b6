// `tessdb dump FILE TABLE [--password TEXT | --ask-password] [--index NAME] [--filter EXPR]
// [--case-insensitive] [--no-partial] [--columns a,b] [--limit N] [--json | --csv]`: the table's
// records in the order of the index (the primary one when none is named), restricted to those
// passing the filter when one is given.
#include <iostream>
#include <limits>
#include <memory>

#include "tools/tessdb/commands.h"
#include "tools/tessdb/latin1.h"
#include "tools/tessdb/record_filter.h"
#include "tools/tessdb/record_output.h"
#include "tools/tessdb/table_access.h"

namespace tessdb_tool {
namespace {

struct DumpOptions {
  std::string file;
  std::string table;
  std::string index;
  RecordFilter filter;
  std::string columns;
  std::optional<int64_t> limit;
  bool json = false;
  bool csv = false;
  PasswordOptions password;
};

void RunDump(const DumpOptions& options) {
  tessdb::TTessTable table;
  OpenTable(table, options.file, Utf8ToLatin1(options.table, "The table name"),
            Utf8ToLatin1(options.index, "The index name"), options.password);
  const Columns columns =
      options.columns.empty() ? AllColumns(table) : NamedColumns(table, options.columns);
  ApplyFilter(table, options.filter);
  const std::vector<std::string> names = ColumnNames(columns);
  // CSV and JSON lines stream out; the aligned table needs every row for its widths.
  std::vector<std::vector<std::string>> rows;
  if (options.csv) std::cout << CsvLine(names);
  int64_t left = options.limit.value_or(-1);
  for (table.First(); !table.Eof() && left != 0; table.Next(), --left) {
    if (options.json) {
      std::cout << RecordJson(columns).dump() << '\n';
    } else if (options.csv) {
      std::cout << CsvLine(RecordTexts(columns));
    } else {
      rows.push_back(RecordTexts(columns));
    }
  }
  if (!options.json && !options.csv) std::cout << AlignedTable(names, rows);
}

}  // namespace

void AddDumpCommand(CLI::App& app) {
  auto options = std::make_shared<DumpOptions>();
  CLI::App* command = app.add_subcommand("dump", "Print a table's records in index order.");
  command->add_option("FILE", options->file, "Database file")->required();
  command->add_option("TABLE", options->table, "Table name")->required();
  AddPasswordOptions(*command, options->password);
  command->add_option("--index", options->index, "Index giving the order (default: primary)");
  AddFilterOptions(*command, options->filter, "Only records passing this filter expression");
  command->add_option("--columns", options->columns,
                      "Only these fields, in this order (names separated by ',')");
  command->add_option("--limit", options->limit, "At most N records")
      ->check(CLI::Range(int64_t{0}, std::numeric_limits<int64_t>::max()));
  CLI::Option* json = command->add_flag(
      "--json", options->json,
      "One JSON object per record and line, values typed: numbers, true/false, texts; dates "
      "and times as texts, blobs in base64");
  command->add_flag("--csv", options->csv, "CSV with a header row, in the form import reads")
      ->excludes(json);
  command->callback([options] { RunDump(*options); });
}

}  // namespace tessdb_tool
