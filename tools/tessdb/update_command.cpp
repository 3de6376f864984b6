// `tessdb update FILE TABLE (--filter EXPR | --all) --set FIELD=VALUE... [--case-insensitive]
// [--no-partial] [--password TEXT | --ask-password]`: gives the fields new values (in the forms of
// value_text.h; an empty value stores the field's empty value) in every record passing the
// filter, all in one transaction: a value that does not fit, or a unique key it would repeat,
// leaves the file as it was, and the message names the record and the field.
#include <algorithm>
#include <iostream>
#include <memory>

#include "tessdb/access/database.h"
#include "tools/tessdb/commands.h"
#include "tools/tessdb/latin1.h"
#include "tools/tessdb/record_filter.h"
#include "tools/tessdb/record_output.h"
#include "tools/tessdb/table_access.h"
#include "tools/tessdb/value_text.h"

namespace tessdb_tool {
namespace {

struct UpdateOptions {
  std::string file;
  std::string table;
  RecordFilter filter;
  bool all = false;
  std::vector<std::string> sets;
  PasswordOptions password;
};

struct Assignment {
  std::string argument;  // as given, for messages
  tessdb::TField* field = nullptr;
  std::string value;  // Latin-1
};

std::vector<Assignment> ParseAssignments(const tessdb::TTessTable& table,
                                         const std::vector<std::string>& sets) {
  std::vector<Assignment> assignments;
  for (const std::string& set : sets) {
    const size_t equals = set.find('=');
    if (equals == std::string::npos || equals == 0) {
      throw ToolError("--set " + set + ": expected FIELD=VALUE");
    }
    Assignment assignment;
    assignment.argument = set;
    assignment.field = &table.FieldByName(Utf8ToLatin1(set.substr(0, equals), "--set"));
    assignment.value = Utf8ToLatin1(set.substr(equals + 1), "--set " + set);
    for (const Assignment& earlier : assignments) {
      if (earlier.field == assignment.field) {
        throw ToolError("--set gives field '" + Latin1ToUtf8(assignment.field->FieldName()) +
                        "' twice");
      }
    }
    assignments.push_back(std::move(assignment));
  }
  return assignments;
}

// The primary key fields name a record for the user; a table without a primary index has its
// first field do it.
Columns KeyColumns(const tessdb::TTessTable& table) {
  for (const tessdb::TIndexDef& index : table.IndexDefs()) {
    if (index.options & tessdb::tiPrimary) {
      Columns columns;
      size_t start = 0;
      for (;;) {
        const size_t end = index.fields.find(',', start);
        columns.push_back(&table.FieldByName(index.fields.substr(start, end - start)));
        if (end == std::string::npos) return columns;
        start = end + 1;
      }
    }
  }
  return {&table.Fields(0)};
}

std::string DescribeRecord(const Columns& keys) {
  const std::vector<std::string> names = ColumnNames(keys), texts = RecordTexts(keys);
  std::string text;
  for (size_t i = 0; i < keys.size(); ++i) {
    text += (i > 0 ? ", " : "") + names[i] + "=" + texts[i];
  }
  return text;
}

void RunUpdate(const UpdateOptions& options) {
  if (options.all == options.filter.Given()) {
    throw ToolError("Give either --filter or --all (to update every record)");
  }
  tessdb::TTessTable table;
  OpenTable(table, options.file, Utf8ToLatin1(options.table, "The table name"), "",
            options.password);
  const std::vector<Assignment> assignments = ParseAssignments(table, options.sets);
  ApplyFilter(table, options.filter);
  PrepareChanges(table, options.file, "nothing updated");
  // A changed key moves its record in the view: the records are known by bookmark.
  std::vector<tessdb::TBookmark> bookmarks;
  for (table.First(); !table.Eof(); table.Next()) bookmarks.push_back(table.GetBookmark());
  const Columns keys = KeyColumns(table);
  tessdb::TTessDatabase& database = *table.Database();
  database.StartTransaction();
  for (size_t i = 0; i < bookmarks.size(); ++i) {
    std::string record = "record " + std::to_string(i + 1);
    std::string step;
    try {
      // Unless the last change moved its record, the next record is the one after it.
      if (i > 0) table.Next();
      if (i == 0 || table.Eof() || table.GetBookmark() != bookmarks[i]) {
        table.GotoBookmark(bookmarks[i]);
      }
      record += " (" + DescribeRecord(keys) + ")";
      table.Edit();
      for (const Assignment& assignment : assignments) {
        step = "--set " + assignment.argument + ": ";
        SetFieldTextOrEmpty(*assignment.field, assignment.value);
      }
      step.clear();
      table.Post();
    } catch (const std::exception& error) {
      try {
        table.Cancel();
      } catch (...) {
        // The record's own error is the one to report.
      }
      database.Rollback();
      throw ToolError(record + ": " + step + error.what() +
                      " (no record updated, the file is unchanged)");
    }
  }
  database.Commit();
  table.Close();
  const size_t updated = bookmarks.size();
  std::cout << "Updated " << updated << (updated == 1 ? " record" : " records") << " in "
            << options.table << '\n';
}

}  // namespace

void AddUpdateCommand(CLI::App& app) {
  auto options = std::make_shared<UpdateOptions>();
  CLI::App* command = app.add_subcommand(
      "update", "Set field values in the records passing a filter (all or none: one transaction).");
  command->add_option("FILE", options->file, "Database file")->required();
  command->add_option("TABLE", options->table, "Table name")->required();
  AddPasswordOptions(*command, options->password);
  CLI::Option* filter =
      AddFilterOptions(*command, options->filter, "Update the records passing this filter");
  command->add_flag("--all", options->all, "Update every record")->excludes(filter);
  command
      ->add_option("--set", options->sets,
                   "FIELD=VALUE, repeatable; values in the forms import reads, an empty value "
                   "stores what an empty CSV cell stores")
      ->required()
      ->allow_extra_args(false);
  command->callback([options] { RunUpdate(*options); });
}

}  // namespace tessdb_tool
