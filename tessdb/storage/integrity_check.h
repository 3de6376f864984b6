// The integrity check of a whole database file: every fact a reader or a writer relies on, checked
// without stopping at the first fault, each fault one line of text.
//
// Checked, under the file lock (which first rolls back a hot journal, as every open does):
//   - a rollback journal that is still there (hot, and it could not be rolled back);
//   - the table directory: header positions inside the file, no table name twice;
//   - per table: the header (counts within limits, key fields naming fields, storable types),
//     that the engine loads the table, the record tab chain (blocks inside the file, no loop,
//     as many blocks as the record count needs), each record's data area inside the file and its
//     deleted byte 0 or 1, each blob descriptor of a live record (sizes, area inside the file)
//     and that its value decodes, the auto-increment counter not below a stored value;
//   - per index: its tab chain like the record tab, every item naming its own record, the chain
//     from the head visiting every record once and ending with -1, the live records in key order
//     and, for a primary or unique index, no two with equal keys;
//   - that no two areas in use (fixed areas, headers, tab blocks, live data areas and blobs)
//     overlap.
// Records are named by their number in the file, counting from 0.
#pragma once

#include <string>
#include <vector>

#include "tessdb/storage/file_io.h"

namespace tessdb {

struct TIntegrityReport {
  std::vector<std::string> problems;  // at most the limit given, in the order found
  int omitted = 0;                    // problems found beyond the limit
};

// Checks the open database; an encrypted one must be keyed with its password (SetPassword), or
// the values cannot be decoded. Raises only when the lock cannot be taken.
TIntegrityReport CheckIntegrity(TTessDBFileIO& fileIO, int maxProblems = 100);

}  // namespace tessdb
