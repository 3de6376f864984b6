// `tessdb export FILE [TABLE...] --format csv|json|sqlite [--output PATH]
// [--password TEXT | --ask-password]`: whole tables in primary order, for other programs.
//   csv     one table, in the form `import` reads back exactly (a header row of field names);
//   json    {"<table>": [records as dump --json prints them], ...} for the named tables (all when
//           none is named);
//   sqlite  a new SQLite database file (--output required) with the tables, their indexes and
//           values (sqlite_export.h).
// Without --output, csv and json go to stdout. An output file is never replaced and appears only
// when complete.
#include <algorithm>
#include <iostream>
#include <memory>

#include "tessdb/core/same_text.h"
#include "tools/tessdb/commands.h"
#include "tools/tessdb/latin1.h"
#include "tools/tessdb/output_file.h"
#include "tools/tessdb/progress.h"
#include "tools/tessdb/record_output.h"
#include "tools/tessdb/sqlite_export.h"
#include "tools/tessdb/table_access.h"

namespace tessdb_tool {
namespace {

struct ExportOptions {
  std::string file;
  std::vector<std::string> tables;
  std::string format;
  std::string output;
  PasswordOptions password;
};

std::string JoinUtf8(const std::vector<std::string>& latin1Names) {
  std::string text;
  for (const std::string& name : latin1Names)
    text += (text.empty() ? "" : ", ") + Latin1ToUtf8(name);
  return text;
}

// The file's spelling of each named table; all tables when none is named.
std::vector<std::string> ChosenTables(const ExportOptions& options) {
  const std::vector<std::string> names = TableNames(options.file);
  if (options.tables.empty()) return names;
  std::vector<std::string> chosen;
  for (const std::string& wanted : options.tables) {
    const std::string latin1 = Utf8ToLatin1(wanted, "The table name");
    const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
      return tessdb::SameText(name, latin1);
    });
    if (found == names.end()) {
      throw ToolError("No table '" + wanted + "' (" +
                      (names.empty() ? "the file has no tables" : "tables: " + JoinUtf8(names)) +
                      ")");
    }
    if (std::find(chosen.begin(), chosen.end(), *found) != chosen.end()) {
      throw ToolError("Table '" + wanted + "' is named twice");
    }
    chosen.push_back(*found);
  }
  return chosen;
}

void WriteCsv(tessdb::TTessTable& table, std::ostream& out, Progress& progress) {
  const Columns columns = AllColumns(table);
  out << CsvLine(ColumnNames(columns));
  int64_t done = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    out << CsvLine(RecordTexts(columns));
    progress.Update(++done);
  }
}

void WriteJson(const std::vector<tessdb::TTessTable*>& tables, std::ostream& out,
               Progress& progress) {
  int64_t done = 0;
  out << '{';
  for (size_t t = 0; t < tables.size(); ++t) {
    tessdb::TTessTable& table = *tables[t];
    const Columns columns = AllColumns(table);
    out << (t > 0 ? ",\n" : "\n") << nlohmann::json(Latin1ToUtf8(table.TableName())).dump()
        << ": [";
    bool first = true;
    for (table.First(); !table.Eof(); table.Next()) {
      out << (first ? "\n  " : ",\n  ") << RecordJson(columns).dump();
      first = false;
      progress.Update(++done);
    }
    out << (first ? "]" : "\n]");
  }
  out << "\n}\n";
}

void RunExport(const ExportOptions& options) {
  const std::vector<std::string> names = ChosenTables(options);
  if (options.format == "csv" && names.size() != 1) {
    throw ToolError("CSV holds one table: name it (tables: " + JoinUtf8(names) + ")");
  }
  if (options.format == "sqlite" && options.output.empty()) {
    throw ToolError("--format sqlite needs --output FILE");
  }
  // All tables stay open to the end: the database, and its password, with them.
  std::vector<std::unique_ptr<tessdb::TTessTable>> open;
  std::vector<tessdb::TTessTable*> tables;
  int64_t total = 0;
  for (const std::string& name : names) {
    open.push_back(std::make_unique<tessdb::TTessTable>());
    OpenTable(*open.back(), options.file, name, "", options.password);
    tables.push_back(open.back().get());
    total += open.back()->RecordCount();
  }
  std::unique_ptr<NewOutputFile> output;
  if (!options.output.empty()) output = std::make_unique<NewOutputFile>(options.output);
  {
    Progress progress("Exporting", total, /*recordsOnStdout=*/!output);
    if (options.format == "sqlite") {
      WriteSqliteDatabase(output->TemporaryPath(), tables, progress);
    } else {
      std::ostream& out = output ? output->Stream() : std::cout;
      if (options.format == "csv") {
        WriteCsv(*tables[0], out, progress);
      } else {
        WriteJson(tables, out, progress);
      }
      out.flush();
    }
  }
  if (output) output->Commit();
}

}  // namespace

void AddExportCommand(CLI::App& app) {
  auto options = std::make_shared<ExportOptions>();
  CLI::App* command = app.add_subcommand(
      "export", "Write whole tables as CSV, JSON or a SQLite database, in primary order.");
  command->add_option("FILE", options->file, "Database file")->required();
  command->add_option("TABLE", options->tables, "Tables to export (default: all; csv: one)");
  command->add_option("--format", options->format, "csv, json or sqlite")
      ->required()
      ->transform(CLI::IsMember({"csv", "json", "sqlite"}, CLI::ignore_case));
  command->add_option("--output", options->output,
                      "File to write (must not exist; default for csv and json: stdout)");
  AddPasswordOptions(*command, options->password);
  command->footer(
      "csv:    the form import reads back exactly (see import --help).\n"
      "json:   {\"table\": [records], ...}, values typed as dump --json prints them.\n"
      "sqlite: the same tables, records and indexes (UNIQUE, DESC, and COLLATE NOCASE on the\n"
      "        text keys of case-insensitive ones). Whole numbers and Booleans (1/0) are\n"
      "        INTEGER, Float and Currency REAL, texts and memos TEXT, dates, times and\n"
      "        date-times ISO TEXT ('YYYY-MM-DD', 'HH:MM:SS[.sss]', 'YYYY-MM-DD HH:MM:SS[.sss]'),\n"
      "        other blobs BLOB. An index name another table took is '<table>_<index>'.\n"
      "Progress shows on stderr when it is a terminal the records do not go to.\n");
  command->callback([options] { RunExport(*options); });
}

}  // namespace tessdb_tool
