#include "tessdb/storage/journal.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/file_system.h"
#include "tessdb/core/bits.h"
#include "tessdb/core/exceptions.h"
#include "tessdb/processing/crc32.h"
#include "tessdb/storage/file_stream.h"
#include "tessdb/storage/write_faults.h"

namespace tessdb {
namespace {

void PutInt64(uint8_t* bytes, int64_t value) {
  const auto v = static_cast<uint64_t>(value);
  StoreLittleEndian(bytes, static_cast<uint32_t>(v));
  StoreLittleEndian(bytes + 4, static_cast<uint32_t>(v >> 32));
}

int64_t GetInt64(const uint8_t* bytes) {
  return static_cast<int64_t>(uint64_t{LoadLittleEndian(bytes)} |
                              uint64_t{LoadLittleEndian(bytes + 4)} << 32);
}

void Sync(TStream& stream) {
  if (auto* file = dynamic_cast<TTessDBFileStream*>(&stream)) file->Flush();
}

// Reads exactly length bytes at position, or returns false.
bool ReadAt(TStream& stream, int64_t position, void* buffer, int64_t length) {
  stream.SetPosition(position);
  return stream.Read(buffer, length) == length;
}

}  // namespace

void TRollbackJournal::Begin(int64_t fileSize, bool sync) {
  active_ = true;
  sync_ = sync;
  unsynced_ = false;
  originalSize_ = fileSize;
  saved_.Clear();
  marks_.clear();
  // No area is held now: the pool gives back what an earlier, larger change took.
  memory_.release();
  stream_.reset();
  end_ = 0;
}

void TRollbackJournal::Mark(int64_t fileSize) {
  if (spareMarks_.empty()) {
    marks_.push_back({fileSize, {}, TAreas(&memory_)});
    return;
  }
  marks_.push_back(std::move(spareMarks_.back()));
  spareMarks_.pop_back();
  marks_.back().fileSize = fileSize;
}

void TRollbackJournal::KeepSpare(TMark& mark) {
  constexpr size_t kKeptRecords = 256;  // a large savepoint's list is not kept for the next
  if (mark.records.capacity() > kKeptRecords) {
    mark.records = {};
  } else {
    mark.records.clear();
  }
  mark.saved.Clear();
  spareMarks_.push_back(std::move(mark));
}

void TRollbackJournal::Release() {
  if (marks_.empty()) return;
  TMark inner = std::move(marks_.back());
  marks_.pop_back();
  if (marks_.empty()) {
    KeepSpare(inner);
    return;
  }
  // An area the enclosing savepoint has not saved was not overwritten between its mark and the
  // inner one: the inner bytes are the enclosing savepoint's too.
  TMark& outer = marks_.back();
  for (auto& [position, bytes] : inner.records) {
    const int64_t end =
        std::min<int64_t>(position + static_cast<int64_t>(bytes.size()), outer.fileSize);
    if (position >= end || outer.saved.Covers(position, end)) continue;
    bytes.resize(static_cast<size_t>(end - position));
    outer.saved.Add(position, end);
    outer.records.push_back({position, std::move(bytes)});
  }
  KeepSpare(inner);
}

bool TRollbackJournal::RollbackToMark(TStream& database) {
  if (marks_.empty()) {
    const bool written = Written();
    Rollback(database);
    return written;
  }
  TMark mark = std::move(marks_.back());
  marks_.pop_back();
  const bool written = !mark.records.empty() || database.Size() > mark.fileSize;
  WriteBack(mark.records, mark.fileSize, database);
  KeepSpare(mark);
  if (sync_ && written) Sync(database);
  return written;
}

bool TRollbackJournal::TAreas::Covers(int64_t position, int64_t end) const {
  if (large_.empty()) {
    auto it = std::upper_bound(small_.begin(), small_.end(), position,
                               [](int64_t at, const auto& area) { return at < area.first; });
    if (it == small_.begin()) return false;
    return std::prev(it)->second >= end;
  }
  auto it = large_.upper_bound(position);
  if (it == large_.begin()) return false;
  --it;
  return it->second >= end;
}

namespace {

// Takes the areas that overlap or touch [position, end) out of areas (ordered by position; it:
// the first area that starts after position) and widens the range to cover them. Returns where
// the widened area goes.
template <class Areas>
typename Areas::iterator TakeJoiningAreas(Areas& areas, typename Areas::iterator it,
                                          int64_t& position, int64_t& end) {
  if (it != areas.begin() && std::prev(it)->second >= position) {
    --it;
    position = it->first;
    end = std::max(end, it->second);
    it = areas.erase(it);
  }
  while (it != areas.end() && it->first <= end) {
    end = std::max(end, it->second);
    it = areas.erase(it);
  }
  return it;
}

}  // namespace

void TRollbackJournal::TAreas::Add(int64_t position, int64_t end) {
  if (large_.empty()) {
    auto it = std::upper_bound(small_.begin(), small_.end(), position,
                               [](int64_t at, const auto& area) { return at < area.first; });
    it = TakeJoiningAreas(small_, it, position, end);
    small_.insert(it, {position, end});
    if (small_.size() > kSmall) {
      large_.insert(small_.begin(), small_.end());
      small_.clear();
    }
    return;
  }
  TakeJoiningAreas(large_, large_.upper_bound(position), position, end);
  large_.emplace(position, end);
}

void TRollbackJournal::BeforeOverwrite(int64_t position, int64_t length, const TReader& read) {
  if (!active_) return;
  // The bytes from before the whole change, in the journal file.
  const int64_t end = std::min(position + length, originalSize_);
  if (position < end && !saved_.Covers(position, end)) {
    std::vector<uint8_t> old(static_cast<size_t>(end - position));
    read(position, old.data(), end - position);
    Save(position, old.data(), end - position);
  }
  // The bytes at the innermost savepoint, in memory.
  if (marks_.empty()) return;
  TMark& mark = marks_.back();
  const int64_t markEnd = std::min(position + length, mark.fileSize);
  if (position < markEnd && !mark.saved.Covers(position, markEnd)) {
    std::string old(static_cast<size_t>(markEnd - position), '\0');
    read(position, reinterpret_cast<uint8_t*>(old.data()), markEnd - position);
    mark.saved.Add(position, markEnd);
    mark.records.push_back({position, std::move(old)});
  }
}

void TRollbackJournal::Create() {
  uint8_t header[kHeaderSize] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  PutInt64(header + kMagicSize, originalSize_);
  StoreLittleEndian(header + 24, Crc32(header, 24));
  if (path_.empty()) {
    stream_ = std::make_unique<TMemoryStream>();
  } else {
    GuardedChange();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);  // a stale journal of a committed change
    try {
      platform::File::CreateNew(path_);
    } catch (const platform::FileError& error) {
      throw EStreamError("Cannot create file \"" + path_ + "\". " + error.what());
    }
    stream_ = std::make_unique<TTessDBFileStream>(path_, /*readOnly=*/false, /*exclusive=*/false);
  }
  GuardedWrite(*stream_, 0, header, kHeaderSize);
  end_ = kHeaderSize;
  // The journal's entry in the folder must outlast a power loss as surely as its bytes do.
  if (sync_ && !path_.empty()) platform::SyncFolderOf(path_);
}

void TRollbackJournal::Save(int64_t position, const uint8_t* bytes, int64_t length) {
  if (length <= 0) return;
  if (!stream_) Create();
  std::vector<uint8_t> record(static_cast<size_t>(kRecordHeadSize + length + 4));
  PutInt64(record.data(), position);
  StoreLittleEndian(record.data() + 8, static_cast<uint32_t>(length));
  std::memcpy(record.data() + kRecordHeadSize, bytes, static_cast<size_t>(length));
  StoreLittleEndian(record.data() + kRecordHeadSize + length,
                    Crc32(record.data(), static_cast<size_t>(kRecordHeadSize + length)));
  GuardedWrite(*stream_, end_, record.data(), static_cast<int64_t>(record.size()));
  end_ += static_cast<int64_t>(record.size());
  unsynced_ = sync_;
  saved_.Add(position, position + length);
}

void TRollbackJournal::SyncSaved() {
  if (!unsynced_ || !stream_) return;
  Sync(*stream_);
  unsynced_ = false;
}

void TRollbackJournal::Commit() {
  const bool written = Written();
  stream_.reset();
  active_ = false;
  saved_.Clear();
  marks_.clear();
  if (written) Delete();
}

void TRollbackJournal::Rollback(TStream& database) {
  active_ = false;
  saved_.Clear();
  marks_.clear();
  if (!stream_) return;
  int64_t originalSize = -1;
  const auto records = ReadRecords(*stream_, originalSize);
  stream_.reset();
  if (originalSize >= 0) {
    WriteBack(records, originalSize, database);
    if (sync_) Sync(database);
  }
  Delete();
}

void TRollbackJournal::Delete() {
  if (path_.empty()) return;
  Remove(path_);
  // The deletion is the commit: synced, a power loss cannot bring the journal back to roll a
  // committed change back.
  if (sync_) platform::SyncFolderOf(path_);
}

void TRollbackJournal::Remove(const std::string& path) {
  GuardedChange();
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

bool TRollbackJournal::Exists(const std::string& databaseFile) {
  return platform::FileExists(PathOf(databaseFile));
}

void TRollbackJournal::RollBackHot(const std::string& databaseFile, TStream& database) {
  const std::string path = PathOf(databaseFile);
  {
    TTessDBFileStream journal(path, /*readOnly=*/true, /*exclusive=*/false);
    RollBackFrom(journal, database);
  }
  Remove(path);
}

void TRollbackJournal::RollBackFrom(TStream& journal, TStream& database) {
  int64_t originalSize = -1;
  const auto records = ReadRecords(journal, originalSize);
  if (originalSize < 0) return;
  WriteBack(records, originalSize, database);
  Sync(database);
}

std::vector<std::pair<int64_t, std::string>> TRollbackJournal::ReadRecords(TStream& journal,
                                                                           int64_t& originalSize,
                                                                           int64_t from) {
  std::vector<std::pair<int64_t, std::string>> records;
  originalSize = -1;
  const int64_t size = journal.Size();
  uint8_t header[kHeaderSize];
  if (!ReadAt(journal, 0, header, kHeaderSize) || std::memcmp(header, kMagic, sizeof kMagic) != 0 ||
      LoadLittleEndian(header + 24) != Crc32(header, 24)) {
    return records;  // the header itself was being written: the file was never touched
  }
  originalSize = GetInt64(header + kMagicSize);
  if (originalSize < 0) {
    originalSize = -1;
    return records;
  }
  int64_t at = std::max<int64_t>(from, kHeaderSize);
  while (size - at >= kRecordHeadSize + 4) {
    uint8_t head[kRecordHeadSize];
    if (!ReadAt(journal, at, head, kRecordHeadSize)) break;
    const int64_t position = GetInt64(head);
    const auto length = static_cast<int64_t>(LoadLittleEndian(head + 8));
    if (position < 0 || length > size - at - kRecordHeadSize - 4) break;
    std::string record(static_cast<size_t>(kRecordHeadSize + length + 4), '\0');
    if (!ReadAt(journal, at, record.data(), static_cast<int64_t>(record.size()))) break;
    const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
    if (LoadLittleEndian(bytes + kRecordHeadSize + length) !=
        Crc32(bytes, static_cast<size_t>(kRecordHeadSize + length))) {
      break;
    }
    // Only areas below the old end are ever saved: anything else is no record of ours.
    if (length > originalSize || position > originalSize - length) break;
    records.push_back({position, record.substr(kRecordHeadSize, static_cast<size_t>(length))});
    at += static_cast<int64_t>(record.size());
  }
  return records;
}

void TRollbackJournal::WriteBack(const std::vector<std::pair<int64_t, std::string>>& records,
                                 int64_t originalSize, TStream& database) {
  // Last record first: an area saved twice gets the bytes it had before the change. The file
  // only grew during the change, so a saved area past its end is not ours to write: a rollback
  // never makes the file longer.
  const int64_t size = database.Size();
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const auto length = static_cast<int64_t>(it->second.size());
    if (it->first > size - length) continue;
    GuardedWrite(database, it->first, it->second.data(), length);
  }
  if (database.Size() > originalSize) {
    GuardedChange();
    database.SetSize(originalSize);
  }
}

}  // namespace tessdb
