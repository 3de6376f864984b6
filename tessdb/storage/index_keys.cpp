// The decoded index keys a table keeps in memory, and the table's use of them.
#include "tessdb/storage/index_keys.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "tessdb/core/exceptions.h"
#include "tessdb/storage/order_prefix.h"
#include "tessdb/storage/table_io.h"
#include "tessdb/storage/value_compare.h"

namespace tessdb {

void TIndexKeys::Clear() {
  built_ = false;
  probes = 0;
  present_ = {};
  highs_ = {};
  tails_ = {};
  bytes_ = {};
  replaced_ = 0;
}

void TIndexKeys::Set(int32_t recordNo, TOrderPrefix prefix, const uint8_t* key, size_t size) {
  if (!built_) return;
  const auto n = static_cast<size_t>(recordNo);
  if (n >= highs_.size()) {
    highs_.resize(n + 1);
    tails_.resize(n + 1);
    present_.resize(n / 64 + 1);
  }
  // A replaced key stays behind in bytes_. When such keys (counted by the new keys' sizes, as
  // keys of one index are about alike) outweigh the live ones, or 32-bit offsets would not reach
  // the end, the keys are dropped: they are built again once inserts have probed enough.
  if (Has(recordNo)) replaced_ += size;
  if ((replaced_ > bytes_.size() / 2 && replaced_ > 4096) || bytes_.size() + size > UINT32_MAX) {
    Clear();
    return;
  }
  present_[n >> 6] |= Bit(recordNo);
  highs_[n] = prefix.high;
  tails_[n] = {prefix.low, static_cast<uint32_t>(bytes_.size())};
  bytes_.insert(bytes_.end(), key, key + size);
}

bool TTessTableIO::KeysInMemory(int indexNo) {
  TIndexKeys& keys = indexKeys_[static_cast<size_t>(indexNo)];
  if (keys.Built()) return true;
  if (!KeysWorthBuilding(indexNo)) return false;
  const TTessIndexDef& index = indexDefs_[indexNo];
  keys.StartBuilding();
  try {
    for (const TRecordListItem& item : lists_[static_cast<size_t>(indexNo) + 1]) {
      keyScratch_.clear();
      for (const int f : index.keyFields) {
        const auto [value, size] = ReadStoredValue(item.dataPosition, f);
        AppendKeyValue(f, value, size);
      }
      keys.Set(item.recordNo, KeptPrefix(indexNo), keyScratch_.data(), keyScratch_.size());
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

bool TTessTableIO::KeysWorthBuilding(int indexNo) const {
  for (const int f : indexDefs_[indexNo].keyFields) {
    if (IsBlobType(fieldDefs_[f].typeCode)) return false;
  }
  // Building reads one value per record and key field: worth it once the file probes have read
  // as many, so that a few changes or searches on a large table never pay for a whole pass.
  return indexKeys_[static_cast<size_t>(indexNo)].probes >=
         static_cast<int64_t>(lists_[static_cast<size_t>(indexNo) + 1].size());
}

bool TTessTableIO::ImageCurrent() {
  uint32_t counter = 0;
  try {
    // A change under way may hold the header's new bytes in memory: the mapping may be behind.
    if (fileIO_.InChange() || !fileIO_.PeekChangeCounter(tableNo_, counter)) {
      counter = fileIO_.ReadChangeCounter(tableNo_);
    }
  } catch (const Exception&) {
    return false;  // the file probes meet the error where they did
  }
  return counter == ChangeCounter();
}

bool TTessTableIO::KeptKeysCurrent(int indexNo) {
  TIndexKeys& keys = indexKeys_[static_cast<size_t>(indexNo)];
  if (keys.Built()) return ImageCurrent();
  if (!KeysWorthBuilding(indexNo)) return false;
  // The keys are read under the lock (no writer half way), and only for an image that is the
  // file's state; a lock not to be had at once leaves the search to the file.
  bool built = false;
  try {
    if (fileIO_.TryLock()) {
      try {
        built = ImageCurrent() && KeysInMemory(indexNo);
      } catch (const Exception&) {
        keys.Clear();
      }
      fileIO_.Unlock();
    }
  } catch (const Exception&) {
    // The lock's own failure (a hot journal that cannot be rolled back): the file probes meet
    // the file as they did.
  }
  if (!built && keys.probes >= 0) keys.probes = 0;
  return built;
}

TSearchResult TTessTableIO::SearchKeys(const TFieldBuffers& buffers, const TRecordList& list,
                                       bool partial, int keyFieldCount, int indexNo,
                                       TKeySearch mode, bool inChange) {
  const int count = static_cast<int>(list.size());
  const TTessIndexDef& index = indexDefs_[indexNo];
  TIndexKeys& keys = indexKeys_[static_cast<size_t>(indexNo)];
  const auto search = [&](const auto& sign) {
    if (mode == TKeySearch::ksAny) return SearchOrdered(count, sign);
    return SearchOrderedBound(count, mode == TKeySearch::ksFirst, sign);
  };
  const auto probe = [&](int p) {
    ++keys.probes;
    return CompareKeys(buffers, list[static_cast<size_t>(p)], partial, keyFieldCount, index);
  };
  if (count == 0 || !(inChange ? KeysInMemory(indexNo) : KeptKeysCurrent(indexNo))) {
    return search(probe);
  }
  const TOrderPrefix prefix = PrepareKeyViews(buffers, indexNo, keyFieldCount, partial);
  const int direction = (index.options & tiDescending) ? -1 : 1;
  // A one-field text key shorter than 12 characters is whole in its prefix, one shorter than 8 in
  // its high part (whose last byte is then padding): a kept key with the same prefix is the same
  // text, so equal keys (a vendor's run of models) are settled without reading the kept text.
  const bool oneText = keyViews_.size() == 1 && IsTextBufferType(keyViews_.front().type);
  const bool wholeInPrefix = oneText && prefix.HoldsShortText();
  const bool wholeInHigh = wholeInPrefix && (prefix.high & 0xFF) == 0;
  const auto sign = [&](int p) {
    const int32_t recordNo = list[static_cast<size_t>(p)].recordNo;
    if (!keys.Has(recordNo)) return probe(p);  // a record the image does not list
    if (prefix.Settles()) {
      const uint64_t high = keys.High(recordNo);
      if (high != prefix.high) return prefix.high < high ? -direction : direction;
      if (wholeInHigh) return 0;
      const uint32_t low = keys.Prefix(recordNo).low;
      if (low != prefix.low) return prefix.low < low ? -direction : direction;
      if (wholeInPrefix) return 0;
    }
    return CompareKept(keys.Key(recordNo), indexNo, partial);
  };
  return search(sign);
}

TSearchResult TTessTableIO::SearchChangedKey(const TFieldBuffers& buffers, int indexNo,
                                             bool lastMatch) {
  CheckBuffers(buffers);
  return SearchKeys(buffers, GetList(indexNo + 1), false, 0, indexNo,
                    lastMatch ? TKeySearch::ksLast : TKeySearch::ksAny, /*inChange=*/true);
}

TOrderPrefix TTessTableIO::PrepareKeyViews(const TFieldBuffers& buffers, int indexNo,
                                           int keyFieldCount, bool partial) {
  // The searched key's values once, as every comparison of the table level takes them.
  const TTessIndexDef& index = indexDefs_[indexNo];
  const int keys = static_cast<int>(index.keyFields.size());
  const int count = keyFieldCount > 0 ? std::min(keyFieldCount, keys) : keys;
  keyViews_.clear();
  for (int k = 0; k < count; ++k) {
    const int f = index.keyFields[static_cast<size_t>(k)];
    const auto type = static_cast<TFieldType>(fieldDefs_[f].typeCode);
    ValueBufferSize(type, 0);  // "General error", as a comparison raises it
    const TFieldBufferItem& key = buffers[f];
    TValueView view{type, key.ValueAddress(), static_cast<size_t>(key.ValueSize())};
    if (IsTextType(type)) {
      view.size =
          view.data == nullptr ? 0 : strnlen(reinterpret_cast<const char*>(view.data), view.size);
    }
    keyViews_.push_back(view);
  }
  if (keyViews_.empty()) return {};
  // A partial text compares fewer characters than a prefix holds.
  const TValueView& first = keyViews_.front();
  if (partial && IsTextBufferType(first.type)) return {};
  return OrderPrefix(first.type, first.data, first.size, (index.options & tiCaseInsensitive) != 0);
}

int TTessTableIO::CompareKept(const uint8_t* stored, int indexNo, bool partial) const {
  // As CompareKeys on the key fields of keyViews_: an unordered pair sorts after.
  const TTessIndexDef& index = indexDefs_[indexNo];
  const bool caseInsensitive = (index.options & tiCaseInsensitive) != 0;
  int result = 0;
  for (size_t k = 0; k < keyViews_.size() && result == 0; ++k) {
    const TValueView& key = keyViews_[k];
    const int32_t partialLength =
        partial && IsTextBufferType(key.type) ? static_cast<int32_t>(key.size) : -1;
    const TCompareResult compared =
        CompareValueViews(key, NextKeptValue(stored, indexNo, k), partialLength, caseInsensitive);
    result = compared == crUnordered ? 1 : compared;
  }
  return (index.options & tiDescending) ? -result : result;
}

TValueView TTessTableIO::NextKeptValue(const uint8_t*& key, int indexNo, size_t k) const {
  // A text up to its NUL, then the NUL; any other type its stored size.
  const int f = indexDefs_[indexNo].keyFields[k];
  const auto type = static_cast<TFieldType>(fieldDefs_[f].typeCode);
  const bool text = IsTextType(type);
  const size_t size =
      text ? std::strlen(reinterpret_cast<const char*>(key)) : static_cast<size_t>(FieldSize(f));
  const TValueView value{type, key, size};
  key += size + (text ? 1 : 0);
  return value;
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

TOrderPrefix TTessTableIO::KeptPrefix(int indexNo) const {
  // keyScratch_ holds the key: its first field comes first.
  const TTessIndexDef& index = indexDefs_[indexNo];
  if (index.keyFields.empty()) return {};
  const int f = index.keyFields.front();
  const auto type = static_cast<TFieldType>(fieldDefs_[f].typeCode);
  const size_t size = IsTextType(type)
                          ? std::strlen(reinterpret_cast<const char*>(keyScratch_.data()))
                          : static_cast<size_t>(FieldSize(f));
  return OrderPrefix(type, keyScratch_.data(), size, (index.options & tiCaseInsensitive) != 0);
}

void TTessTableIO::RememberKeys(int32_t recordNo, const TFieldBuffers& buffers,
                                int32_t autoIncValue) {
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    TIndexKeys& keys = indexKeys_[static_cast<size_t>(i)];
    if (!keys.Built()) continue;
    keyScratch_.clear();
    for (const int f : indexDefs_[i].keyFields) {
      // What the data area decodes to: the buffer's value, the assigned auto-increment value of
      // an inactive auto-increment field, and for another inactive field the zeros left in the
      // data area, decoded as any stored value is (an encrypted field's zeros decode to other
      // bytes).
      const TFieldBufferItem& item = buffers[f];
      const auto size = static_cast<size_t>(FieldSize(f));
      if (item.Active()) {
        AppendKeyValue(f, item.Buffer(), size);
      } else if (f == autoIncField_) {
        AppendKeyValue(f, reinterpret_cast<const uint8_t*>(&autoIncValue), size);
      } else {
        valueScratch_.assign(size, 0);
        fileIO_.DecodeBuffer(valueScratch_.data(), valueScratch_.data(), FieldEncrypted(f),
                             static_cast<int64_t>(size));
        AppendKeyValue(f, valueScratch_.data(), size);
      }
    }
    keys.Set(recordNo, KeptPrefix(i), keyScratch_.data(), keyScratch_.size());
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
    keys.Set(recordNo, KeptPrefix(i), keyScratch_.data(), keyScratch_.size());
  }
}

}  // namespace tessdb
