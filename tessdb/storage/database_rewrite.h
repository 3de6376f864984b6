// Rewriting a whole database file: what compacting (dropping deleted records and dead blob space)
// and changing the password, cipher, mode or encryption of a file have in common.
//
// The new file is built beside the old one ("<file>-rewrite"): the fixed areas with the target's
// data-processing settings, every table with its definitions, then every live record of each
// table in record order through the engine's own append path (values decoded under the old
// settings, encoded under the new ones; the indexes are built afresh, so their order follows
// today's collation, and a unique key found twice fails the rewrite). Each table keeps its
// auto-increment counter. The new file is synced, checked (integrity_check.h) and then put in the
// place of the old one by an atomic rename.
//
// The old file stays untouched until that rename: any failure before it removes the new file and
// raises; a process that dies before it leaves the old file as it was (and a stale new file, which
// the next rewrite removes). The source must be open exclusively (no other open of the file in any
// process, so none can go on writing to the replaced file) and for writing, and keyed when
// encrypted; the rewrite holds its write lock throughout.
#pragma once

#include <cstdint>
#include <string>

#include "tessdb/storage/database_authoring.h"
#include "tessdb/storage/file_io.h"

namespace tessdb {

struct TRewriteResult {
  int64_t oldSize = 0;
  int64_t newSize = 0;
};

// The settings of an open file as a new database would take them, with the given password.
TNewDatabase SettingsOf(const TTessDBFileIO& fileIO, const std::string& password);

// The path of the new file while it is built.
std::string RewritePath(const std::string& fileName);

// Rewrites the open database file with the target's settings (target.password keys the new file
// when target.encrypted), closes source and replaces the file. Errors: "Database file '%s' must be
// open exclusively for writing to be rewritten", "Database file '%s' is read-only", the engine's
// errors of reading, checking and writing, "Invalid unique field value '%s'" naming the table.
TRewriteResult RewriteDatabase(TTessDBFileIO& source, const TNewDatabase& target);

}  // namespace tessdb
