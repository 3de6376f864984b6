#include "tessdb/storage/table_io.h"

#include <algorithm>
#include <cstring>

#include "tessdb/core/exceptions.h"
#include "tessdb/storage/value_compare.h"

namespace tessdb {

namespace {

// A field value from a decoded image into a buffer: a few fixed-size moves (overlapping where the
// size is not a multiple) instead of a library call per field of every record read.
inline void CopyFieldValue(uint8_t* target, const uint8_t* source, size_t size) {
  if (size >= 16) {
    size_t at = 0;
    for (; at + 16 <= size; at += 16) std::memcpy(target + at, source + at, 16);
    if (at < size) std::memcpy(target + size - 16, source + size - 16, 16);
  } else if (size >= 8) {
    std::memcpy(target, source, 8);
    std::memcpy(target + size - 8, source + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(target, source, 4);
    std::memcpy(target + size - 4, source + size - 4, 4);
  } else {
    for (size_t i = 0; i < size; ++i) target[i] = source[i];
  }
}

}  // namespace

TTessTableIO::TTessTableIO(TTessDBFileIO& fileIO, std::string tableName)
    : fileIO_(fileIO), tableName_(std::move(tableName)) {}

void TTessTableIO::SetLockParameters(int lockRetryCount, int lockWaitTime) {
  lockRetryCount_ = lockRetryCount;
  lockWaitTime_ = lockWaitTime;
}

void TTessTableIO::Open() {
  if (openCount_ == 0) Load();
  ++openCount_;
}

void TTessTableIO::Close() {
  if (openCount_ == 0) return;
  if (--openCount_ == 0) ClearImage();
}

void TTessTableIO::ClearImage() {
  fieldDefs_.Clear();
  fittingBuffers_ = nullptr;
  indexDefs_.Clear();
  indexKeys_.clear();
  indexesDeferred_ = false;
  lists_.clear();
  listsMayRepeat_.clear();
  listsLoaded_ = false;
  recordTab_.clear();
  recordTabBlocks_.clear();
  indexTabBlocks_.clear();
  blobScratch_.Clear();
  window_.Clear();
}

void TTessTableIO::Load() {
  TFileLockGuard lock(fileIO_, lockRetryCount_, lockWaitTime_);
  std::vector<std::string> names;
  fileIO_.GetTableNames(names);
  tableNo_ = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    if (SameText(names[i], tableName_)) {
      tableNo_ = static_cast<int>(i);
      break;
    }
  }
  if (tableNo_ < 0) throw EDatabaseError(FormatMessage("Table '%s' not found", tableName_));
  TTableHeaderBuffer header;
  fileIO_.ReadTableHeader(tableNo_, header);
  LoadImage(header, /*withLists=*/false);
}

void TTessTableIO::LoadImage(const TTableHeaderBuffer& header, bool withLists) {
  const TTableHeader decoded = DecodeTableHeader(header);
  fittingBuffers_ = nullptr;
  // The layout comes before the lists: "General error" for a type without a stored size is the
  // answer to such a table whatever else is wrong with it.
  TRecordLayout layout = ComputeRecordLayout(decoded.fields, fileIO_.FileName());
  // Every record's data area lies in the file, so a record larger than the file is damage (and
  // must not size a buffer).
  if (decoded.recordCount > 0 && layout.recordSize > fileIO_.FileSize()) Damaged();
  CheckTabHeads(header);
  TLoadedLists loaded;
  if (withLists) ReadLists(header, loaded);

  // Everything is read: from here the image is replaced whole.
  header_ = header;
  fieldDefs_.Clear();
  for (const TFieldEntry& field : decoded.fields) {
    fieldDefs_.Add({field.name, field.typeCode, field.declaredSize, field.processMode});
  }
  indexDefs_.Clear();
  for (const TIndexEntry& index : decoded.indexes) {
    indexDefs_.Add({index.name, index.options, index.keyFields});
  }
  fieldOffsets_ = std::move(layout.fieldOffsets);
  storedSizes_ = std::move(layout.storedSizes);
  recordSize_ = layout.recordSize;
  autoIncField_ = -1;
  for (int f = 0; f < fieldDefs_.Count(); ++f) {
    if (fieldDefs_[f].typeCode == ftAutoInc) {
      autoIncField_ = f;
      break;
    }
  }
  indexKeys_.assign(decoded.indexes.size(), {});
  // Appends of the transaction under way whose index upkeep is put off stay so through the
  // rollback of a later change of it (the file then holds them, placed in no chain but record
  // 0's); the rollback of the transaction takes them away.
  indexesDeferred_ = indexesDeferred_ && fileIO_.InChange() && decoded.recordCount > 1;
  // A reload keeps the list objects (only their content changes), so references that callers
  // took with GetList stay valid.
  lists_.resize(decoded.indexes.size() + 1);
  if (withLists) {
    for (size_t k = 0; k < lists_.size(); ++k) lists_[k] = std::move(loaded.lists[k]);
    listsMayRepeat_ = std::move(loaded.mayRepeat);
    recordTab_.swap(loaded.recordTab);
    recordTabBlocks_.swap(loaded.recordTabBlocks);
    indexTabBlocks_.swap(loaded.indexTabBlocks);
  } else {
    for (TRecordList& list : lists_) list.clear();
    listsMayRepeat_.assign(lists_.size(), false);
    recordTab_.clear();
    recordTabBlocks_.clear();
    indexTabBlocks_.assign(decoded.indexes.size(), {});
  }
  listsLoaded_ = withLists;
}

const TIntegerAry& TTessTableIO::IndexTabBlocks(int indexNo) {
  LoadLists();
  SettleIndexes();
  return indexTabBlocks_.at(static_cast<size_t>(indexNo));
}

bool TTessTableIO::FieldEncrypted(int f) const {
  return fileIO_.Encrypted() && fieldDefs_[f].processMode == 0;
}

bool TTessTableIO::FieldCompressed(int f) const {
  return fileIO_.Compressed() && IsBlobType(fieldDefs_[f].typeCode) &&
         fieldDefs_[f].processMode == 0;
}

const TRecordList& TTessTableIO::GetList(int listNo) {
  if (listNo < 0 || listNo >= ListCount()) {
    throw EDatabaseError(FormatMessage("List index out of bounds (%s)", std::to_string(listNo)));
  }
  LoadLists();
  if (listNo > 0) SettleIndexes();
  return lists_[static_cast<size_t>(listNo)];
}

int32_t TTessTableIO::IndexHead(int indexNo) const {
  return GetInt32(&header_[kThIndexes + indexNo * kIndexEntrySize + kIeHead]);
}

void TTessTableIO::CheckNewBuffers(const TFieldBuffers& buffers) const {
  bool sound = buffers.Count() == fieldDefs_.Count();
  bool fitting = sound;
  for (int f = 0; sound && f < buffers.Count(); ++f) {
    const TFieldBufferItem& item = buffers[f];
    if (item.IsBlob() != IsBlobType(fieldDefs_[f].typeCode)) sound = false;
    if (!item.IsBlob() && item.Size() != FieldSize(f)) {
      fitting = false;
      if (item.Active()) sound = false;
    }
  }
  // Whatever items are active later, these buffers pass again until their items change.
  if (sound && fitting) {
    fittingBuffers_ = &buffers;
    fittingLayout_ = buffers.Layout();
  }
  if (!sound) {
    throw EDatabaseError(
        FormatMessage("Field buffers do not match the fields of table '%s'", tableName_));
  }
}

void TTessTableIO::CheckListPosition(const TRecordList& list, int position) const {
  if (position < 0 || static_cast<size_t>(position) >= list.size()) {
    throw EDatabaseError(FormatMessage("List index out of bounds (%s)", std::to_string(position)));
  }
}

void TTessTableIO::ReadRecord(TFieldBuffers& buffers, const TRecordList& list, int position,
                              const std::vector<bool>* fields) {
  CheckBuffers(buffers);
  CheckListPosition(list, position);
  const int64_t dataPosition = CheckedPosition(list[static_cast<size_t>(position)].dataPosition);
  if (fields == nullptr) {
    if (const uint8_t* image = WindowedRecord(list, position)) {
      for (int f = 0; f < buffers.Count(); ++f) {
        TFieldBufferItem& item = buffers[f];
        if (!item.Active()) continue;
        const int32_t offset = fieldOffsets_[static_cast<size_t>(f)];
        if (item.IsBlob()) {
          item.Blob()->SetSource(fileIO_, dataPosition + offset, FieldCompressed(f),
                                 FieldEncrypted(f));
        } else {
          CopyFieldValue(item.Buffer(), image + offset, static_cast<size_t>(item.Size()));
        }
      }
      return;
    }
  }
  TFileLockGuard lock(fileIO_, lockRetryCount_, lockWaitTime_);
  recordScratch_.resize(static_cast<size_t>(recordSize_));
  fileIO_.ReadRange(dataPosition, recordScratch_.data(), recordSize_);
  valueSpans_.clear();
  for (int f = 0; f < buffers.Count(); ++f) {
    TFieldBufferItem& item = buffers[f];
    if (!item.Active()) continue;
    if (fields != nullptr &&
        (static_cast<size_t>(f) >= fields->size() || !(*fields)[static_cast<size_t>(f)])) {
      continue;
    }
    const int32_t offset = fieldOffsets_[static_cast<size_t>(f)];
    if (item.IsBlob()) {
      item.Blob()->SetSource(fileIO_, dataPosition + offset, FieldCompressed(f), FieldEncrypted(f));
    } else if (FieldEncrypted(f)) {
      valueSpans_.push_back(
          {recordScratch_.data() + offset, item.Buffer(), static_cast<size_t>(item.Size())});
    } else {
      std::memcpy(item.Buffer(), recordScratch_.data() + offset, static_cast<size_t>(item.Size()));
    }
  }
  fileIO_.DecodeValues(valueSpans_.data(), valueSpans_.size());
}

const uint8_t* TTessTableIO::WindowedRecord(const TRecordList& list, int position) {
  // A change under way may write the file without raising the counter yet.
  uint32_t fileCounter = 0;
  if (fileIO_.InChange() || !fileIO_.PeekChangeCounter(tableNo_, fileCounter)) return nullptr;
  if (const uint8_t* image = window_.Find(list, position, fileCounter, ChangeCounter())) {
    return image;
  }
  TFileLockGuard lock(fileIO_, lockRetryCount_, lockWaitTime_);
  const int count = window_.FillLength(list, position, recordSize_);
  window_.BeginFill(list, position, count, recordSize_, fileIO_.ReadChangeCounter(tableNo_),
                    ChangeCounter());
  int filled = 0;
  valueSpans_.clear();
  // A window image holds the record's non-blob fields (the only ones read from it): the encrypted
  // ones decoded from the record's bytes, the others copied where those bytes are not the image.
  struct TPart {
    size_t offset, size;
  };
  std::vector<TPart> decoded, copied;
  for (int f = 0; f < fieldDefs_.Count(); ++f) {
    if (IsBlobType(fieldDefs_[f].typeCode)) continue;
    const TPart part{static_cast<size_t>(fieldOffsets_[static_cast<size_t>(f)]),
                     static_cast<size_t>(FieldSize(f))};
    (FieldEncrypted(f) ? decoded : copied).push_back(part);
  }
  const auto addRecord = [&](const uint8_t* bytes, uint8_t* image) {
    for (const TPart& part : decoded) {
      valueSpans_.push_back({bytes + part.offset, image + part.offset, part.size});
    }
    if (bytes == image) return;
    for (const TPart& part : copied) {
      std::memcpy(image + part.offset, bytes + part.offset, part.size);
    }
  };
  valueSpans_.reserve(static_cast<size_t>(count) * decoded.size());
  // Spans that read from the mapping are decoded before any read call, which may move it.
  bool fromMapping = false;
  bool runs = true;
  try {
    while (filled < count) {
      // Records stored one after another (as appends leave them) are read in one go; where that
      // fails, record by record, so that the records before a damaged one are still kept.
      const int64_t first =
          CheckedPosition(list[static_cast<size_t>(position + filled)].dataPosition);
      int run = 1;
      while (runs && filled + run < count &&
             list[static_cast<size_t>(position + filled + run)].dataPosition ==
                 first + int64_t{run} * recordSize_) {
        ++run;
      }
      uint8_t* image = window_.Image(filled);
      if (const uint8_t* mapped = fileIO_.MappedRange(first, int64_t{run} * recordSize_)) {
        for (int i = 0; i < run; ++i) {
          addRecord(mapped + static_cast<size_t>(i) * static_cast<size_t>(recordSize_),
                    window_.Image(filled + i));
        }
        fromMapping = true;
        filled += run;
        continue;
      }
      if (fromMapping) {
        fileIO_.DecodeValues(valueSpans_.data(), valueSpans_.size());
        valueSpans_.clear();
        fromMapping = false;
      }
      if (run > 1) {
        try {
          fileIO_.ReadRange(first, image, int64_t{run} * recordSize_);
        } catch (const Exception&) {
          runs = false;
          run = 1;
        }
      }
      if (run == 1) fileIO_.ReadRange(first, image, recordSize_);
      for (int i = 0; i < run; ++i) addRecord(window_.Image(filled + i), window_.Image(filled + i));
      filled += run;
    }
  } catch (const Exception&) {
    // A record read ahead that cannot be read ends the window; the one asked for raises.
    if (filled == 0) {
      window_.FinishFill(0);
      throw;
    }
  }
  // The records read are decoded together, so that the cipher works on many blocks at once.
  try {
    fileIO_.DecodeValues(valueSpans_.data(), valueSpans_.size());
  } catch (...) {
    window_.FinishFill(0);
    throw;
  }
  window_.FinishFill(filled);
  return window_.Image(0);
}

std::pair<const uint8_t*, size_t> TTessTableIO::ReadStoredValue(int32_t dataPosition, int fieldNo) {
  const int64_t position =
      CheckedPosition(dataPosition) + fieldOffsets_[static_cast<size_t>(fieldNo)];
  if (IsBlobType(fieldDefs_[fieldNo].typeCode)) {
    blobScratch_.Clear();
    fileIO_.ReadFieldData(position, blobScratch_, FieldCompressed(fieldNo), FieldEncrypted(fieldNo),
                          true, kBlobDescriptorSize);
    return {blobScratch_.Memory(), static_cast<size_t>(blobScratch_.Size())};
  }
  const int32_t size = FieldSize(fieldNo);
  valueScratch_.resize(static_cast<size_t>(size));
  fileIO_.ReadRange(position, valueScratch_.data(), size);
  fileIO_.DecodeBuffer(valueScratch_.data(), valueScratch_.data(), FieldEncrypted(fieldNo), size);
  return {valueScratch_.data(), valueScratch_.size()};
}

void TTessTableIO::ReadFieldValue(TStream& stream, int32_t recordNo, int fieldNo) {
  LoadLists();
  if (recordNo < 0 || static_cast<size_t>(recordNo) >= recordTab_.size() || fieldNo < 0 ||
      fieldNo >= fieldDefs_.Count()) {
    throw EDatabaseError(FormatMessage("List index out of bounds (%s)", std::to_string(recordNo)));
  }
  const auto [bytes, size] =
      ReadStoredValue(recordTab_[static_cast<size_t>(recordNo)].dataPosition, fieldNo);
  stream.SetSize(0);
  stream.SetPosition(0);
  stream.WriteBuffer(bytes, static_cast<int64_t>(size));
}

int TTessTableIO::CompareKeys(const TFieldBuffers& buffers, const TRecordListItem& item,
                              bool partial, int keyFieldCount, const TTessIndexDef& index) {
  const int keys = static_cast<int>(index.keyFields.size());
  const int count = keyFieldCount > 0 ? std::min(keyFieldCount, keys) : keys;
  const bool caseInsensitive = (index.options & tiCaseInsensitive) != 0;
  int result = 0;
  for (int k = 0; k < count && result == 0; ++k) {
    const int f = index.keyFields[static_cast<size_t>(k)];
    const TFieldBufferItem& key = buffers[f];
    const auto [stored, storedSize] = ReadStoredValue(item.dataPosition, f);
    result = CompareFieldValues(static_cast<TFieldType>(fieldDefs_[f].typeCode), key.ValueAddress(),
                                static_cast<size_t>(key.ValueSize()), stored, storedSize, partial,
                                caseInsensitive);
  }
  return (index.options & tiDescending) ? -result : result;
}

TSearchResult TTessTableIO::SearchIndex(const TFieldBuffers& buffers, const TRecordList& list,
                                        bool partial, int keyFieldCount, int indexNo) {
  CheckBuffers(buffers);
  return SearchKeys(buffers, list, partial, keyFieldCount, indexNo, TKeySearch::ksAny,
                    /*inChange=*/false);
}

TSearchResult TTessTableIO::SearchIndexBound(const TFieldBuffers& buffers, const TRecordList& list,
                                             bool partial, int keyFieldCount, bool firstMatch,
                                             int indexNo) {
  CheckBuffers(buffers);
  return SearchKeys(buffers, list, partial, keyFieldCount, indexNo,
                    firstMatch ? TKeySearch::ksFirst : TKeySearch::ksLast, /*inChange=*/false);
}

int TTessTableIO::InsertPosition(const TFieldBuffers& buffers, int indexNo) {
  // The last of equal keys, so that a new record goes after all of them: a plain search stops
  // at whichever equal key it probes first.
  const TSearchResult result = SearchChangedKey(buffers, indexNo, /*lastMatch=*/true);
  if (result.outcome == srEmpty) return 0;
  return result.outcome == srBefore ? result.position : result.position + 1;
}

int TTessTableIO::PrimaryIndexNo() const {
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    if (indexDefs_[i].options & tiPrimary) return i;
  }
  return -1;
}

int TTessTableIO::ToPhysicalPosition(const TRecordList& list, int position) {
  if (position < 0 || static_cast<size_t>(position) >= list.size() || lists_.empty()) return -1;
  const int32_t recordNo = list[static_cast<size_t>(position)].recordNo;
  const TRecordList& physical = GetList(0);
  const auto it = std::lower_bound(
      physical.begin(), physical.end(), recordNo,
      [](const TRecordListItem& item, int32_t number) { return item.recordNo < number; });
  if (it == physical.end() || it->recordNo != recordNo) return -1;
  return static_cast<int>(it - physical.begin());
}

int TTessTableIO::ToListPosition(int fromListNo, int position, int toListNo) {
  const TRecordList& from = GetList(fromListNo);
  if (fromListNo == toListNo) return position;
  if (position < 0 || static_cast<size_t>(position) >= from.size()) return -1;
  const int32_t recordNo = from[static_cast<size_t>(position)].recordNo;
  return PositionInList(GetList(toListNo), toListNo, recordNo, /*probeFile=*/false);
}

int64_t TTessTableIO::CheckedPosition(int64_t position) const {
  // A data area or blob never lies in the fixed areas; a position there is a damaged item.
  if (position < kFirstAreaOffset) Damaged();
  return position;
}

void TTessTableIO::Damaged() const {
  throw EDatabaseError(DamagedFileMessage(fileIO_.FileName()));
}

}  // namespace tessdb
