// The filter options of the commands that pick records (`dump`, `count`, `delete`, `update`,
// `export`): an expression in the engine's filter language, with its comparison switches.
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "tessdb/access/tess_table.h"

namespace tessdb_tool {

struct RecordFilter {
  std::optional<std::string> expression;
  bool caseInsensitive = false;
  bool noPartial = false;

  bool Given() const { return expression && !expression->empty(); }
};

// --filter EXPR (described by filterHelp), --case-insensitive and --no-partial.
CLI::Option* AddFilterOptions(CLI::App& command, RecordFilter& filter,
                              const std::string& filterHelp);

// Restricts the open table's view to the records passing the filter (all when none is given).
void ApplyFilter(tessdb::TTessTable& table, const RecordFilter& filter);

}  // namespace tessdb_tool
