// Where a record stands in an ordered list, found in O(log n) where the order allows it: a
// modify or delete finds the record's place in every index list, a dataset its bookmark's place
// in its view.
//
// The physical list is in record-number order: a load lists the record tab front to back, an
// append adds the largest number at the end, a delete only takes items out. A view taken from it
// (whole, a range, or the records passing a filter) keeps that order. There a binary search by
// record number finds the record.
//
// An index list is in the order of its keys, each record after the ones with an equal key that
// came before it. A binary search by the record's key (kept in memory, or during a change read
// from the file) finds the first equal key; the record is one of the equal keys from there.
//
// Whatever the search finds is checked against the list item: a record stands at most once in a
// list, so an item with the record's number is its position. When the search cannot tell (keys
// not kept, a key that is not ordered such as NaN, a list out of the key order such as a view of
// a record another dataset changed since, a value that does not decode) the walk through the list
// decides, as before. So it does in a list built from a damaged chain that loops, which may hold
// a record twice: the walk finds the first.
#include <algorithm>
#include <cstring>

#include "tessdb/core/exceptions.h"
#include "tessdb/storage/table_io.h"

namespace tessdb {
namespace {

// Below this many items the walk costs no more than a search.
constexpr size_t kWalkedListSize = 16;
// Equal keys compared one by one before the end of their run is searched for.
constexpr int kCheckedEqualKeys = 8;

int WalkedPosition(const TRecordList& list, int32_t recordNo) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].recordNo == recordNo) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int TTessTableIO::PositionInList(const TRecordList& list, int listNo, int32_t recordNo) {
  if (listNo > 0) SettleIndexes();
  return PositionInList(list, listNo, recordNo, /*probeFile=*/false);
}

int TTessTableIO::PositionInList(const TRecordList& list, int listNo, int32_t recordNo,
                                 bool probeFile) {
  if (list.size() > kWalkedListSize && listNo >= 0 && listNo < ListCount()) {
    if (listNo == 0) {
      const auto it = std::lower_bound(
          list.begin(), list.end(), recordNo,
          [](const TRecordListItem& item, int32_t number) { return item.recordNo < number; });
      if (it != list.end() && it->recordNo == recordNo) return static_cast<int>(it - list.begin());
    } else if (static_cast<size_t>(listNo) < listsMayRepeat_.size() &&
               !listsMayRepeat_[static_cast<size_t>(listNo)]) {
      const int position = KeyedPosition(list, listNo - 1, recordNo, probeFile);
      if (position >= 0) return position;
    }
  }
  return WalkedPosition(list, recordNo);
}

void TTessTableIO::ReadStoredKey(int indexNo, int32_t dataPosition) {
  keyScratch_.clear();
  for (const int f : indexDefs_[indexNo].keyFields) {
    const auto [value, size] = ReadStoredValue(dataPosition, f);
    AppendKeyValue(f, value, size);
  }
}

int TTessTableIO::KeyedPosition(const TRecordList& list, int indexNo, int32_t recordNo,
                                bool probeFile) {
  const TTessIndexDef& index = indexDefs_[indexNo];
  TIndexKeys& keys = indexKeys_[static_cast<size_t>(indexNo)];
  for (const int f : index.keyFields) {
    if (f < 0 || f >= fieldDefs_.Count() || IsBlobType(fieldDefs_[f].typeCode)) return -1;
  }
  try {
    // During a change the keys are built here once the file probes have cost as much.
    const bool kept = probeFile ? KeysInMemory(indexNo) : keys.Built();
    if (!kept && !probeFile) return -1;

    // The record's own key: kept, or as the file holds it. The file is read before the change
    // writes the record, so both are the key its place in the list was found by.
    // The kept keys do not change during the search: it reads the file into keyScratch_ only.
    const uint8_t* stored;
    TOrderPrefix prefix;
    if (kept && keys.Has(recordNo)) {
      stored = keys.Key(recordNo);
      prefix = keys.Prefix(recordNo);
    } else if (probeFile) {
      const int32_t physical = ResolvePhysicalPosition(recordNo);
      ReadStoredKey(indexNo, lists_[0][static_cast<size_t>(physical)].dataPosition);
      positionKey_ = keyScratch_;
      stored = positionKey_.data();
      prefix = KeptPrefix(indexNo);
    } else {
      return -1;
    }
    keyViews_.clear();
    for (const int f : index.keyFields) {
      const auto type = static_cast<TFieldType>(fieldDefs_[f].typeCode);
      const bool text = IsTextType(type);
      const size_t size = text ? std::strlen(reinterpret_cast<const char*>(stored))
                               : static_cast<size_t>(FieldSize(f));
      keyViews_.push_back({type, stored, size});
      stored += size + (text ? 1 : 0);
    }

    // As the searches over kept keys compare; an item without a kept key is read from the file
    // during a change, and ends the search otherwise.
    const int direction = (index.options & tiDescending) ? -1 : 1;
    bool unknown = false;
    const auto sign = [&](int p) {
      const TRecordListItem& item = list[static_cast<size_t>(p)];
      const uint8_t* key;
      TOrderPrefix itemPrefix;
      if (kept && keys.Has(item.recordNo)) {
        key = keys.Key(item.recordNo);
        itemPrefix = keys.Prefix(item.recordNo);
      } else if (probeFile) {
        ++keys.probes;
        ReadStoredKey(indexNo, item.dataPosition);
        key = keyScratch_.data();
        itemPrefix = KeptPrefix(indexNo);
      } else {
        unknown = true;
        return 0;
      }
      if (prefix.Settles() && itemPrefix != prefix)
        return prefix < itemPrefix ? -direction : direction;
      return CompareKept(key, indexNo, /*partial=*/false);
    };
    const int count = static_cast<int>(list.size());
    const TSearchResult first = SearchOrderedBound(count, /*firstMatch=*/true, sign);
    if (unknown || first.outcome != srFound) return -1;
    // The first few equal keys one by one.
    int p = first.position;
    for (int checked = 0; p < count && checked < kCheckedEqualKeys; ++p, ++checked) {
      if (list[static_cast<size_t>(p)].recordNo == recordNo) return p;
      if (p + 1 < count && (sign(p + 1) != 0 || unknown)) return -1;
    }
    if (p == count) return -1;
    // A long run of equal keys (an index with few distinct values): its end by a second search,
    // then the record by its number, as records enter the run in that order until a modify moves
    // them to its end; else the run's items one by one.
    const TSearchResult last = SearchOrderedBound(count, /*firstMatch=*/false, sign);
    if (unknown || last.outcome != srFound || last.position < p) return -1;
    int low = p;
    int high = last.position;
    while (low < high) {
      const int mid = low + (high - low) / 2;
      if (list[static_cast<size_t>(mid)].recordNo < recordNo) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    if (list[static_cast<size_t>(low)].recordNo == recordNo) return low;
    for (; p <= last.position; ++p) {
      if (list[static_cast<size_t>(p)].recordNo == recordNo) return p;
    }
  } catch (const Exception&) {
    // A value that does not decode: the walk, which reads nothing, finds the record as before.
  }
  return -1;
}

std::vector<int> TTessTableIO::IndexPositions(int physicalPosition) {
  const int32_t recordNo = lists_[0][static_cast<size_t>(physicalPosition)].recordNo;
  std::vector<int> positions(static_cast<size_t>(indexDefs_.Count()));
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    positions[static_cast<size_t>(i)] =
        PositionInList(lists_[static_cast<size_t>(i) + 1], i + 1, recordNo, /*probeFile=*/true);
  }
  return positions;
}

}  // namespace tessdb
