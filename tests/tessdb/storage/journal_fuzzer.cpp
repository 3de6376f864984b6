// Fuzz target: arbitrary bytes rolled back as the journal of a small database image. Recovery
// must end with an engine exception or a database no larger than before, never with a crash, a
// sanitizer report, a write past the database's end or a read out of bounds. A first byte with
// the low bit set makes the rest patch a sound journal (pairs of an 8-bit offset and a byte),
// which gets past the header and record checksums only rarely but reaches the record checks. A
// first byte with bit 1 set (and bit 0 clear) makes the rest a journal whose checksums are put
// right after the mutation, so positions, lengths and the saved size reach the write-back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tessdb/core/bits.h"
#include "tessdb/core/exceptions.h"
#include "tessdb/processing/crc32.h"
#include "tessdb/storage/journal.h"

namespace {

using namespace tessdb;

std::string SoundJournal() {
  TMemoryStream database(std::string(4096, 'd'));
  TRollbackJournal journal("");
  journal.Begin(database.Size(), false);
  journal.BeforeOverwrite(100, 64, [&](int64_t at, uint8_t* bytes, int64_t count) {
    database.SetPosition(at);
    database.Read(bytes, count);
  });
  return journal.InMemoryContent();
}

// Writes the header and record checksums the way a writer would, walking the records by their
// own length fields as far as they fit.
void PutChecksumsRight(std::string& journal) {
  using J = TRollbackJournal;
  if (journal.size() < J::kHeaderSize) return;
  auto* bytes = reinterpret_cast<uint8_t*>(journal.data());
  StoreLittleEndian(bytes + 24, Crc32(bytes, 24));
  size_t at = J::kHeaderSize;
  while (journal.size() - at >= J::kRecordHeadSize + 4) {
    const size_t length = LoadLittleEndian(bytes + at + 8);
    if (length > journal.size() - at - J::kRecordHeadSize - 4) return;
    const size_t checked = J::kRecordHeadSize + length;
    StoreLittleEndian(bytes + at + checked, Crc32(bytes + at, checked));
    at += checked + 4;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    std::string journal = SoundJournal();
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      journal[static_cast<uint8_t>(bytes[i]) % journal.size()] = bytes[i + 1];
    }
    bytes = journal;
  } else if (data[0] & 2) {
    PutChecksumsRight(bytes);
  }
  TMemoryStream journal(bytes);
  TMemoryStream database(std::string(4096, 'd'));
  try {
    TRollbackJournal::RollBackFrom(journal, database);
  } catch (const Exception&) {
  }
  if (database.Size() > 4096) __builtin_trap();
  return 0;
}
