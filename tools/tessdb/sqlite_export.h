// Open tables copied into a new SQLite database: one table per table with the same field names and
// records in the same order, and one index per index (UNIQUE where unique, DESC where descending,
// COLLATE NOCASE on the text keys of case-insensitive indexes).
//
// Values: whole numbers and Booleans (1/0) as INTEGER, Float and Currency as REAL, the text types
// and memos as TEXT (UTF-8), dates, times and date-times as TEXT in the tool's ISO forms
// ("YYYY-MM-DD", "HH:MM:SS[.zzz]", "YYYY-MM-DD HH:MM:SS[.zzz]", which SQLite's date and time
// functions read), the other blob types as BLOB. The columns are declared with these types.
// SQLite keeps index names in one namespace for the whole file: an index whose name another table
// or index has already taken is named "<table>_<index>".
#pragma once

#include <string>
#include <vector>

#include "tessdb/access/tess_table.h"
#include "tools/tessdb/progress.h"

namespace tessdb_tool {

// path is an empty or new file; progress advances by one step per record.
void WriteSqliteDatabase(const std::string& path, const std::vector<tessdb::TTessTable*>& tables,
                         Progress& progress);

}  // namespace tessdb_tool
