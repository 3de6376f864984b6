// Opening a table for the `import`, `dump` and `find` commands: the password options, and the
// engine's dataset opened on the table with them. A wrong or missing password is "Access denied"
// saying which of the two it is; the login prompt is installed only for --ask-password, and it
// reads the password from the terminal without echo.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tessdb/access/tess_table.h"

namespace tessdb_tool {

struct PasswordOptions {
  std::optional<std::string> password;
  bool askPassword = false;
};

void AddPasswordOptions(CLI::App& command, PasswordOptions& options);

// Opens table (database file, table name, index name) with the password options. A non-empty index
// name the table does not have is an error listing the table's indexes.
void OpenTable(tessdb::TTessTable& table, const std::string& file, const std::string& tableName,
               const std::string& indexName, const PasswordOptions& options);

// The database file's table names (Latin-1) in the file's order; no password is needed.
std::vector<std::string> TableNames(const std::string& file);

// Makes the open table ready for record changes: a read-only file fails as "Database file '<file>'
// is read-only: <nothingDone>", and values are compressed at the level the file was created with
// (opening a file leaves its compressor at the default level).
void PrepareChanges(tessdb::TTessTable& table, const std::string& file,
                    const std::string& nothingDone);

// Asks for a password on the terminal (without echo); nullopt when input ends.
std::optional<std::string> ReadPasswordFromTerminal(const std::string& databasePath);

}  // namespace tessdb_tool
