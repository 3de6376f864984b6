// The rollback journal on its own: what it saves, what a rollback writes back, and that a journal
// torn or damaged anywhere never writes what it did not save and never makes the file longer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tessdb/core/bits.h"
#include "tessdb/processing/crc32.h"
#include "tessdb/storage/journal.h"

namespace tessdb {
namespace {

struct TJournalled {
  // A 4096-byte database of 'd's; a change overwrites 64 bytes at 100 with 'x' and appends 100.
  TJournalled() : database(std::string(4096, 'd')) {
    journal.Begin(database.Size(), false);
    journal.BeforeOverwrite(100, 64, [&](int64_t at, uint8_t* bytes, int64_t count) {
      database.SetPosition(at);
      database.Read(bytes, count);
    });
    database.SetPosition(100);
    database.WriteBuffer(std::string(64, 'x').data(), 64);
    database.SetPosition(4096);
    database.WriteBuffer(std::string(100, 'a').data(), 100);
  }
  std::string RolledBack(const std::string& journalBytes) {
    TMemoryStream stream(journalBytes);
    TRollbackJournal::RollBackFrom(stream, database);
    return database.ToString();
  }
  TMemoryStream database;
  TRollbackJournal journal{""};
};

const std::string kBefore(4096, 'd');

TEST(RollbackJournal, RollingBackRestoresTheOldBytesAndTheOldSize) {
  TJournalled change;
  const std::string bytes = change.journal.InMemoryContent();
  ASSERT_EQ(bytes.size(), size_t{TRollbackJournal::kHeaderSize + 12 + 64 + 4});
  EXPECT_EQ(change.RolledBack(bytes), kBefore);
}

TEST(RollbackJournal, ATornOrDamagedRecordIsNotWrittenBack) {
  const std::string bytes = TJournalled().journal.InMemoryContent();
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TJournalled change;
    const std::string state = change.RolledBack(bytes.substr(0, cut));
    // A torn header: nothing happens; a torn record: only the cut to the old size.
    const std::string expected =
        cut < TRollbackJournal::kHeaderSize
            ? kBefore.substr(0, 100) + std::string(64, 'x') + kBefore.substr(164) +
                  std::string(100, 'a')
            : kBefore.substr(0, 100) + std::string(64, 'x') + kBefore.substr(164);
    EXPECT_EQ(state, expected) << "journal cut at " << cut;
  }
  std::string damaged = bytes;
  damaged.back() ^= 1;  // the record's CRC
  TJournalled change;
  EXPECT_EQ(change.RolledBack(damaged).substr(100, 64), std::string(64, 'x'));
}

TEST(RollbackJournal, ARecordOutsideTheOldFileIsNeverWritten) {
  std::string bytes = TJournalled().journal.InMemoryContent();
  // Move the record past the old end and give it a matching CRC: still not ours.
  const size_t record = TRollbackJournal::kHeaderSize;
  auto* head = reinterpret_cast<uint8_t*>(bytes.data()) + record;
  StoreLittleEndian(head, 1u << 20);
  StoreLittleEndian(head + 12 + 64, Crc32(head, 12 + 64));
  TJournalled change;
  const std::string state = change.RolledBack(bytes);
  EXPECT_EQ(state.size(), kBefore.size());
  EXPECT_EQ(state.substr(100, 64), std::string(64, 'x'));
}

TEST(RollbackJournal, OverlappingAndTouchingAreasAreSavedOnceAndRestoredExactly) {
  std::string before(4096, '\0');
  for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<char>(i * 7 + i / 256);
  TMemoryStream database(before);
  TRollbackJournal journal("");
  journal.Begin(database.Size(), false);
  size_t lastSize = 0;
  // (position, length, whether the journal must grow): each area is overwritten right after.
  const struct {
    int64_t position, length;
    bool grows;
  } kWrites[] = {{100, 64, true},  {164, 36, true}, {120, 70, false}, {90, 20, true},
                 {90, 110, false}, {199, 2, true},  {300, 10, true},  {250, 40, true},
                 {255, 35, false}, {4090, 6, true}, {4095, 1, false}, {0, 4096, true}};
  for (const auto& write : kWrites) {
    journal.BeforeOverwrite(write.position, write.length,
                            [&](int64_t at, uint8_t* bytes, int64_t count) {
                              database.SetPosition(at);
                              database.Read(bytes, count);
                            });
    const size_t size = journal.InMemoryContent().size();
    EXPECT_EQ(size > lastSize, write.grows) << write.position << "+" << write.length;
    lastSize = size;
    database.SetPosition(write.position);
    database.WriteBuffer(std::string(static_cast<size_t>(write.length), '#').data(), write.length);
  }
  TMemoryStream saved(journal.InMemoryContent());
  TRollbackJournal::RollBackFrom(saved, database);
  EXPECT_EQ(database.ToString(), before);
}

// Many scattered areas, overlapping and touching in random order: each byte is saved once however
// many areas the change has saved, and the rollback restores every one.
TEST(RollbackJournal, ManyScatteredAreasAreSavedOnceAndRestoredExactly) {
  std::string before(4096, '\0');
  for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<char>(i * 13 + i / 256);
  TMemoryStream database(before);
  TRollbackJournal journal("");
  journal.Begin(database.Size(), false);
  std::vector<bool> saved(before.size(), false);
  std::mt19937 random(4);
  size_t lastSize = 0;
  std::vector<std::pair<int64_t, int64_t>> written;
  for (int n = 0; n < 400; ++n) {
    // A new area, or a part of one written before (which must not be saved again).
    int64_t position = random() % 4000;
    int64_t length = 1 + random() % 24;
    if (n % 2 == 1) {
      const auto [earlier, earlierLength] = written[random() % written.size()];
      position = earlier + random() % earlierLength;
      length = 1 + random() % (earlier + earlierLength - position);
    }
    written.emplace_back(position, length);
    bool covered = true;
    for (int64_t i = position; i < position + length; ++i) covered = covered && saved[i];
    journal.BeforeOverwrite(position, length, [&](int64_t at, uint8_t* bytes, int64_t count) {
      database.SetPosition(at);
      database.Read(bytes, count);
    });
    const size_t size = journal.InMemoryContent().size();
    ASSERT_EQ(size > lastSize, !covered) << "write " << n << " at " << position << "+" << length;
    lastSize = size;
    for (int64_t i = position; i < position + length; ++i) saved[i] = true;
    database.SetPosition(position);
    database.WriteBuffer(std::string(static_cast<size_t>(length), '#').data(), length);
  }
  TMemoryStream journalBytes(journal.InMemoryContent());
  TRollbackJournal::RollBackFrom(journalBytes, database);
  EXPECT_EQ(database.ToString(), before);
}

}  // namespace
}  // namespace tessdb
