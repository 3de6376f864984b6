// A seam for fault-injection tests: when a TWriteFaults is installed, every write, truncation and
// deletion of a database file or its journal asks it first. It may let the bytes through, let
// only some of them through (a process killed in the middle of a write), or throw (no space, an
// I/O error, a process already dead). Nothing is installed outside the tests.
#pragma once

#include <cstdint>

namespace tessdb {

class TWriteFaults {
 public:
  virtual ~TWriteFaults() = default;
  // Called before count bytes are written (count 0: a truncation or deletion). Returns how many
  // of them reach the file; when that is fewer than count, the caller writes those and then
  // raises EStreamError "Stream write error". May throw instead.
  virtual int64_t Allow(int64_t count) = 0;
};

// Installs faults for every database of the process (nullptr removes them); not thread-safe.
void SetWriteFaults(TWriteFaults* faults);
TWriteFaults* WriteFaults();

// Writes count bytes of buffer at position of stream through the installed faults.
class TStream;
void GuardedWrite(TStream& stream, int64_t position, const void* buffer, int64_t count);
// Asks the faults before a truncation or a deletion; they throw to refuse it.
void GuardedChange();

}  // namespace tessdb
