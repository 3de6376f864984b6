/*
 * Checks the structure of a database file and reports what is wrong, without changing it.
 * CheckIntegrity holds the file lock while a TIntegrityChecker runs: Run looks for a hot journal,
 * then walks each table's header, record tab chain, live records with their blobs, and each
 * index's tab chain and record chain. Every stretch of the file found in use is added to areas_,
 * and a final pass sorts these to find any that overlap. CheckRecords fills the scan's usable
 * flags, which CheckKeyOrder relies on, so it must run before the index checks.
 */
#include "tessdb/storage/integrity_check.h"

#include <algorithm>
#include <set>

#include "tessdb/core/exceptions.h"
#include "tessdb/core/field_type.h"
#include "tessdb/core/same_text.h"
#include "tessdb/storage/table_io.h"
#include "tessdb/storage/value_compare.h"

namespace tessdb {
namespace {

// An area of the file in use, and what uses it.
struct TArea {
  // end is one past the last byte: an area starting exactly where another ends does not overlap
  // it.
  int64_t start = 0;
  int64_t end = 0;
  std::string what;
};

using TKey = std::vector<std::string>;  // decoded key field values of one record

class TIntegrityChecker {
 public:
  TIntegrityChecker(TTessDBFileIO& fileIO, int maxProblems)
      : fileIO_(fileIO), maxProblems_(maxProblems), fileSize_(fileIO.FileSize()) {}

  // Run moves the report out, so one checker serves one run.
  TIntegrityReport Run() {
    if (TRollbackJournal::Exists(fileIO_.FileName())) {
      Problem("hot journal '" + TRollbackJournal::PathOf(fileIO_.FileName()) +
              "': an interrupted change that could not be rolled back (the file is not "
              "writable here)");
    }
    // Any block or data area pointing into the fixed areas shows up as an overlap with this entry.
    areas_.push_back({0, kFirstAreaOffset, "the fixed areas"});
    std::vector<std::string> names;
    // names collects the table names seen so far, so that each table is compared with the ones
    // before it.
    for (int t = 0; t < fileIO_.TableCount(); ++t) CheckTable(t, names);
    CheckOverlaps();
    return std::move(report_);
  }

 private:
  // What the checks of one table share.
  struct TTableScan {
    const TTableHeader& header;
    const TRecordLayout& layout;
    std::string where;  // "table 'name'"
    std::vector<TRecordTabItem> records;
    std::vector<bool> usable;  // live, with its data area inside the file
  };

  void Problem(const std::string& text) {
    // Texts past the limit are only counted: with maxProblems 2 and five problems found, the
    // report holds two texts and omitted is 3.
    if (static_cast<int>(report_.problems.size()) < maxProblems_) {
      report_.problems.push_back(text);
    } else {
      ++report_.omitted;
    }
  }

  bool Inside(int64_t position, int64_t length) const {
    // Comparing with fileSize_ - length avoids overflowing position + length. With fileSize_ 1000
    // and length 100, position 900 passes and 901 fails.
    return position >= kFirstAreaOffset && length >= 0 && position <= fileSize_ - length;
  }

  void CheckTable(int tableNo, std::vector<std::string>& names) {
    TTableHeaderBuffer buffer;
    std::string where = "table #" + std::to_string(tableNo + 1);
    try {
      // On failure the table's name is unknown, so the problem names it by its number, counted
      // from 1.
      fileIO_.ReadTableHeader(tableNo, buffer);
    } catch (const Exception&) {
      // The reader names no cause; the directory entry or the header's counts are at fault.
      Problem(where + ": its header is outside the file or has impossible counts");
      return;
    }
    const TTableHeader header = DecodeTableHeader(buffer);
    where = "table '" + header.name + "'";
    // Only earlier names are compared, so three tables of one name give three problems: one for
    // the second table and two for the third.
    for (const std::string& name : names) {
      if (SameText(name, header.name)) Problem(where + ": a second table of the same name");
    }
    names.push_back(header.name);
    {
      uint8_t raw[4];
      // The decoded header does not give its own position, so it is read from the directory to
      // record the header's area.
      fileIO_.ReadRange(kDirectoryOffset + kDirPositions + 4 * tableNo, raw, 4);
      const int64_t position = GetInt32(raw);
      areas_.push_back({position, position + kTableHeaderSize, where + " header"});
    }
    try {
      // Loading the table through the normal reader surfaces the errors a user would meet; a
      // failure here is reported but the raw checks below still run.
      TTessTableIO table(fileIO_, header.name);
      table.Open();
      table.LoadLists();
    } catch (const Exception& error) {
      Problem(where + " does not load: " + error.Message());
    }
    TRecordLayout layout;
    try {
      layout = ComputeRecordLayout(header.fields, fileIO_.FileName());
    } catch (const Exception& error) {
      Problem(where + ": its fields have no record layout: " + error.Message());
      return;
    }
    // Every data area lies in the file; a larger record must not size a buffer.
    if (header.recordCount > 0 && layout.recordSize > fileSize_) {
      Problem(where + ": a record of " + std::to_string(layout.recordSize) +
              " bytes is larger than the file");
      return;
    }
    TTableScan scan{header, layout, where, {}, {}};
    if (!ReadChain(scan, header.recordTabPosition, kRecordTabItemSize, where + " record tab",
                   &scan.records, nullptr)) {
      return;
    }
    CheckRecords(scan);
    for (size_t i = 0; i < header.indexes.size(); ++i) CheckIndex(scan, i);
  }

  // Reads a tab chain of the header's record count of items; false (after the problem) when the
  // chain cannot be followed.
  bool ReadChain(const TTableScan& scan, int64_t first, int itemSize, const std::string& what,
                 std::vector<TRecordTabItem>* records, std::vector<TIndexTabItem>* indexItems) {
    const int32_t count = scan.header.recordCount;
    // Each block's area is recorded at its full size, even the last, partly filled one; only
    // length bytes are read.
    const int64_t blockSize = kTabNextSize + int64_t{itemSize} * kTabItemsPerBlock;
    std::vector<uint8_t> block(static_cast<size_t>(blockSize));
    std::set<int64_t> seen;
    int64_t position = first;
    // The loop ends once the header's record count of items has been read; b counts blocks, for
    // the messages.
    for (int32_t done = 0, b = 0; done < count; ++b) {
      const int32_t take = std::min(kTabItemsPerBlock, count - done);
      const int64_t length = kTabNextSize + int64_t{take} * itemSize;
      if (!Inside(position, length)) {
        Problem(what + " block " + std::to_string(b) + " at " + std::to_string(position) +
                " is outside the file");
        return false;
      }
      // A block position seen before means the next links form a cycle, which would otherwise
      // never end.
      if (!seen.insert(position).second) {
        Problem(what + " chain runs in a loop at block " + std::to_string(b));
        return false;
      }
      fileIO_.ReadRange(position, block.data(), length);
      areas_.push_back({position, position + blockSize, what + " block " + std::to_string(b)});
      for (int32_t i = 0; i < take; ++i) {
        const uint8_t* item = block.data() + kTabNextSize + int64_t{i} * itemSize;
        if (records) records->push_back(DecodeRecordTabItem(item));
        if (indexItems) indexItems->push_back(DecodeIndexTabItem(item));
      }
      done += take;
      // The next block's position is stored in the block's first bytes.
      position = GetInt32(block.data());
    }
    return true;
  }

  void CheckRecords(TTableScan& scan) {
    const TTableHeader& header = scan.header;
    const int32_t recordSize = scan.layout.recordSize;
    scan.usable.assign(scan.records.size(), false);
    std::vector<uint8_t> data(static_cast<size_t>(recordSize));
    int32_t largestAutoInc = 0;
    int32_t largestAutoIncRecord = -1;
    for (size_t k = 0; k < scan.records.size(); ++k) {
      const TRecordTabItem& item = scan.records[k];
      const std::string where = scan.where + ", record " + std::to_string(k);
      if (item.deleted > 1) {
        Problem(where + ": deleted byte " + std::to_string(item.deleted) + " is neither 0 nor 1");
      }
      // Such a record gets no area and stays unusable, so the index checks skip its key.
      if (!Inside(item.dataPosition, recordSize)) {
        Problem(where + ": data area at " + std::to_string(item.dataPosition) +
                " is outside the file");
        continue;
      }
      // Deleted records are neither recorded as areas nor read for keys.
      if (item.deleted != 0) continue;
      scan.usable[k] = true;
      areas_.push_back({item.dataPosition, int64_t{item.dataPosition} + recordSize, where});
      fileIO_.ReadRange(item.dataPosition, data.data(), recordSize);
      for (size_t f = 0; f < header.fields.size(); ++f) {
        const TFieldEntry& field = header.fields[f];
        const int32_t offset = scan.layout.fieldOffsets[f];
        if (IsBlobType(field.typeCode)) {
          CheckBlob(where + ", field '" + field.name + "'", scan, item, f, data.data() + offset);
        } else if (field.typeCode == ftAutoInc) {
          int32_t value;
          fileIO_.DecodeBuffer(data.data() + offset, reinterpret_cast<uint8_t*>(&value),
                               Encrypted(field), sizeof value);
          if (value > largestAutoInc) {
            largestAutoInc = value;
            largestAutoIncRecord = static_cast<int32_t>(k);
          }
        }
      }
    }
    // The counter must be at least every stored value: with values 5 and 9 and a counter of 7, the
    // problem names 9 and its record.
    if (largestAutoInc > header.autoIncValue) {
      Problem(scan.where + ": auto-increment counter " + std::to_string(header.autoIncValue) +
              " is below the value " + std::to_string(largestAutoInc) + " of record " +
              std::to_string(largestAutoIncRecord));
    }
  }

  bool Encrypted(const TFieldEntry& field) const {
    return fileIO_.Encrypted() && field.Processed();
  }
  bool Compressed(const TFieldEntry& field) const {
    return fileIO_.Compressed() && IsBlobType(field.typeCode) && field.Processed();
  }

  void CheckBlob(const std::string& where, const TTableScan& scan, const TRecordTabItem& item,
                 size_t fieldNo, const uint8_t* slot) {
    const TBlobDescriptor blob = DecodeBlobDescriptor(slot);
    if (blob.storedSize < 0 || blob.reservedSize < 0) {
      Problem(where + ": blob descriptor with a negative size");
      return;
    }
    // A zero stored size returns before the position is checked or an area is recorded.
    if (blob.storedSize == 0) return;  // an empty blob may point anywhere
    if (blob.reservedSize < blob.storedSize) {
      Problem(where + ": blob of " + std::to_string(blob.storedSize) + " bytes in an area of " +
              std::to_string(blob.reservedSize));
    }
    // The larger of the two sizes is used, so the area covers the stored bytes even when the
    // reserved size is too small.
    const int64_t length = std::max(blob.storedSize, blob.reservedSize);
    if (!Inside(blob.position, length)) {
      Problem(where + ": blob at " + std::to_string(blob.position) + " is outside the file");
      return;
    }
    areas_.push_back({blob.position, blob.position + length, where + " blob"});
    const TFieldEntry& field = scan.header.fields[fieldNo];
    try {
      TMemoryStream value;
      // The value is decoded only to see that it can be; the result is discarded.
      fileIO_.ReadFieldData(int64_t{item.dataPosition} + scan.layout.fieldOffsets[fieldNo], value,
                            Compressed(field), Encrypted(field), true, kBlobDescriptorSize);
    } catch (const Exception& error) {
      Problem(where + ": the value cannot be decoded: " + error.Message());
    }
  }

  void CheckIndex(const TTableScan& scan, size_t indexNo) {
    const TIndexEntry& index = scan.header.indexes[indexNo];
    const std::string where = scan.where + ", index '" + index.name + "'";
    const int32_t count = scan.header.recordCount;
    // An empty table needs no index tab, so a zero tab position is allowed here.
    if (count == 0) return;
    if (index.tabPosition == 0) {
      Problem(where + ": no index tab for the table's " + std::to_string(count) + " records");
      return;
    }
    std::vector<TIndexTabItem> items;
    if (!ReadChain(scan, index.tabPosition, kIndexTabItemSize, where + " tab", nullptr, &items)) {
      return;
    }
    // The tab is indexed by record number: item k must name record k.
    for (int32_t k = 0; k < count; ++k) {
      if (items[static_cast<size_t>(k)].recordNo != k) {
        Problem(where + ": tab item " + std::to_string(k) + " names record " +
                std::to_string(items[static_cast<size_t>(k)].recordNo));
      }
    }
    // The chain from the head: every record once, then -1.
    std::vector<bool> visited(static_cast<size_t>(count), false);
    std::vector<int32_t> order;
    int32_t n = index.head;
    int32_t steps = 0;
    // At most count steps are taken. For count 3, the chain 2, 0, 1, -1 passes; if record 1's next
    // were 5 instead, the loop would stop with steps 3 and n 5, and the chain is reported as not
    // ending.
    for (; n != -1 && steps < count; ++steps) {
      if (n < 0 || n >= count) {
        Problem(where + ": the chain leads to record " + std::to_string(n) +
                ", which does not exist");
        break;
      }
      if (visited[static_cast<size_t>(n)]) {
        Problem(where + ": the chain runs in a loop at record " + std::to_string(n));
        break;
      }
      visited[static_cast<size_t>(n)] = true;
      order.push_back(n);
      n = items[static_cast<size_t>(n)].next;
    }
    if (steps == count && n != -1)
      Problem(where + ": the chain does not end after the last record");
    // Records the chain never reached, whether it broke off early or skipped them.
    for (int32_t k = 0; k < count; ++k) {
      if (!visited[static_cast<size_t>(k)]) {
        Problem(where + ": record " + std::to_string(k) + " is missing from the chain");
      }
    }
    CheckKeyOrder(scan, index, where, order);
  }

  // The key values of a record, or false when one cannot be read.
  bool ReadKey(const TTableScan& scan, const TIndexEntry& index, int32_t recordNo, TKey& key) {
    key.clear();
    const TRecordTabItem& item = scan.records[static_cast<size_t>(recordNo)];
    for (const int32_t f : index.keyFields) {
      const TFieldEntry& field = scan.header.fields[static_cast<size_t>(f)];
      TMemoryStream value;
      try {
        fileIO_.ReadFieldData(int64_t{item.dataPosition} + scan.layout.fieldOffsets[f], value,
                              Compressed(field), Encrypted(field), IsBlobType(field.typeCode),
                              scan.layout.storedSizes[f]);
      } catch (const Exception&) {
        return false;  // reported with the record's blobs
      }
      key.emplace_back(reinterpret_cast<const char*>(value.Memory()),
                       static_cast<size_t>(value.Size()));
    }
    return true;
  }

  int CompareKeys(const TTableScan& scan, const TIndexEntry& index, const TKey& left,
                  const TKey& right) const {
    const bool caseInsensitive = (index.options & tiCaseInsensitive) != 0;
    // Both keys come from ReadKey on the same index, so they hold the same number of fields.
    for (size_t k = 0; k < left.size(); ++k) {
      const auto type = static_cast<TFieldType>(
          scan.header.fields[static_cast<size_t>(index.keyFields[k])].typeCode);
      const int sign = CompareFieldValues(type, left[k].data(), left[k].size(), right[k].data(),
                                          right[k].size(), false, caseInsensitive);
      if (sign != 0) return (index.options & tiDescending) ? -sign : sign;
    }
    return 0;
  }

  void CheckKeyOrder(const TTableScan& scan, const TIndexEntry& index, const std::string& where,
                     const std::vector<int32_t>& order) {
    std::vector<std::pair<int32_t, TKey>> keys;
    for (const int32_t n : order) {
      // Unusable records are left out, so the order check compares each usable record with the
      // previous usable one in the chain.
      if (!scan.usable[static_cast<size_t>(n)]) continue;
      TKey key;
      if (ReadKey(scan, index, n, key)) keys.emplace_back(n, std::move(key));
    }
    for (size_t i = 1; i < keys.size(); ++i) {
      // Each neighbouring pair out of order is reported, so one misplaced record can give more
      // than one problem.
      if (CompareKeys(scan, index, keys[i - 1].second, keys[i].second) > 0) {
        Problem(where + ": record " + std::to_string(keys[i].first) + " follows record " +
                std::to_string(keys[i - 1].first) + " but its key sorts before");
      }
    }
    // Only primary and unique indexes forbid equal keys.
    if ((index.options & (tiPrimary | tiUnique)) == 0) return;
    // Equal keys need not be neighbours in a chain out of order. A merge sort stays in bounds
    // whatever the comparison says of a damaged value (a NaN orders with nothing).
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
      return CompareKeys(scan, index, a.second, b.second) < 0;
    });
    for (size_t i = 1; i < keys.size(); ++i) {
      if (CompareKeys(scan, index, keys[i - 1].second, keys[i].second) == 0) {
        // The lower record number is named first, whatever their order after sorting.
        const auto [first, second] = std::minmax(keys[i - 1].first, keys[i].first);
        Problem(where + ": records " + std::to_string(first) + " and " + std::to_string(second) +
                " have the same key in a unique index");
      }
    }
  }

  void CheckOverlaps() {
    // After sorting by start, one area overlaps an earlier one exactly when it starts before the
    // furthest end reached so far. For A [0,100), B [50,60) and C [80,120), both B and C overlap
    // A, because reach stays at A after B; after C, reach moves to C.
    std::sort(areas_.begin(), areas_.end(),
              [](const TArea& a, const TArea& b) { return a.start < b.start; });
    const TArea* reach = nullptr;  // the area reaching furthest so far
    for (const TArea& area : areas_) {
      if (reach != nullptr && area.start < reach->end) {
        Problem(area.what + " overlaps " + reach->what);
      }
      if (reach == nullptr || area.end > reach->end) reach = &area;
    }
  }

  TTessDBFileIO& fileIO_;
  const int maxProblems_;
  const int64_t fileSize_;
  TIntegrityReport report_;
  std::vector<TArea> areas_;
};

}  // namespace

TIntegrityReport CheckIntegrity(TTessDBFileIO& fileIO, int maxProblems) {
  // The lock is held for the whole run, so no writer changes the file while it is checked.
  TFileLockGuard lock(fileIO);
  return TIntegrityChecker(fileIO, maxProblems).Run();
}

}  // namespace tessdb
