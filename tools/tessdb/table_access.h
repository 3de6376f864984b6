// Opening a database for the commands: the password options (--password, the environment
// variable TESSDB_PASSWORD when --password is not given, --ask-password), and the engine's dataset
// opened on a table with them, or the file object keyed with them. A wrong or missing password is
// "Access denied" saying which of the two it is; --ask-password reads the password from the
// terminal without echo, or from standard input when there is no terminal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tessdb/access/tess_table.h"
#include "tessdb/storage/file_io.h"

namespace tessdb_tool {

struct PasswordOptions {
  std::optional<std::string> password;
  bool askPassword = false;
};

// The environment variable that gives the password when --password does not.
constexpr char kPasswordVariable[] = "TESSDB_PASSWORD";

void AddPasswordOptions(CLI::App& command, PasswordOptions& options);

// Keys the open file object of database file with the password options and returns the
// password (Latin-1); nothing and "" for an unencrypted file.
std::string UnlockFile(tessdb::TTessDBFileIO& fileIO, const std::string& file,
                       const PasswordOptions& options);

// Opens a database file for compact and rekey: for writing and exclusively, so that no other
// process has it open while it is rewritten (the open fails with "The file is in use by another
// process" otherwise).
void OpenForRewrite(tessdb::TTessDBFileIO& fileIO, const std::string& file);
constexpr char kRewriteFooter[] =
    "The database is written anew into FILE-rewrite beside it, which then replaces it in one "
    "atomic rename; on any failure the file stays as it was. No other program may have the "
    "database open meanwhile.";

// The cipher option of create and rekey: the engine's cipher names, in any letter case.
CLI::Option* AddCipherOption(CLI::App& command, std::string& cipher, const std::string& help);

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
