// `tessdb import FILE TABLE DATA.csv [--password TEXT | --ask-password] [--keep-partial]`: appends
// the CSV's rows to the table through the engine's dataset. The first row names the fields (a
// subset, in any order; the others are stored as empty cells would be). Values take the forms of
// value_text.h. A bad value or a unique violation stops the import naming the line. The import is
// one transaction: a failure leaves the file exactly as before (and the message says so); with
// --keep-partial every row is its own change and the rows before the failing one stay.
#include <algorithm>
#include <iostream>
#include <memory>

#include "tessdb/access/database.h"
#include "tools/tessdb/commands.h"
#include "tools/tessdb/input_file.h"
#include "tools/tessdb/latin1.h"
#include "tools/tessdb/progress.h"
#include "tools/tessdb/table_access.h"
#include "tools/tessdb/value_text.h"

namespace tessdb_tool {
namespace {

struct ImportOptions {
  std::string file;
  std::string table;
  std::string csv;
  PasswordOptions password;
  bool keepPartial = false;
};

struct CsvRow {
  int line = 0;  // line of the file the row starts on
  std::vector<std::string> values;
};

// RFC 4180 records: ',' separated, '"' quoted with '""' for a quote, CRLF or LF line ends, line
// breaks allowed inside quotes. Blank lines are skipped.
std::vector<CsvRow> ReadCsv(const std::string& path) {
  std::string text = ReadInputFile(path, "CSV file");
  // A byte-order mark, as some spreadsheets write, is no part of the first field name.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<CsvRow> rows;
  CsvRow row;
  std::string value;
  bool quoted = false;
  bool rowHasContent = false;
  int line = 1;
  row.line = 1;
  auto endValue = [&] {
    row.values.push_back(value);
    value.clear();
  };
  auto endRow = [&] {
    if (rowHasContent) {
      endValue();
      rows.push_back(row);
    }
    row = CsvRow{};
    value.clear();
    rowHasContent = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          value += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        value += c;
      }
      continue;
    }
    if (!rowHasContent && c != '\r' && c != '\n') row.line = line;
    switch (c) {
      case '"':
        quoted = true;
        rowHasContent = true;
        break;
      case ',':
        endValue();
        rowHasContent = true;
        break;
      case '\r':
        break;
      case '\n':
        endRow();
        ++line;
        break;
      default:
        value += c;
        rowHasContent = true;
    }
  }
  if (quoted) throw ToolError("line " + std::to_string(row.line) + ": unterminated quoted value");
  endRow();
  return rows;
}

void RunImport(const ImportOptions& options) {
  const std::vector<CsvRow> rows = ReadCsv(options.csv);
  if (rows.empty()) throw ToolError(options.csv + " has no header row");
  tessdb::TTessTable table;
  OpenTable(table, options.file, Utf8ToLatin1(options.table, "The table name"), "",
            options.password);
  std::vector<tessdb::TField*> fields;
  for (const std::string& name : rows[0].values) {
    tessdb::TField* field = &table.FieldByName(Utf8ToLatin1(name, "The header"));
    if (std::find(fields.begin(), fields.end(), field) != fields.end()) {
      throw ToolError("The header names field '" + name + "' twice");
    }
    fields.push_back(field);
  }
  std::vector<tessdb::TField*> unnamed;  // the fields the header leaves out
  for (int i = 0; i < table.FieldCount(); ++i) {
    if (std::find(fields.begin(), fields.end(), &table.Fields(i)) == fields.end()) {
      unnamed.push_back(&table.Fields(i));
    }
  }
  PrepareChanges(table, options.file, "nothing imported");
  tessdb::TTessDatabase& database = *table.Database();
  const bool allOrNothing = !options.keepPartial;
  if (allOrNothing) database.StartTransaction();
  int imported = 0;
  Progress progress("Importing", static_cast<int64_t>(rows.size() - 1));
  for (size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    progress.Update(static_cast<int64_t>(r - 1));
    try {
      if (row.values.size() != fields.size()) {
        throw ToolError("expected " + std::to_string(fields.size()) + " values, found " +
                        std::to_string(row.values.size()));
      }
      table.Append();
      for (tessdb::TField* missing : unnamed) SetFieldText(*missing, "");
      for (size_t i = 0; i < fields.size(); ++i) {
        SetFieldText(*fields[i],
                     Utf8ToLatin1(row.values[i], "The value of " + fields[i]->FieldName()));
      }
      table.Post();
      ++imported;
    } catch (const std::exception& error) {
      try {
        table.Cancel();
      } catch (...) {
        // The line's own error is the one to report.
      }
      const std::string where = "line " + std::to_string(row.line) + ": " + ErrorMessage(error);
      if (allOrNothing) {
        database.Rollback();
        throw ToolError(where + " (no record imported, the file is unchanged)");
      }
      throw ToolError(where + " (" + std::to_string(imported) +
                      (imported == 1 ? " record" : " records") + " imported)");
    }
  }
  progress.Done();
  if (allOrNothing) database.Commit();
  table.Close();
  std::cout << "Imported " << imported << (imported == 1 ? " record" : " records") << " into "
            << options.table << '\n';
}

}  // namespace

void AddImportCommand(CLI::App& app) {
  auto options = std::make_shared<ImportOptions>();
  CLI::App* command = app.add_subcommand(
      "import", "Append the rows of a CSV file to a table (header = field names).");
  command->add_option("FILE", options->file, "Database file")->required();
  command->add_option("TABLE", options->table, "Table name")->required();
  command->add_option("DATA", options->csv, "CSV file")->required();
  AddPasswordOptions(*command, options->password);
  command->footer(
      "CSV: ',' between cells, '\"' around cells holding ',', '\"' or line breaks ('\"\"' for a "
      "quote), UTF-8 (Latin-1 characters only), a first row of field names.\n"
      "Values: whole numbers in decimal; Float and Currency with '.' (1.5, 1E-5, NAN, INF); "
      "Boolean True/False (any case) or 1/0; Date YYYY-MM-DD; Time HH:MM:SS[.sss]; DateTime "
      "YYYY-MM-DD HH:MM:SS[.sss]; memo and blob fields in base64; texts as they are. "
      "See docs/tessdb.md.\n"
      "An empty cell stores 0 in a number field (an AutoInc field numbers itself), False in a "
      "Boolean, an empty text, memo or blob, 1899-12-30 in a Date, 00:00:00 in a Time and "
      "1899-12-30 00:00:00 in a DateTime; so does a field the header leaves out.\n"
      "Progress shows on stderr when it is a terminal.\n");
  command->add_flag("--keep-partial", options->keepPartial,
                    "On a failing row keep the rows before it (each row is its own change)");
  command->callback([options] { RunImport(*options); });
}

}  // namespace tessdb_tool
