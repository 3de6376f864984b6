// TRollbackJournal: the rollback journal that makes a change of a database file all-or-nothing.
//
// Before a change overwrites bytes the file held when the change began, the journal saves those
// bytes; bytes the change appends past the file's old end need no saving, since a rollback cuts
// the file back to its old size. The order of writes is:
//   1. the journal's header (magic, the file's size at the start of the change), once per change;
//   2. per overwritten area, a record with its old bytes, before the area is written;
//   3. the database file's writes (SyncSaved first);
//   4. the journal's deletion: the change is committed when the journal is gone.
// With sync set, the journal's folder entry is synced once it is created, the journal is synced
// by SyncSaved, which the file object calls before the file's changed pages are written
// (change_cache.h), the file is synced before the journal is deleted and the folder after that,
// so the order holds across a power loss too; without it, the order holds across the death of the
// process (the system's cache keeps every write that returned).
//
// A journal that exists while no process holds the database's write lock is hot: its writer died
// in the middle of a change. Rolling it back writes the saved areas back, last record first, cuts
// the file to the saved size and deletes the journal, which leaves the file as it was before the
// change. A record cut short or with a wrong checksum ends the journal: it was being written when
// the writer died, so the file was never written under it.
//
// Journal file "<database>-journal", little-endian:
//   0   char[16]  "TessDB journal" NUL-padded
//   16  int64     size of the database file when the change began
//   24  uint32    CRC-32 of bytes 0..23
//   28  records:  int64 position, int32 length, length old bytes, uint32 CRC-32 of the record's
//                 position, length and bytes
// A database held in memory (mtMemory) keeps its journal in memory: its changes still roll back
// within the process.
//
// Nested changes (the record changes of a transaction) are savepoints. The journal file keeps
// only the bytes from before the outermost change; a savepoint keeps in memory the bytes each area
// had at its mark, saved the first time the nested change overwrites the area (below the file's
// size at the mark). RollbackToMark writes those back and cuts the file to its size at the mark;
// releasing a savepoint hands what the enclosing one lacks up to it and frees the rest, so memory
// stays bounded by one nested change and the journal file by the areas the whole change touches.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <utility>
#include <vector>

#include "tessdb/core/stream.h"

namespace tessdb {

class TRollbackJournal {
 public:
  static constexpr char kMagic[] = "TessDB journal";
  static constexpr int kMagicSize = 16;
  static constexpr int kHeaderSize = 28;
  static constexpr int kRecordHeadSize = 12;

  // The journal's file name for a database file.
  static std::string PathOf(const std::string& databaseFile) { return databaseFile + "-journal"; }

  // path empty: an in-memory journal.
  explicit TRollbackJournal(std::string path) : path_(std::move(path)) {}
  TRollbackJournal(const TRollbackJournal&) = delete;
  TRollbackJournal& operator=(const TRollbackJournal&) = delete;

  // Starts a change of a file of fileSize bytes; nothing is written until the first Save.
  void Begin(int64_t fileSize, bool sync);
  // Starts a nested change of the file, now fileSize bytes long.
  void Mark(int64_t fileSize);
  // Ends the innermost nested change as done: its changes become part of the enclosing one.
  void Release();
  // Undoes the innermost nested change in database (its records, last first, then the file cut
  // back to its size at the mark) and ends it; returns whether it had written anything.
  bool RollbackToMark(TStream& database);
  bool Active() const { return active_; }
  // The file's size when the change began.
  int64_t OriginalSize() const { return originalSize_; }
  // Reads count bytes of the database at a position (the old bytes to save).
  using TReader = std::function<void(int64_t position, uint8_t* bytes, int64_t count)>;
  // Called before [position, position + length) of the database is overwritten: saves what the
  // change and the innermost savepoint have not saved of it yet.
  void BeforeOverwrite(int64_t position, int64_t length, const TReader& read);
  // With sync: makes the records saved so far durable; call before the file is written under
  // them.
  void SyncSaved();
  // True when the change has saved anything, so the file has or may have been overwritten.
  bool Written() const { return stream_ != nullptr; }
  // Ends the change as committed: the journal is deleted.
  void Commit();
  // Writes the saved areas back into database, last first, and cuts it to the original size;
  // then deletes the journal. Without a record written this only ends the change.
  void Rollback(TStream& database);

  // Whether a journal file exists for the database file (one system call).
  static bool Exists(const std::string& databaseFile);
  // Rolls a hot journal back into database and deletes it; a journal whose header does not
  // check out is only deleted.
  static void RollBackHot(const std::string& databaseFile, TStream& database);
  // Rolls the journal held in a stream back into database (the journal is left as it is).
  static void RollBackFrom(TStream& journal, TStream& database);
  // The bytes of an in-memory journal (path empty) so far; empty before the first record.
  std::string InMemoryContent() const {
    auto* memory = dynamic_cast<const TMemoryStream*>(stream_.get());
    return memory != nullptr ? memory->ToString() : std::string();
  }

 private:
  // Saves the old bytes of an area in the journal file (created by the first record).
  void Save(int64_t position, const uint8_t* bytes, int64_t length);
  void Create();
  void Delete();
  static void Remove(const std::string& path);
  // Areas of the file saved, merged where they meet or overlap: a lookup and an addition cost
  // O(log n) however many areas a large transaction saves. The few areas of a record change are
  // kept in a small sorted array that keeps its storage from change to change; past kSmall areas
  // they move into a tree whose nodes come from the journal's pool.
  class TAreas {
   public:
    explicit TAreas(std::pmr::memory_resource* memory) : large_(memory) {}
    bool Covers(int64_t position, int64_t end) const;
    void Add(int64_t position, int64_t end);
    void Clear() {
      small_.clear();
      large_.clear();
    }

   private:
    static constexpr size_t kSmall = 16;
    std::vector<std::pair<int64_t, int64_t>> small_;  // (position, end), while large_ is empty
    std::pmr::map<int64_t, int64_t> large_;           // position -> end
  };
  // The records of a journal read into memory: (position, old bytes), in the order written,
  // from the record at offset from (0: the first).
  static std::vector<std::pair<int64_t, std::string>> ReadRecords(TStream& journal,
                                                                  int64_t& originalSize,
                                                                  int64_t from = 0);
  static void WriteBack(const std::vector<std::pair<int64_t, std::string>>& records,
                        int64_t originalSize, TStream& database);

  std::string path_;
  std::unique_ptr<TStream> stream_;  // the journal while the change has written to it
  bool active_ = false;
  bool sync_ = false;
  bool unsynced_ = false;  // with sync: records saved since the last sync
  int64_t originalSize_ = 0;
  int64_t end_ = 0;                                // where the next record goes
  std::pmr::unsynchronized_pool_resource memory_;  // before every TAreas: it outlives them
  TAreas saved_{&memory_};
  struct TMark {
    int64_t fileSize;
    std::vector<std::pair<int64_t, std::string>> records;  // bytes at the mark, as saved
    TAreas saved;
  };
  std::vector<TMark> marks_;
  // Ended marks, emptied, whose storage the next marks take again (a transaction marks every
  // record change).
  std::vector<TMark> spareMarks_;
  // Empties an ended mark and keeps it for the next one.
  void KeepSpare(TMark& mark);
};

}  // namespace tessdb
