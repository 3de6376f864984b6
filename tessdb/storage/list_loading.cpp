// Loading a table's record tab and lists on first use, and the first item of a list without
// loading them.
//
// Opening a table reads its header only; most tables opened are shown from their first record
// before anything asks for a whole list. Every path that needs a list or the record tab (GetList,
// searches, changes, the reads by record number) calls LoadLists, which reads the tab and builds
// every list from the header the file holds then: a table another process changed since its open
// is loaded as it is now. The lists are read into a separate image first and replace the loaded
// one only once all of it was read, so that a damaged tab or chain leaves the image as it was.
#include <algorithm>

#include "tessdb/core/exceptions.h"
#include "tessdb/storage/table_io.h"

namespace tessdb {

void TTessTableIO::LoadLists() {
  if (listsLoaded_ || !Loaded()) return;
  TFileLockGuard lock(fileIO_, lockRetryCount_, lockWaitTime_);
  TTableHeaderBuffer fileHeader;
  fileIO_.ReadTableHeader(tableNo_, fileHeader);
  LoadImage(fileHeader, /*withLists=*/true);
}

void TTessTableIO::CheckTabHeads(const TTableHeaderBuffer& header) const {
  const int32_t count = GetInt32(&header[kThRecordCount]);
  if (count < 0) Damaged();
  if (count == 0) return;
  // Every block of a sound chain is a distinct area of the file: a count that asks for more
  // blocks than the file holds is damage, as is a first block in the fixed areas.
  const int64_t fileSize = fileIO_.FileSize();
  const int64_t blocks = TabBlockCount(count);
  const auto checkTab = [&](int64_t firstBlock, int itemSize) {
    if (blocks > fileSize / (kTabNextSize + int64_t{itemSize} * kTabItemsPerBlock)) Damaged();
    if (firstBlock < kFirstAreaOffset) Damaged();
  };
  checkTab(GetInt32(&header[kThRecordTabPosition]), kRecordTabItemSize);
  const int indexCount = std::clamp(GetInt32(&header[kThIndexCount]), 0, kMaxIndexes);
  for (int i = 0; i < indexCount; ++i) {
    const uint8_t* entry = &header[kThIndexes + i * kIndexEntrySize];
    const int32_t tabPosition = GetInt32(entry + kIeTabPosition);
    if (tabPosition == 0) continue;  // no record was ever added to the index
    checkTab(tabPosition, kIndexTabItemSize);
    const int32_t head = GetInt32(entry + kIeHead);
    if (head != -1 && (head < 0 || head >= count)) Damaged();
  }
}

void TTessTableIO::ReadLists(const TTableHeaderBuffer& header, TLoadedLists& loaded) {
  const int indexCount = std::clamp(GetInt32(&header[kThIndexCount]), 0, kMaxIndexes);
  fileIO_.ReadRecordTab(header, loaded.recordTab, loaded.recordTabBlocks);
  loaded.lists.resize(static_cast<size_t>(indexCount) + 1);
  loaded.mayRepeat.assign(static_cast<size_t>(indexCount) + 1, false);
  loaded.indexTabBlocks.resize(static_cast<size_t>(indexCount));
  TRecordList& physical = loaded.lists[0];
  for (size_t n = 0; n < loaded.recordTab.size(); ++n) {
    if (loaded.recordTab[n].deleted == 0) {
      physical.push_back({loaded.recordTab[n].dataPosition, static_cast<int32_t>(n)});
    }
  }
  for (int i = 0; i < indexCount; ++i) BuildIndexList(header, i, loaded);
}

void TTessTableIO::BuildIndexList(const TTableHeaderBuffer& header, int indexNo,
                                  TLoadedLists& loaded) {
  TIntegerAry& blocks = loaded.indexTabBlocks[static_cast<size_t>(indexNo)];
  std::vector<TIndexTabItem> items;
  fileIO_.ReadIndexTab(header, indexNo, items, blocks);
  if (blocks.empty()) return;  // the index has no tab: no record was ever added
  const std::vector<TRecordTabItem>& recordTab = loaded.recordTab;
  TRecordList& list = loaded.lists[static_cast<size_t>(indexNo) + 1];
  const int32_t count = static_cast<int32_t>(items.size());
  int32_t n = GetInt32(&header[kThIndexes + indexNo * kIndexEntrySize + kIeHead]);
  // At most count steps: a damaged chain that loops ends here.
  for (int32_t steps = 0; n != -1 && steps < count; ++steps) {
    if (n < 0 || n >= count || static_cast<size_t>(n) >= recordTab.size()) Damaged();
    const TRecordTabItem& record = recordTab[static_cast<size_t>(n)];
    if (record.deleted == 0) list.push_back({record.dataPosition, n});
    n = items[static_cast<size_t>(n)].next;
  }
  // A chain that ends visits each record once; one cut off by the step limit loops.
  if (n != -1) loaded.mayRepeat[static_cast<size_t>(indexNo) + 1] = true;
}

bool TTessTableIO::ReadRecordTabItem(int32_t recordNo, TRecordTabItem& item) {
  const int64_t fileSize = fileIO_.FileSize();
  int64_t block = GetInt32(&header_[kThRecordTabPosition]);
  for (int32_t b = 0; b < recordNo / kTabItemsPerBlock; ++b) {
    if (block < kFirstAreaOffset || block > fileSize - kTabNextSize) return false;
    uint8_t next[kTabNextSize];
    fileIO_.ReadRange(block, next, kTabNextSize);
    block = GetInt32(next);
  }
  const int64_t position =
      block + kTabNextSize + int64_t{recordNo % kTabItemsPerBlock} * kRecordTabItemSize;
  if (block < kFirstAreaOffset || position > fileSize - kRecordTabItemSize) return false;
  uint8_t bytes[kRecordTabItemSize];
  fileIO_.ReadRange(position, bytes, kRecordTabItemSize);
  item = DecodeRecordTabItem(bytes);
  return true;
}

bool TTessTableIO::FirstListItem(int listNo, TRecordListItem& item) {
  if (listNo < 0 || listNo >= ListCount()) {
    throw EDatabaseError(FormatMessage("List index out of bounds (%s)", std::to_string(listNo)));
  }
  if (listNo > 0) SettleIndexes();
  if (!listsLoaded_) {
    TFileLockGuard lock(fileIO_, lockRetryCount_, lockWaitTime_);
    // The header read at open still describes the file: no change of the table since.
    if (fileIO_.ReadChangeCounter(tableNo_) == ChangeCounter()) {
      const int32_t count = RecordCount();
      if (count == 0) return false;
      if (listNo == 0) {
        // The first live record of the first tab block.
        const int64_t firstBlock = GetInt32(&header_[kThRecordTabPosition]);
        const int32_t take = std::min(kTabItemsPerBlock, count);
        for (int32_t n = 0; n < take; ++n) {
          uint8_t bytes[kRecordTabItemSize];
          fileIO_.ReadRange(firstBlock + kTabNextSize + int64_t{n} * kRecordTabItemSize, bytes,
                            kRecordTabItemSize);
          const TRecordTabItem record = DecodeRecordTabItem(bytes);
          if (record.deleted == 0) {
            item = {record.dataPosition, n};
            return true;
          }
        }
      } else {
        const uint8_t* entry = &header_[kThIndexes + (listNo - 1) * kIndexEntrySize];
        // An index without a tab lists nothing; a head was checked against the count at open.
        if (GetInt32(entry + kIeTabPosition) == 0) return false;
        const int32_t head = GetInt32(entry + kIeHead);
        if (head == -1) return false;
        TRecordTabItem record;
        if (ReadRecordTabItem(head, record) && record.deleted == 0) {
          item = {record.dataPosition, head};
          return true;
        }
      }
    }
    // Deleted records ahead, a chain to follow, or another process's change: the list tells.
    LoadLists();
  }
  const TRecordList& list = lists_[static_cast<size_t>(listNo)];
  if (list.empty()) return false;
  item = list[0];
  return true;
}

}  // namespace tessdb
