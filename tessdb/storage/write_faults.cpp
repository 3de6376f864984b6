/*
 * Holds the one process-wide fault hook and routes guarded writes and changes through it, asking
 * for an allowance before any bytes move.
 */
#include "tessdb/storage/write_faults.h"

#include "tessdb/core/exceptions.h"
#include "tessdb/core/stream.h"

namespace tessdb {
namespace {

TWriteFaults* installed = nullptr;

}  // namespace

void SetWriteFaults(TWriteFaults* faults) {
  installed = faults;
}

TWriteFaults* WriteFaults() {
  return installed;
}

void GuardedWrite(TStream& stream, int64_t position, const void* buffer, int64_t count) {
  int64_t allowed = count;
  if (installed != nullptr) allowed = installed->Allow(count);
  stream.SetPosition(position);
  if (allowed >= count) {
    stream.WriteBuffer(buffer, count);
    return;
  }
  // The stream is already positioned; example: count 100 and allowed 40 writes the first 40 bytes,
  // then raises.
  if (allowed > 0) stream.WriteBuffer(buffer, allowed);
  throw EStreamError("Stream write error");
}

void GuardedChange() {
  if (installed != nullptr) installed->Allow(0);
}

}  // namespace tessdb
