// `tessdb import FILE TABLE DATA.csv [--password TEXT | --ask-password] [--keep-partial]`: appends
// the CSV's rows to the table through the engine's dataset. The first row names the fields (a
// subset, in any order; the others are stored as empty cells would be). Values take the forms of
// value_text.h. A bad value or a unique violation stops the import naming the line. The import is
// one transaction: a failure leaves the file exactly as before (and the message says so); with
// --keep-partial every row is its own change and the rows before the failing one stay.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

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
// breaks allowed inside quotes. Blank lines are skipped. The rows are read one by one from the
// text, so that an import holds no copy of them all.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  // Bytes of the text read so far (the progress of an import).
  size_t Consumed() const { return i_; }

  // The next row, or false after the last; an unterminated quoted value fails at the end.
  bool Next(CsvRow& row) {
    row = CsvRow{};
    std::string value;
    bool quoted = false;
    bool rowHasContent = false;
    auto endValue = [&] {
      row.values.push_back(value);
      value.clear();
    };
    for (; i_ < text_.size(); ++i_) {
      const char c = text_[i_];
      if (quoted) {
        if (c == '"') {
          if (i_ + 1 < text_.size() && text_[i_ + 1] == '"') {
            value += '"';
            ++i_;
          } else {
            quoted = false;
          }
        } else {
          if (c == '\n') ++line_;
          value += c;
        }
        continue;
      }
      if (!rowHasContent && c != '\r' && c != '\n') row.line = line_;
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
          ++line_;
          if (rowHasContent) {
            ++i_;
            endValue();
            return true;
          }
          break;
        default:
          value += c;
          rowHasContent = true;
      }
    }
    if (quoted) throw ToolError("line " + std::to_string(row.line) + ": unterminated quoted value");
    if (!rowHasContent) return false;
    endValue();
    return true;
  }

 private:
  std::string_view text_;
  size_t i_ = 0;
  int line_ = 1;
};

// The CSV's text, without the byte-order mark some spreadsheets write (no part of the first field
// name); its rows are checked whole before anything is imported.
std::string ReadCsvText(const std::string& path) {
  std::string text = ReadInputFile(path, "CSV file");
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  CsvReader reader(text);
  CsvRow row;
  bool any = false;
  while (reader.Next(row)) any = true;
  if (!any) throw ToolError(path + " has no header row");
  return text;
}

void RunImport(const ImportOptions& options) {
  const std::string csv = ReadCsvText(options.csv);
  CsvReader reader(csv);
  CsvRow header;
  reader.Next(header);
  tessdb::TTessTable table;
  OpenTable(table, options.file, Utf8ToLatin1(options.table, "The table name"), "",
            options.password);
  std::vector<tessdb::TField*> fields;
  for (const std::string& name : header.values) {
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
  Progress progress("Importing", static_cast<int64_t>(csv.size()));
  CsvRow row;
  for (size_t rowStart = reader.Consumed(); reader.Next(row); rowStart = reader.Consumed()) {
    progress.Update(static_cast<int64_t>(rowStart));  // the rows before this one are done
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
