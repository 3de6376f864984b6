/*
 * Registers the record-filter options on a command and hands the parsed values to an open table:
 * the switches become engine filter-option bits and the expression becomes the table's filter.
 */
#include "tools/tessdb/record_filter.h"

#include "tessdb/core/filter_options.h"
#include "tools/tessdb/latin1.h"

namespace tessdb_tool {

CLI::Option* AddFilterOptions(CLI::App& command, RecordFilter& filter,
                              const std::string& filterHelp) {
  CLI::Option* option =
      command.add_option("--filter", filter.expression,
                         filterHelp +
                             "; dates and times are written as dump shows them: 'YYYY-MM-DD', "
                             "'HH:MM:SS', 'YYYY-MM-DD HH:MM:SS' (see docs/tessdb.md)");
  command.add_flag("--case-insensitive", filter.caseInsensitive,
                   "Compare the filter's texts without regard to case");
  command.add_flag("--no-partial", filter.noPartial,
                   "A '*' in the filter's texts is literal, not a prefix marker");
  return option;
}

void ApplyFilter(tessdb::TTessTable& table, const RecordFilter& filter) {
  // The comparison switches are set even when no expression is given.
  tessdb::TFilterOptions options = 0;
  if (filter.caseInsensitive) options |= tessdb::foCaseInsensitive;
  if (filter.noPartial) options |= tessdb::foNoPartialCompare;
  table.SetFilterOptions(options);
  // An absent or empty --filter leaves the table unfiltered, so every record is visited.
  if (filter.Given()) {
    // The expression goes to the engine as Latin-1. Characters beyond U+00FF fail with a message
    // naming "The filter".
    table.SetFilter(Utf8ToLatin1(*filter.expression, "The filter"));
    table.SetFiltered(true);
  }
}

}  // namespace tessdb_tool
