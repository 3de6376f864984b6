/*
 * Copies open tables into a new SQLite file inside one transaction. WriteSqliteDatabase opens the
 * file through Database and turns journaling and syncing off. For each table, CopyRecords declares
 * one column per field, typed by ColumnOf and DeclaredType, and binds each record's fields into
 * one prepared INSERT through Statement. Only after every table's records are in does
 * CreateIndexes add the indexes, checking them against a shared set of lowercased table and index
 * names so that no index reuses a taken name. Database and Statement own the SQLite handles and
 * turn any SQLite failure into a ToolError carrying SQLite's message and the SQL at fault.
 */
#include "tools/tessdb/sqlite_export.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "tessdb/core/field_type.h"
#include "tools/tessdb/commands.h"
#include "tools/tessdb/latin1.h"
#include "tools/tessdb/value_text.h"

namespace tessdb_tool {
namespace {

using tessdb::TField;

// How a field's value is written. kBoolean and kInteger share the INTEGER declaration but bind
// differently; kMemo and kText share TEXT but read the value by different routes.
enum class Column { kInteger, kBoolean, kReal, kText, kMemo, kBlob };

// ftLargeint is tested beside IsIntegerType, and every type not caught above, dates and times
// included, becomes kText and is written in FieldText's forms.
Column ColumnOf(tessdb::TFieldType type) {
  using namespace tessdb;
  if (IsIntegerType(type) || type == ftLargeint) return Column::kInteger;
  if (type == ftBoolean) return Column::kBoolean;
  if (type == ftFloat || type == ftCurrency) return Column::kReal;
  if (IsMemoType(type)) return Column::kMemo;
  if (IsBlobType(type)) return Column::kBlob;
  return Column::kText;  // text types, dates and times
}

// kMemo has no case of its own and reaches the default, so memos are declared TEXT like the text
// types.
const char* DeclaredType(Column column) {
  switch (column) {
    case Column::kInteger:
    case Column::kBoolean:
      return "INTEGER";
    case Column::kReal:
      return "REAL";
    case Column::kBlob:
      return "BLOB";
    default:
      return "TEXT";
  }
}

// Makes an SQL identifier: the Latin-1 name is converted to UTF-8, wrapped in double quotes, and
// each embedded double quote is doubled, so the name a"b becomes "a""b".
std::string Quoted(const std::string& latin1Name) {
  std::string quoted = "\"";
  for (const char c : Latin1ToUtf8(latin1Name)) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Lowercases only ASCII A-Z, so names in usedNames are compared without regard to ASCII letter
// case; every other byte, Latin-1 letters included, is kept as it is.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// Owns one connection. The constructor throws through Fail when the open fails; once constructed,
// the destructor closes the connection when the object leaves scope, including when an exception
// unwinds past it.
class Database {
 public:
  explicit Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      Fail("cannot open " + path);
    }
  }
  ~Database() { sqlite3_close_v2(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void Exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
  }
  sqlite3* Handle() const { return db_; }
  // sqlite3_errmsg reports the connection's latest failure, so Fail must be called right after the
  // failing call, before another SQLite call replaces the message.
  [[noreturn]] void Fail(const std::string& what) const {
    throw ToolError("SQLite: " + std::string(sqlite3_errmsg(db_)) + " (" + what + ")");
  }

 private:
  sqlite3* db_ = nullptr;
};

// One prepared statement is reused for every record: Bind fills its parameters, and Run steps it
// once and then resets it so the next record can bind anew. The SQL text is kept only for error
// messages.
class Statement {
 public:
  Statement(Database& database, const std::string& sql) : database_(database), sql_(sql) {
    if (sqlite3_prepare_v2(database.Handle(), sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
      database.Fail(sql);
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds the field's value of the current record to parameter (1-based).
  void Bind(int parameter, const TField& field, Column column) {
    int result = SQLITE_OK;
    switch (column) {
      // Integers go through their text form: FieldText gives the decimal digits and from_chars
      // reads them into an int64.
      case Column::kInteger: {
        const std::string text = FieldText(field);
        int64_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        result = sqlite3_bind_int64(statement_, parameter, value);
        break;
      }
      case Column::kBoolean:
        // Any text from FieldText other than exactly "True" binds 0.
        result = sqlite3_bind_int(statement_, parameter, FieldText(field) == "True" ? 1 : 0);
        break;
      case Column::kReal: {
        // Inexact only for NAN, which SQLite stores as NULL.
        const std::string text = FieldText(field);
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        result = sqlite3_bind_double(statement_, parameter, value);
        break;
      }
      // Blob bytes are bound raw from AsString rather than through FieldText, which would
      // base64-encode them. SQLITE_TRANSIENT makes SQLite copy them, since bytes is destroyed at
      // the end of this block.
      case Column::kBlob: {
        const std::string bytes = field.AsString();
        result = sqlite3_bind_blob64(statement_, parameter, bytes.data(), bytes.size(),
                                     SQLITE_TRANSIENT);
        break;
      }
      case Column::kMemo:
      case Column::kText: {
        // Memos take the stored text directly, while the other text kinds, dates and times
        // included, take FieldText's form. Both are converted from Latin-1 to UTF-8 because the
        // bind declares SQLITE_UTF8.
        const std::string text =
            Latin1ToUtf8(column == Column::kMemo ? field.AsString() : FieldText(field));
        result = sqlite3_bind_text64(statement_, parameter, text.data(), text.size(),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      }
    }
    if (result != SQLITE_OK) database_.Fail(sql_);
  }

  void Run() {
    // Any result other than SQLITE_DONE, such as a constraint error, aborts the export; the reset
    // after success readies the statement for the next record's binds.
    if (sqlite3_step(statement_) != SQLITE_DONE) database_.Fail(sql_);
    sqlite3_reset(statement_);
  }

 private:
  Database& database_;
  std::string sql_;
  sqlite3_stmt* statement_ = nullptr;
};

// Creates the table and inserts every record in the table's current order. done is shared across
// all tables, so progress counts records overall rather than per table.
void CopyRecords(Database& database, tessdb::TTessTable& table, Progress& progress, int64_t& done) {
  std::vector<Column> columns;
  std::string create = "CREATE TABLE " + Quoted(table.TableName()) + " (";
  std::string insert = "INSERT INTO " + Quoted(table.TableName()) + " VALUES (";
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TField& field = table.Fields(i);
    columns.push_back(ColumnOf(field.DataType()));
    create += (i > 0 ? ", " : "") + Quoted(field.FieldName()) + " " + DeclaredType(columns[i]);
    insert += i > 0 ? ", ?" : "?";
  }
  database.Exec(create + ")");
  Statement statement(database, insert + ")");
  // The column kinds computed above are reused, so ColumnOf runs once per field rather than once
  // per value.
  for (table.First(); !table.Eof(); table.Next()) {
    for (int i = 0; i < table.FieldCount(); ++i) {
      statement.Bind(i + 1, table.Fields(i), columns[static_cast<size_t>(i)]);
    }
    statement.Run();
    progress.Update(++done);
  }
}

// An index keeps its own name when that name is free; otherwise it becomes <table>_<index>, then
// <table>_<index>_2, _3 and so on. Example: if table Devices and another table's index ByName are
// already in usedNames, Devices' ByName becomes Devices_ByName, or Devices_ByName_2 if that is
// taken too.
void CreateIndexes(Database& database, const tessdb::TTessTable& table,
                   std::set<std::string>& usedNames) {
  for (const tessdb::TIndexDef& index : table.IndexDefs()) {
    std::string name = index.name;
    if (usedNames.count(Lower(name)) != 0) name = table.TableName() + "_" + index.name;
    for (int n = 2; usedNames.count(Lower(name)) != 0; ++n) {
      name = table.TableName() + "_" + index.name + "_" + std::to_string(n);
    }
    usedNames.insert(Lower(name));
    std::string keys;
    size_t start = 0;
    // index.fields is a comma-separated field list. Each piece is looked up by name and quoted. On
    // the last piece find returns npos, so substr takes the rest of the string and the loop ends
    // after it. COLLATE NOCASE goes only on text-typed keys, while DESC goes on every key of a
    // descending index.
    for (;;) {
      const size_t end = index.fields.find(',', start);
      const TField& field = table.FieldByName(index.fields.substr(start, end - start));
      keys += (keys.empty() ? "" : ", ") + Quoted(field.FieldName());
      if ((index.options & tessdb::tiCaseInsensitive) && tessdb::IsTextType(field.DataType())) {
        keys += " COLLATE NOCASE";
      }
      if (index.options & tessdb::tiDescending) keys += " DESC";
      if (end == std::string::npos) break;
      start = end + 1;
    }
    database.Exec(std::string("CREATE ") + ((index.options & tessdb::tiUnique) ? "UNIQUE " : "") +
                  "INDEX " + Quoted(name) + " ON " + Quoted(table.TableName()) + " (" + keys + ")");
  }
}

}  // namespace

// All tables are created before any index, so every table name is in usedNames before indexes are
// named. If anything throws, COMMIT is never reached.
void WriteSqliteDatabase(const std::string& path, const std::vector<tessdb::TTessTable*>& tables,
                         Progress& progress) {
  Database database(path);
  // The file is new and is removed unless complete: no journal is needed.
  database.Exec("PRAGMA journal_mode = OFF");
  // Syncs to disk are skipped for the same reason.
  database.Exec("PRAGMA synchronous = OFF");
  database.Exec("BEGIN");
  int64_t done = 0;
  std::set<std::string> usedNames;
  for (tessdb::TTessTable* table : tables) {
    // The table name is registered here so that an index later named like any table gets the
    // prefixed name.
    usedNames.insert(Lower(table->TableName()));
    CopyRecords(database, *table, progress, done);
  }
  // Indexes built over the whole data at once, after the records.
  for (tessdb::TTessTable* table : tables) CreateIndexes(database, *table, usedNames);
  database.Exec("COMMIT");
}

}  // namespace tessdb_tool
