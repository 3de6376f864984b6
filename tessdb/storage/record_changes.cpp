// Record changes of a loaded table: append, modify, delete. Each writes to the file (through the
// file object) under the lock, places new areas at the end of the file, keeps the index chains in
// order and the in-memory image in step, and tells its caller which list positions changed.
//
// Order of writes, and why it is safe. Every change runs under the file's write lock, as one
// change of the file object (file_io.h), in this order:
//   append: the record's tab item (or a new record tab block at the end of the file, linked from
//           the last block), the data area at the end (zeros first when the record has blobs, so
//           they follow it), each blob after it, the data area's bytes; then per index a new
//           index tab block when needed and the chain links (the new item's next, the
//           predecessor's next);
//   modify: new blob areas (in place, grown in place at the end, or moved to the end), the data
//           area, then per index whose key moved: unlink from the old place, link at the new;
//   delete: the deleted byte of the record's tab item (readers skip it in every chain);
//   every change: lastly the header, once, from its image: the auto-increment counter, the record
//           count, the first tab block's position, the index heads the change set, and the
//           incremented change counter.
// Areas appended past the old end of the file are unreachable until a pointer in an existing
// area (a tab item, a next field, the header) names them, but a change overwrites several such
// areas (header, chains, data area), and no order of those writes alone survives a death between
// them. So every byte a change overwrites is first saved in the rollback journal, and the change
// commits when the journal is deleted; appended bytes need no saving, as rolling back cuts the
// file to its old size. That is why the order above is free, and why the header is written once
// at the end rather than after each step that changes it: the file is only ever seen as it was
// before the change (rolled back) or after it. On a disk file the writes reach the file only when
// the outermost change commits (change_cache.h), still after the journal holds the old bytes. A
// change that fails part way is rolled back at once and the table's image reloaded from the
// file; a process that dies part way leaves a hot journal that the next open or lock of any
// process rolls back. Either way the file is as before the change or as after it, never in
// between.
#include <algorithm>
#include <cstring>

#include "tessdb/core/exceptions.h"
#include "tessdb/processing/crc32.h"
#include "tessdb/storage/table_io.h"

namespace tessdb {

// Holds the file lock and the file's change for one record change; the image is brought up to
// date with the file first. A change not finished is rolled back when the object goes.
class TTableChange {
 public:
  // With sync the change survives a power loss once it returns (journal and file are synced).
  TTableChange(TTessTableIO& table, bool sync) : table_(table) {
    TTessDBFileIO& fileIO = table_.fileIO_;
    fileIO.Lock(table_.lockRetryCount_, table_.lockWaitTime_);
    try {
      fileIO.BeginChange(sync);
      table_.BeginChange();
    } catch (...) {
      fileIO.RollbackChange();
      fileIO.Unlock();
      throw;
    }
  }
  ~TTableChange() {
    if (!finished_) {
      // The image may hold steps of the failed change (the counter, counts) that never reached
      // the file: the next change compares the header with the file's again.
      table_.checkedInChange_ = 0;
      try {
        if (table_.fileIO_.RollbackChange()) table_.ReloadFromFile();
      } catch (...) {
        // The change's own error is the one to report; a journal left behind is rolled back by
        // the next lock of the file.
      }
    }
    table_.fileIO_.Unlock();
  }
  TTableChange(const TTableChange&) = delete;
  TTableChange& operator=(const TTableChange&) = delete;

  // Writes the header image (the change's counts, heads and positions, the new change counter),
  // then commits.
  void Finish() {
    table_.WriteHeader();
    table_.fileIO_.CommitChange();
    finished_ = true;
  }

 private:
  TTessTableIO& table_;
  bool finished_ = false;
};

void TTessTableIO::ReloadFromFile() {
  TTableHeaderBuffer fileHeader;
  fileIO_.ReadTableHeader(tableNo_, fileHeader);
  LoadImage(fileHeader, /*withLists=*/listsLoaded_);
  if (OnReloaded) OnReloaded();
}

void TTessTableIO::BeginChange() {
  if (!Loaded()) {
    throw EDatabaseError(FormatMessage("Table '%s' is not open", tableName_));
  }
  // Within one outermost change of the file (a transaction) the lock is held throughout: once
  // the header is checked, only this object changes the table.
  if (!listsLoaded_ || checkedInChange_ != fileIO_.ChangeSerial()) {
    TTableHeaderBuffer fileHeader;
    fileIO_.ReadTableHeader(tableNo_, fileHeader);
    if (!listsLoaded_) {
      // The first use of the lists: they load from the file's state, and no view was taken of
      // lists that were not loaded.
      LoadImage(fileHeader, /*withLists=*/true);
    } else if (fileHeader != header_) {
      // Another process changed the table since we loaded it (or a change of ours failed half
      // way): work on the file's state, and let the open datasets follow.
      LoadImage(fileHeader, /*withLists=*/true);
      if (OnReloaded) OnReloaded();
    }
    checkedInChange_ = fileIO_.ChangeSerial();
    fileHeader_ = header_;
  }
  const auto counter = static_cast<uint32_t>(GetInt32(&header_[kThChangeCounter]));
  PutInt32(&header_[kThChangeCounter], static_cast<int32_t>(counter + 1));
}

void TTessTableIO::CheckRoom(int64_t areaEnd) const {
  if (areaEnd > INT32_MAX) {
    throw EDatabaseError(FormatMessage("Database file '%s' is full", fileIO_.FileName()));
  }
}

void TTessTableIO::WriteHeader() {
  // Only the bytes that differ from the header in the file (a change moves a few counts, heads
  // and positions), in runs joined across short equal gaps; the file ends up holding the image.
  // The field definitions (most of the header) are the table's structure, which no record change
  // alters; the rest is compared 8 bytes at a time, byte by byte only where a word differs.
  constexpr size_t kGap = 16;
  const size_t size = header_.size();
  size_t runStart = 0;
  size_t runEnd = 0;  // empty run
  auto flush = [&] {
    if (runEnd == runStart) return;
    fileIO_.WriteTableHeaderBytes(tableNo_, static_cast<int>(runStart), &header_[runStart],
                                  static_cast<int>(runEnd - runStart));
    std::memcpy(&fileHeader_[runStart], &header_[runStart], runEnd - runStart);
    runStart = runEnd = 0;
  };
  auto compare = [&](size_t from, size_t to) {
    size_t i = from;
    for (; i + 8 <= to; i += 8) {
      uint64_t image;
      uint64_t file;
      std::memcpy(&image, &header_[i], 8);
      std::memcpy(&file, &fileHeader_[i], 8);
      if (image == file) continue;
      for (size_t b = i; b < i + 8; ++b) {
        if (header_[b] == fileHeader_[b]) continue;
        if (runEnd != runStart && b > runEnd + kGap) flush();
        if (runEnd == runStart) runStart = b;
        runEnd = b + 1;
      }
    }
    for (; i < to; ++i) {
      if (header_[i] == fileHeader_[i]) continue;
      if (runEnd != runStart && i > runEnd + kGap) flush();
      if (runEnd == runStart) runStart = i;
      runEnd = i + 1;
    }
  };
  compare(0, kThFields);
  compare(kThIndexCount, size);
  flush();
}

int TTessTableIO::ResolvePhysicalPosition(int32_t recordNo) const {
  const TRecordList& physical = lists_[0];
  const auto it = std::lower_bound(
      physical.begin(), physical.end(), recordNo,
      [](const TRecordListItem& item, int32_t number) { return item.recordNo < number; });
  if (it == physical.end() || it->recordNo != recordNo) {
    throw EDatabaseError("Record has been deleted by another user");
  }
  return static_cast<int>(it - physical.begin());
}

void TTessTableIO::WriteTabBlock(int64_t position, int itemSize, const uint8_t* firstItem) {
  std::vector<uint8_t> block(
      static_cast<size_t>(kTabNextSize + int64_t{itemSize} * kTabItemsPerBlock), 0);
  if (firstItem != nullptr)
    std::memcpy(&block[kTabNextSize], firstItem, static_cast<size_t>(itemSize));
  fileIO_.WriteRange(position, block.data(), static_cast<int64_t>(block.size()));
}

int64_t TTessTableIO::IndexItemPosition(int indexNo, int32_t recordNo) const {
  const TIntegerAry& blocks = indexTabBlocks_[static_cast<size_t>(indexNo)];
  if (recordNo < 0 || recordNo >= RecordCount() ||
      static_cast<size_t>(recordNo / kTabItemsPerBlock) >= blocks.size()) {
    Damaged();
  }
  return TabItemPosition(blocks, recordNo, kIndexTabItemSize);
}

TIndexTabItem TTessTableIO::ReadIndexItem(int indexNo, int32_t recordNo) {
  uint8_t bytes[kIndexTabItemSize];
  fileIO_.ReadRange(IndexItemPosition(indexNo, recordNo), bytes, kIndexTabItemSize);
  return DecodeIndexTabItem(bytes);
}

void TTessTableIO::WriteIndexItem(int indexNo, int32_t recordNo, int32_t next) {
  uint8_t bytes[kIndexTabItemSize];
  EncodeIndexTabItem({recordNo, next}, bytes);
  fileIO_.WriteRange(IndexItemPosition(indexNo, recordNo), bytes, kIndexTabItemSize);
}

void TTessTableIO::SetIndexHead(int indexNo, int32_t head) {
  PutInt32(&header_[kThIndexes + indexNo * kIndexEntrySize + kIeHead], head);
}

void TTessTableIO::NormaliseStrings(TFieldBuffers& buffers) const {
  for (int f = 0; f < buffers.Count(); ++f) {
    TFieldBufferItem& item = buffers[f];
    if (!item.Active() || !IsTextBufferType(item.Type()) || item.Size() <= 0) continue;
    auto* text = reinterpret_cast<char*>(item.Buffer());
    const size_t length = strnlen(text, static_cast<size_t>(item.Size() - 1));
    std::memset(text + length, 0, static_cast<size_t>(item.Size()) - length);
  }
}

void TTessTableIO::EncodeBlob(int fieldNo, TOptimBlobStream& blob, TMemoryStream& encoded) {
  // A stream still waiting to load (a record read and then written as another) loads first: its
  // load decodes through the file object, which must not happen inside the encoding call.
  TMemoryStream& plain = blob.Content();
  encoded.Clear();
  fileIO_.EncodeData(plain, encoded, FieldCompressed(fieldNo), FieldEncrypted(fieldNo));
}

void TTessTableIO::WriteBlob(int fieldNo, TOptimBlobStream& blob, TMemoryStream& encoded,
                             int64_t position, int64_t fillTo) {
  const int64_t h = encoded.Size();
  const int64_t total = fillTo - position;
  if (total <= 0) return;
  encoded.SetSize(total);  // the filler: zero bytes up to fillTo
  if (!fileIO_.VerifyWrites()) {
    fileIO_.WriteRange(position, encoded.Memory(), total);
    return;
  }
  TMemoryStream& plain = blob.Content();
  const uint32_t expected = Crc32(plain.Memory(), static_cast<size_t>(plain.Size()));
  TMemoryStream readBack;
  TMemoryStream decoded;
  for (int attempt = 1; attempt <= kMaxWriteAttempts; ++attempt) {
    fileIO_.WriteRange(position, encoded.Memory(), total);
    readBack.Clear();
    readBack.SetSize(h);
    fileIO_.ReadRange(position, readBack.Memory(), h);
    decoded.Clear();
    bool same = false;
    try {
      fileIO_.DecodeData(readBack, decoded, FieldCompressed(fieldNo), FieldEncrypted(fieldNo));
      same = Crc32(decoded.Memory(), static_cast<size_t>(decoded.Size())) == expected;
    } catch (const std::exception&) {
      // Bytes that do not even decode are a mismatch like any other.
    }
    if (same) return;
    EncodeBlob(fieldNo, blob, encoded);
    if (encoded.Size() != h) break;  // the encoder itself is unstable: give up at once
    encoded.SetSize(total);
  }
  throw EDatabaseError(FormatMessage(
      "Blob field '%s' could not be written: the data read back differs from the data written",
      fieldDefs_[fieldNo].name));
}

// --- Append -----------------------------------------------------------------------------------

void TTessTableIO::AppendRecord(TFieldBuffers& buffers, bool flush,
                                const TAppendNotification& notify, bool mayDeferIndexes) {
  CheckBuffers(buffers);
  // Texts are cut before the unique check, so that it sees the keys as they will be stored.
  NormaliseStrings(buffers);
  mayDeferIndexes = mayDeferIndexes && fileIO_.InChange() && KeysDeferrable(buffers);
  const bool deferred = indexesDeferred_ && mayDeferIndexes;
  if (!deferred) SettleIndexes();
  TTableChange change(*this, flush);
  CheckUnique(buffers);
  const int32_t recordNo = RecordCount();
  if (recordNo == INT32_MAX) {
    throw EDatabaseError(FormatMessage("Table '%s' is full", tableName_));
  }
  const int32_t autoIncValue = AssignAutoIncrement(buffers);
  const int64_t dataPosition = AppendRecordTabItem(recordNo);
  WriteNewRecordData(buffers, dataPosition, autoIncValue);

  const TRecordListItem listItem{static_cast<int32_t>(dataPosition), recordNo};
  lists_[0].push_back(listItem);
  if (notify) notify(-1, -1, listItem);
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    if (deferred) {
      AddIndexTabBlock(i, recordNo);
    } else {
      InsertIntoIndex(i, listItem, buffers, notify);
    }
  }
  RememberKeys(recordNo, buffers, autoIncValue);
  const bool startDeferring = recordNo == 0 && mayDeferIndexes && IndexesDeferrable();
  if (startDeferring) StartDeferringIndexes(buffers, autoIncValue);
  change.Finish();
  if (startDeferring) indexesDeferred_ = true;
}

int32_t TTessTableIO::AssignAutoIncrement(TFieldBuffers& buffers) {
  if (autoIncField_ < 0) return 0;
  // 0 takes the next value; a larger explicit value raises the counter.
  TFieldBufferItem& item = buffers[autoIncField_];
  const int32_t last = GetInt32(&header_[kThAutoIncValue]);
  int32_t value = item.Active() ? item.Get<int32_t>() : 0;
  if (value == 0) {
    value = static_cast<int32_t>(static_cast<uint32_t>(last) + 1);
    if (item.Active()) item.Set<int32_t>(value);
    PutInt32(&header_[kThAutoIncValue], value);
  } else if (value > last) {
    PutInt32(&header_[kThAutoIncValue], value);
  }
  return value;
}

int64_t TTessTableIO::AppendTabBlock(TIntegerAry& blocks, int itemSize, const uint8_t* firstItem,
                                     int headerSlot) {
  const int64_t end = fileIO_.FileSize();
  if (blocks.empty()) {
    PutInt32(&header_[headerSlot], static_cast<int32_t>(end));
  } else {
    uint8_t next[kTabNextSize];
    PutInt32(next, static_cast<int32_t>(end));
    fileIO_.WriteRange(blocks.back(), next, kTabNextSize);
  }
  blocks.push_back(static_cast<int32_t>(end));
  WriteTabBlock(end, itemSize, firstItem);
  return end;
}

int64_t TTessTableIO::AppendRecordTabItem(int32_t recordNo) {
  const int64_t end = fileIO_.FileSize();
  CheckRoom(end + kRecordTabBlockSize + recordSize_);
  const auto fullBlocks = static_cast<size_t>(recordNo / kTabItemsPerBlock);
  const bool newBlock = recordNo % kTabItemsPerBlock == 0;
  if (recordTabBlocks_.size() != (newBlock ? fullBlocks : fullBlocks + 1)) Damaged();
  // The data area follows the new tab block, or goes at the end of the file.
  const int64_t dataPosition = newBlock ? end + kRecordTabBlockSize : end;
  uint8_t tabItem[kRecordTabItemSize] = {};
  EncodeRecordTabItem({static_cast<int32_t>(dataPosition), 0}, tabItem);
  if (newBlock) {
    AppendTabBlock(recordTabBlocks_, kRecordTabItemSize, tabItem, kThRecordTabPosition);
  } else {
    fileIO_.WriteRange(TabItemPosition(recordTabBlocks_, recordNo, kRecordTabItemSize), tabItem,
                       kRecordTabItemSize);
  }
  recordTab_.push_back({static_cast<int32_t>(dataPosition), 0});
  PutInt32(&header_[kThRecordCount], recordNo + 1);
  return dataPosition;
}

void TTessTableIO::WriteNewRecordData(TFieldBuffers& buffers, int64_t dataPosition,
                                      int32_t autoIncValue) {
  std::vector<uint8_t>& image = recordScratch_;
  image.assign(static_cast<size_t>(recordSize_), 0);
  bool hasBlobs = false;
  for (int f = 0; f < buffers.Count(); ++f) {
    hasBlobs = hasBlobs || (buffers[f].IsBlob() && buffers[f].Active());
  }
  // The data area is reserved first, so that the blobs follow it.
  if (hasBlobs) fileIO_.WriteRange(dataPosition, image.data(), recordSize_);

  // The fixed-size values are encrypted together, before the blobs are placed.
  valueSpans_.clear();
  for (int f = 0; f < buffers.Count(); ++f) {
    TFieldBufferItem& item = buffers[f];
    uint8_t* slot = image.data() + fieldOffsets_[static_cast<size_t>(f)];
    const uint8_t* value = nullptr;
    if (!item.Active()) {
      if (f == autoIncField_) value = reinterpret_cast<const uint8_t*>(&autoIncValue);
    } else if (!item.IsBlob()) {
      value = item.Buffer();
    }
    if (value == nullptr) continue;
    if (FieldEncrypted(f)) {
      valueSpans_.push_back({value, slot, static_cast<size_t>(FieldSize(f))});
    } else {
      std::memmove(slot, value, static_cast<size_t>(FieldSize(f)));
    }
  }
  fileIO_.EncodeValues(valueSpans_.data(), valueSpans_.size());

  TMemoryStream encoded;
  for (int f = 0; f < buffers.Count(); ++f) {
    TFieldBufferItem& item = buffers[f];
    if (item.Active() && item.IsBlob()) {
      PlaceNewBlob(f, *item.Blob(), image.data() + fieldOffsets_[static_cast<size_t>(f)], encoded);
    }
  }
  fileIO_.WriteRange(dataPosition, image.data(), recordSize_);
}

void TTessTableIO::PlaceNewBlob(int fieldNo, TOptimBlobStream& blob, uint8_t* slot,
                                TMemoryStream& encoded) {
  EncodeBlob(fieldNo, blob, encoded);
  const int64_t storedSize = encoded.Size();
  const int64_t position = fileIO_.FileSize();
  const int64_t reserved = ReservedBlobSize(storedSize);
  CheckRoom(position + reserved);
  EncodeBlobDescriptor({static_cast<int32_t>(position), static_cast<int32_t>(storedSize),
                        static_cast<int32_t>(reserved)},
                       slot);
  WriteBlob(fieldNo, blob, encoded, position, position + reserved);
}

void TTessTableIO::InsertIntoIndex(int indexNo, const TRecordListItem& item,
                                   const TFieldBuffers& buffers,
                                   const TAppendNotification& notify) {
  const int position = InsertPosition(buffers, indexNo);
  if (notify) notify(indexNo, position, item);
  TRecordList& list = lists_[static_cast<size_t>(indexNo) + 1];
  list.insert(list.begin() + position, item);
  AddIndexTabBlock(indexNo, item.recordNo);
  LinkIntoChain(indexNo, item.recordNo, position);
}

void TTessTableIO::AddIndexTabBlock(int indexNo, int32_t recordNo) {
  TIntegerAry& blocks = indexTabBlocks_[static_cast<size_t>(indexNo)];
  const auto fullBlocks = static_cast<size_t>(recordNo / kTabItemsPerBlock);
  if (recordNo % kTabItemsPerBlock == 0) {
    if (blocks.size() != fullBlocks) Damaged();
    CheckRoom(fileIO_.FileSize() + kIndexTabBlockSize);
    AppendTabBlock(blocks, kIndexTabItemSize, nullptr,
                   kThIndexes + indexNo * kIndexEntrySize + kIeTabPosition);
  } else if (blocks.size() != fullBlocks + 1) {
    Damaged();
  }
}

void TTessTableIO::LinkIntoChain(int indexNo, int32_t recordNo, int position) {
  const TRecordList& list = lists_[static_cast<size_t>(indexNo) + 1];
  if (recordNo == 0) {
    WriteIndexItem(indexNo, 0, -1);  // the head of an empty table's index is already 0
  } else if (position > 0) {
    const int32_t before = list[static_cast<size_t>(position) - 1].recordNo;
    WriteIndexItem(indexNo, recordNo, ReadIndexItem(indexNo, before).next);
    WriteIndexItem(indexNo, before, recordNo);
  } else {
    WriteIndexItem(indexNo, recordNo, IndexHead(indexNo));
    SetIndexHead(indexNo, recordNo);
  }
}

// --- Modify -----------------------------------------------------------------------------------

void TTessTableIO::ModifyRecord(TFieldBuffers& buffers, int physicalPosition,
                                const TModifyNotification& notify, bool flush) {
  CheckBuffers(buffers);
  CheckListPosition(GetList(0), physicalPosition);
  NormaliseStrings(buffers);
  SettleIndexes();
  const int32_t recordNo = lists_[0][static_cast<size_t>(physicalPosition)].recordNo;
  TTableChange change(*this, flush);
  const int physical = ResolvePhysicalPosition(recordNo);

  const int64_t dataPosition =
      CheckedPosition(lists_[0][static_cast<size_t>(physical)].dataPosition);
  std::vector<uint8_t> image(static_cast<size_t>(recordSize_));
  fileIO_.ReadRange(dataPosition, image.data(), recordSize_);
  const std::vector<bool> kept = KeepAutoIncrementValues(buffers, image);
  CheckUnique(buffers, physical);
  // The record's places in the index lists, found by its keys before they are rewritten.
  const std::vector<int> oldPositions = IndexPositions(physical);

  TMemoryStream encoded;
  for (int f = 0; f < buffers.Count(); ++f) {
    TFieldBufferItem& item = buffers[f];
    if (!item.Active()) continue;
    const int32_t offset = fieldOffsets_[static_cast<size_t>(f)];
    uint8_t* slot = image.data() + offset;
    if (item.IsBlob()) {
      // A stream still waiting to load this very blob holds exactly what the file holds.
      if (item.Blob()->SourcePosition() == dataPosition + offset) continue;
      PlaceModifiedBlob(f, *item.Blob(), slot, encoded);
    } else if (fieldDefs_[f].typeCode == ftAutoInc) {
      if (kept[static_cast<size_t>(f)]) continue;
      const int32_t value = item.Get<int32_t>();
      fileIO_.EncodeBuffer(item.Buffer(), slot, FieldEncrypted(f), item.Size());
      if (value > GetInt32(&header_[kThAutoIncValue])) {
        PutInt32(&header_[kThAutoIncValue], value);
      }
    } else {
      fileIO_.EncodeBuffer(item.Buffer(), slot, FieldEncrypted(f), item.Size());
    }
  }
  fileIO_.WriteRange(dataPosition, image.data(), recordSize_);
  MoveInIndexes(oldPositions, buffers, notify);
  RememberStoredKeys(recordNo, image.data());
  change.Finish();
}

std::vector<bool> TTessTableIO::KeepAutoIncrementValues(TFieldBuffers& buffers,
                                                        const std::vector<uint8_t>& image) {
  // An auto-increment value 0 keeps the stored one, in every auto-increment field; the buffer
  // takes it, so that the unique check and the index moves see the key the record keeps.
  std::vector<bool> kept(static_cast<size_t>(buffers.Count()), false);
  for (int f = 0; f < buffers.Count(); ++f) {
    TFieldBufferItem& item = buffers[f];
    if (!item.Active() || fieldDefs_[f].typeCode != ftAutoInc || item.Get<int32_t>() != 0) continue;
    fileIO_.DecodeBuffer(image.data() + fieldOffsets_[static_cast<size_t>(f)], item.Buffer(),
                         FieldEncrypted(f), item.Size());
    kept[static_cast<size_t>(f)] = true;
  }
  return kept;
}

void TTessTableIO::PlaceModifiedBlob(int fieldNo, TOptimBlobStream& blob, uint8_t* slot,
                                     TMemoryStream& encoded) {
  EncodeBlob(fieldNo, blob, encoded);
  const int64_t storedSize = encoded.Size();
  const TBlobDescriptor old = DecodeBlobDescriptor(slot);
  const int64_t oldPosition = old.position;
  const int64_t oldReserved = old.reservedSize;
  const int64_t end = fileIO_.FileSize();
  if (oldReserved < 0 ||
      (oldReserved > 0 && (oldPosition < kFirstAreaOffset || oldPosition + oldReserved > end))) {
    Damaged();
  }
  int64_t position = oldPosition;
  int64_t reserved = oldReserved;
  if (oldReserved < storedSize) {
    // Grows in place only when its area ends the file; otherwise it moves to the end.
    if (oldReserved == 0 || oldPosition + oldReserved != end) position = end;
    reserved = ReservedBlobSize(storedSize);
    CheckRoom(position + reserved);
  }
  WriteBlob(fieldNo, blob, encoded, position,
            position + std::min(ReservedBlobSize(storedSize), reserved));
  EncodeBlobDescriptor({static_cast<int32_t>(position), static_cast<int32_t>(storedSize),
                        static_cast<int32_t>(reserved)},
                       slot);
}

void TTessTableIO::MoveInIndexes(const std::vector<int>& oldPositions, const TFieldBuffers& buffers,
                                 const TModifyNotification& notify) {
  // A move in one index does not change the positions in another.
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    if (oldPositions[static_cast<size_t>(i)] >= 0) {
      MoveInIndex(i, oldPositions[static_cast<size_t>(i)], buffers, notify);
    }
  }
}

void TTessTableIO::MoveInIndex(int indexNo, int oldPosition, const TFieldBuffers& buffers,
                               const TModifyNotification& notify) {
  TRecordList& list = lists_[static_cast<size_t>(indexNo) + 1];
  const TRecordListItem item = list[static_cast<size_t>(oldPosition)];
  list.erase(list.begin() + oldPosition);
  int insertAt;  // in the list without the record
  try {
    insertAt = InsertPosition(buffers, indexNo);
  } catch (...) {
    list.insert(list.begin() + oldPosition, item);
    throw;
  }
  list.insert(list.begin() + oldPosition, item);
  // The new position counted with the record still in the list.
  const int newPosition = oldPosition < insertAt ? insertAt + 1 : insertAt;
  if (newPosition == oldPosition) return;
  if (notify) notify(indexNo, oldPosition, newPosition);

  // Unlink the record from its old place in the chain, then link it in at the new one.
  const int32_t recordNo = item.recordNo;
  const int32_t oldNext = ReadIndexItem(indexNo, recordNo).next;
  if (oldPosition > 0) {
    WriteIndexItem(indexNo, list[static_cast<size_t>(oldPosition) - 1].recordNo, oldNext);
  } else {
    SetIndexHead(indexNo, oldNext);
  }
  if (newPosition > 0) {
    const int32_t before = list[static_cast<size_t>(newPosition) - 1].recordNo;
    WriteIndexItem(indexNo, recordNo, ReadIndexItem(indexNo, before).next);
    WriteIndexItem(indexNo, before, recordNo);
  } else {
    WriteIndexItem(indexNo, recordNo, IndexHead(indexNo));
    SetIndexHead(indexNo, recordNo);
  }
  list.erase(list.begin() + oldPosition);
  list.insert(list.begin() + insertAt, item);
}

// --- Delete -----------------------------------------------------------------------------------

void TTessTableIO::DeleteRecord(int physicalPosition, bool flush) {
  CheckListPosition(GetList(0), physicalPosition);
  SettleIndexes();
  const int32_t recordNo = lists_[0][static_cast<size_t>(physicalPosition)].recordNo;
  TTableChange change(*this, flush);
  const int physical = ResolvePhysicalPosition(recordNo);
  // One byte: the record leaves every index chain as readers see them (they skip deleted
  // records), so the chains themselves are not rewritten.
  fileIO_.MarkRecordDeleted(TabItemPosition(recordTabBlocks_, recordNo, kRecordTabItemSize));
  recordTab_[static_cast<size_t>(recordNo)].deleted = 1;
  const std::vector<int> positions = IndexPositions(physical);
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    TRecordList& list = lists_[static_cast<size_t>(i) + 1];
    const int position = positions[static_cast<size_t>(i)];
    if (position >= 0) list.erase(list.begin() + position);
    indexKeys_[static_cast<size_t>(i)].Erase(recordNo);
  }
  lists_[0].erase(lists_[0].begin() + physical);
  change.Finish();
}

}  // namespace tessdb
