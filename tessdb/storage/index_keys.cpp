// The decoded index keys a table keeps in memory, and the table's use of them.
#include "tessdb/storage/index_keys.h"

#include <cstring>
#include <limits>

#include "tessdb/core/exceptions.h"
#include "tessdb/storage/table_io.h"
#include "tessdb/storage/value_compare.h"

namespace tessdb {
namespace {

constexpr uint32_t kNoKey = std::numeric_limits<uint32_t>::max();

}  // namespace

void TIndexKeys::Clear() {
  built_ = false;
  probes = 0;
  offsets_ = {};
  bytes_ = {};
  replaced_ = 0;
}

void TIndexKeys::Set(int32_t recordNo, const uint8_t* key, size_t size) {
  if (!built_) return;
  const auto n = static_cast<size_t>(recordNo);
  if (n >= offsets_.size()) offsets_.resize(n + 1, kNoKey);
  // A replaced key stays behind in bytes_. When such keys (counted by the new keys' sizes, as
  // keys of one index are about alike) outweigh the live ones, or 32-bit offsets would not reach
  // the end, the keys are dropped: they are built again once inserts have probed enough.
  if (offsets_[n] != kNoKey) replaced_ += size;
  if ((replaced_ > bytes_.size() / 2 && replaced_ > 4096) || bytes_.size() + size > kNoKey) {
    Clear();
    return;
  }
  offsets_[n] = static_cast<uint32_t>(bytes_.size());
  bytes_.insert(bytes_.end(), key, key + size);
}

bool TTessTableIO::KeysInMemory(int indexNo) {
  TIndexKeys& keys = indexKeys_[static_cast<size_t>(indexNo)];
  if (keys.Built()) return true;
  const TTessIndexDef& index = indexDefs_[indexNo];
  for (const int f : index.keyFields) {
    if (IsBlobType(fieldDefs_[f].typeCode)) return false;
  }
  const TRecordList& list = lists_[static_cast<size_t>(indexNo) + 1];
  // Building reads one value per record and key field: worth it once the inserts have read as
  // many, so that a few changes to a large table never pay for a whole pass.
  if (keys.probes < static_cast<int64_t>(list.size())) return false;
  keys.StartBuilding();
  try {
    for (const TRecordListItem& item : list) {
      keyScratch_.clear();
      for (const int f : index.keyFields) {
        const auto [value, size] = ReadStoredValue(item.dataPosition, f);
        AppendKeyValue(f, value, size);
      }
      keys.Set(item.recordNo, keyScratch_.data(), keyScratch_.size());
    }
  } catch (const EDatabaseError&) {
    // A damaged record fails where the file probes reach it, as before; the keys are not kept
    // for this image of the table.
    keys.Clear();
    keys.probes = std::numeric_limits<int64_t>::min();
    return false;
  }
  return keys.Built();
}

TSearchResult TTessTableIO::SearchChangedKey(const TFieldBuffers& buffers, int indexNo,
                                             bool lastMatch) {
  CheckBuffers(buffers);
  const TRecordList& list = GetList(indexNo + 1);
  const int count = static_cast<int>(list.size());
  if (KeysInMemory(indexNo)) {
    // The searched key's values once, as every comparison of the table level takes them.
    keyViews_.clear();
    for (const int f : indexDefs_[indexNo].keyFields) {
      const auto type = static_cast<TFieldType>(fieldDefs_[f].typeCode);
      if (count > 0) ValueBufferSize(type, 0);  // "General error", as a comparison raises it
      const TFieldBufferItem& key = buffers[f];
      TValueView view{type, key.ValueAddress(), static_cast<size_t>(key.ValueSize())};
      if (IsTextType(type)) {
        view.size =
            view.data == nullptr ? 0 : strnlen(reinterpret_cast<const char*>(view.data), view.size);
      }
      keyViews_.push_back(view);
    }
    const auto sign = [&](int p) {
      return CompareKeyInMemory(list[static_cast<size_t>(p)].recordNo, indexNo);
    };
    return lastMatch ? SearchOrderedBound(count, false, sign) : SearchOrdered(count, sign);
  }
  const TTessIndexDef& index = indexDefs_[indexNo];
  int64_t& probes = indexKeys_[static_cast<size_t>(indexNo)].probes;
  const auto sign = [&](int p) {
    ++probes;
    return CompareKeys(buffers, list[static_cast<size_t>(p)], false, 0, index);
  };
  return lastMatch ? SearchOrderedBound(count, false, sign) : SearchOrdered(count, sign);
}

void TTessTableIO::AppendKeyValue(int fieldNo, const uint8_t* value, size_t size) {
  if (IsTextType(fieldDefs_[fieldNo].typeCode)) {
    size = strnlen(reinterpret_cast<const char*>(value), size);
    keyScratch_.insert(keyScratch_.end(), value, value + size);
    keyScratch_.push_back(0);
  } else {
    keyScratch_.insert(keyScratch_.end(), value, value + size);
  }
}

void TTessTableIO::RememberKeys(int32_t recordNo, const TFieldBuffers& buffers,
                                int32_t autoIncValue) {
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    TIndexKeys& keys = indexKeys_[static_cast<size_t>(i)];
    if (!keys.Built()) continue;
    keyScratch_.clear();
    for (const int f : indexDefs_[i].keyFields) {
      // What the data area holds: the buffer's value, the assigned auto-increment value of an
      // inactive auto-increment field, zeros for another inactive field.
      const TFieldBufferItem& item = buffers[f];
      const auto size = static_cast<size_t>(FieldSize(f));
      if (item.Active()) {
        AppendKeyValue(f, item.Buffer(), size);
      } else if (f == autoIncField_) {
        AppendKeyValue(f, reinterpret_cast<const uint8_t*>(&autoIncValue), size);
      } else if (IsTextType(fieldDefs_[f].typeCode)) {
        keyScratch_.push_back(0);
      } else {
        keyScratch_.resize(keyScratch_.size() + size, 0);
      }
    }
    keys.Set(recordNo, keyScratch_.data(), keyScratch_.size());
  }
}

void TTessTableIO::RememberStoredKeys(int32_t recordNo, const uint8_t* storedImage) {
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    TIndexKeys& keys = indexKeys_[static_cast<size_t>(i)];
    if (!keys.Built()) continue;
    keyScratch_.clear();
    for (const int f : indexDefs_[i].keyFields) {
      const auto size = static_cast<size_t>(FieldSize(f));
      valueScratch_.resize(size);
      fileIO_.DecodeBuffer(storedImage + fieldOffsets_[static_cast<size_t>(f)],
                           valueScratch_.data(), FieldEncrypted(f), static_cast<int64_t>(size));
      AppendKeyValue(f, valueScratch_.data(), size);
    }
    keys.Set(recordNo, keyScratch_.data(), keyScratch_.size());
  }
}

int TTessTableIO::CompareKeyInMemory(int32_t recordNo, int indexNo) const {
  // As CompareFieldValues on whole keys: an unordered pair sorts after.
  const TTessIndexDef& index = indexDefs_[indexNo];
  const bool caseInsensitive = (index.options & tiCaseInsensitive) != 0;
  const uint8_t* stored = indexKeys_[static_cast<size_t>(indexNo)].Key(recordNo);
  int result = 0;
  for (size_t k = 0; k < keyViews_.size() && result == 0; ++k) {
    const TValueView& key = keyViews_[k];
    const bool text = IsTextType(key.type);
    const size_t size = text ? std::strlen(reinterpret_cast<const char*>(stored))
                             : static_cast<size_t>(FieldSize(index.keyFields[k]));
    const TCompareResult compared =
        CompareValueViews(key, {key.type, stored, size}, -1, caseInsensitive);
    result = compared == crUnordered ? 1 : compared;
    stored += size + (text ? 1 : 0);
  }
  return (index.options & tiDescending) ? -result : result;
}

}  // namespace tessdb
