// How the commands print records: as aligned tables, CSV lines that `import` reads back, or JSON
// objects with typed values. The columns are fields of an open dataset, printed for its current
// record.
//
// JSON values: whole numbers (Smallint, Word, Integer, AutoInc, Largeint) as JSON integers,
// Float and Currency as JSON numbers in the fewest digits that read back exactly (the texts "NAN",
// "INF" and "-INF" for the values JSON has no number for), Booleans as true/false, String,
// FixedChar, WideString, Guid and the memo types as text, dates, times and date-times in the
// tool's text forms (value_text.h), the other blob types as base64 text. Data fields always hold
// a value, so null never appears.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tessdb/access/dataset.h"

namespace tessdb_tool {

using Columns = std::vector<const tessdb::TField*>;

Columns AllColumns(const tessdb::TDataSet& dataSet);
// The fields named in a comma-separated list (UTF-8), in its order; an unknown name fails with
// the engine's "Field '<name>' not found", a name given twice is refused.
Columns NamedColumns(const tessdb::TDataSet& dataSet, const std::string& names);
std::vector<std::string> ColumnNames(const Columns& columns);

// The current record's values as the tool's texts (UTF-8), in column order.
std::vector<std::string> RecordTexts(const Columns& columns);
nlohmann::ordered_json FieldJson(const tessdb::TField& field);
nlohmann::ordered_json RecordJson(const Columns& columns);

// One CSV line ending in CRLF: a cell is quoted when it holds a comma, a quote or a line break
// (quotes doubled), and the only cell of a line is quoted when empty, so the line is not blank.
std::string CsvLine(const std::vector<std::string>& cells);

// Columns padded to their widest cell, separated by two blanks, a header row first.
std::string AlignedTable(const std::vector<std::string>& names,
                         const std::vector<std::vector<std::string>>& rows);

}  // namespace tessdb_tool
