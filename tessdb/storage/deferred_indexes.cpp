// Index upkeep put off by a transaction's appends into an empty table: the records are placed in
// the index lists and chains together, by one sort of their kept keys, instead of one binary
// search, list insert and chain link each. Placing records one by one after every equal key gives
// the stable order of their keys, so one sort by key and then record number (the append order)
// writes the same lists, chain links and heads, byte for byte. That holds while the keys order
// totally (no NaN: no floating-point key field) and no unique index needs the lists at each
// append; the table was empty, so no earlier record or deleted chain member takes part.
#include <algorithm>
#include <cstring>
#include <vector>

#include "tessdb/storage/table_io.h"
#include "tessdb/storage/value_compare.h"

namespace tessdb {
namespace {

bool TotallyOrdered(uint8_t typeCode) {
  switch (typeCode) {
    case ftString:
    case ftFixedChar:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftDate:
    case ftTime:
    case ftBoolean:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TTessTableIO::IndexesDeferrable() const {
  if (indexDefs_.Count() == 0) return false;
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    const TTessIndexDef& index = indexDefs_[i];
    if ((index.options & (tiPrimary | tiUnique)) != 0 || index.keyFields.empty()) return false;
    for (const int f : index.keyFields) {
      if (!TotallyOrdered(fieldDefs_[f].typeCode)) return false;
    }
  }
  return true;
}

bool TTessTableIO::KeysDeferrable(const TFieldBuffers& buffers) const {
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    for (const int f : indexDefs_[i].keyFields) {
      if (!buffers[f].Active() && f != autoIncField_) return false;
    }
  }
  return true;
}

void TTessTableIO::StartDeferringIndexes(const TFieldBuffers& buffers, int32_t autoIncValue) {
  // Record 0 is the only one listed: its keys are all the keys there are.
  for (int i = 0; i < indexDefs_.Count(); ++i) indexKeys_[static_cast<size_t>(i)].Clear();
  for (int i = 0; i < indexDefs_.Count(); ++i) indexKeys_[static_cast<size_t>(i)].StartBuilding();
  RememberKeys(0, buffers, autoIncValue);
}

void TTessTableIO::PlaceWaitingAppends() {
  // Inside the transaction's change, and no change of the table (the appends counted theirs).
  // The index tabs were all appended in the transaction, so nothing is saved in the journal; a
  // failure half way leaves the appends waiting, and settling again writes every link and head.
  for (int i = 0; i < indexDefs_.Count(); ++i) SettleIndex(i);
  WriteHeader();
  indexesDeferred_ = false;
}

void TTessTableIO::SettleIndex(int indexNo) {
  TIndexKeys& keys = indexKeys_[static_cast<size_t>(indexNo)];
  // Every record of the table, numbered from 0 (none was deleted while the upkeep waited).
  const TRecordList& records = lists_[0];
  bool complete = keys.Built();
  for (size_t p = 0; p < records.size(); ++p) {
    if (records[p].recordNo != static_cast<int32_t>(p)) Damaged();
    complete = complete && keys.Has(records[p].recordNo);
  }
  if (!complete) {
    // A rolled-back change of the transaction reloaded the image: the keys come from the file.
    keys.Clear();
    keys.StartBuilding();
    for (const TRecordListItem& item : records) {
      ReadStoredKey(indexNo, item.dataPosition);
      keys.Set(item.recordNo, KeptPrefix(indexNo), keyScratch_.data(), keyScratch_.size());
    }
    if (!keys.Built()) Damaged();
  }
  struct TSortItem {
    TOrderPrefix prefix;
    TRecordListItem item;
  };
  std::vector<TSortItem> order;
  order.reserve(records.size());
  for (const TRecordListItem& item : records) order.push_back({keys.Prefix(item.recordNo), item});
  const TTessIndexDef& index = indexDefs_[indexNo];
  const bool descending = (index.options & tiDescending) != 0;
  // Equal prefixes of a one-field text index that hold the whole texts are equal keys.
  const bool oneText =
      index.keyFields.size() == 1 && IsTextType(fieldDefs_[index.keyFields.front()].typeCode);
  std::sort(order.begin(), order.end(), [&](const TSortItem& a, const TSortItem& b) {
    if (a.prefix != b.prefix) return descending ? b.prefix < a.prefix : a.prefix < b.prefix;
    const int compared =
        oneText && a.prefix.HoldsShortText()
            ? 0
            : CompareKeptKeys(keys.Key(a.item.recordNo), keys.Key(b.item.recordNo), indexNo);
    return compared != 0 ? compared < 0 : a.item.recordNo < b.item.recordNo;
  });

  TRecordList& list = lists_[static_cast<size_t>(indexNo) + 1];
  list.clear();
  std::vector<int32_t> next(records.size(), -1);
  for (size_t p = 0; p < order.size(); ++p) {
    list.push_back(order[p].item);
    if (p + 1 < order.size()) {
      next[static_cast<size_t>(order[p].item.recordNo)] = order[p + 1].item.recordNo;
    }
  }
  // The chain links in record order: the index tab is written front to back.
  for (size_t recordNo = 0; recordNo < next.size(); ++recordNo) {
    WriteIndexItem(indexNo, static_cast<int32_t>(recordNo), next[recordNo]);
  }
  if (!order.empty()) SetIndexHead(indexNo, order.front().item.recordNo);
}

int TTessTableIO::CompareKeptKeys(const uint8_t* first, const uint8_t* second, int indexNo) const {
  const TTessIndexDef& index = indexDefs_[indexNo];
  const bool caseInsensitive = (index.options & tiCaseInsensitive) != 0;
  int result = 0;
  for (size_t k = 0; k < index.keyFields.size() && result == 0; ++k) {
    const TCompareResult compared = CompareValueViews(
        NextKeptValue(first, indexNo, k), NextKeptValue(second, indexNo, k), -1, caseInsensitive);
    result = compared == crUnordered ? 1 : compared;
  }
  return (index.options & tiDescending) ? -result : result;
}

}  // namespace tessdb
