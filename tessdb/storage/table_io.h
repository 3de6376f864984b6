// TTessTableIO: the in-memory image of one table of an open database, and every read and change
// of its records.
//
// The first Open loads the table's header under the file lock: the field and index definitions
// and the record layout, with the checks that need only the header. The record tab and the record
// lists (list 0 = physical order of the live records, list i + 1 = order of index i as its stored
// chain gives it) load on first use (list_loading.cpp): every path that needs a list or the tab
// calls LoadLists, which takes the file's header first when another process changed it since. A
// table that is only opened and shown from its first record reads one tab item (FirstListItem).
// The last Close unloads it. While loaded the object serves record reads into field
// buffers, single stored values for searches, key comparison and binary searches, and the record
// changes (AppendRecord, ModifyRecord, DeleteRecord), which write to the file under the lock
// and keep the image in step. Once inserts have probed stored keys as often as reading them all
// costs, each index's decoded keys are kept in memory (index_keys.h) until the image is reloaded.
//
// Record reads keep a window of decoded records (record_window.h) that a walk through a list
// reads from without the lock while the table's change counter, as the file's read mapping shows
// it, stays the same.
//
// Several processes: every change increments a change counter kept in the table header's bytes
// that readers ignore (offset kThChangeCounter). Before a change, a table whose header in the
// file differs from its loaded copy (another process changed it) reloads its image first and
// fires OnReloaded, so the datasets open on it refresh their views before the change notifies
// them.
//
// Safety: counts, positions and sizes from the file are checked before they are used; a damaged
// file fails with EDatabaseError, never with an out-of-bounds read.
//
// Thread safety: none; the engine's callers use a table from one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tessdb/core/field_type.h"
#include "tessdb/core/stream.h"
#include "tessdb/core/value_view.h"
#include "tessdb/storage/field_buffers.h"
#include "tessdb/storage/file_format.h"
#include "tessdb/storage/file_io.h"
#include "tessdb/storage/index_keys.h"
#include "tessdb/storage/record_list.h"
#include "tessdb/storage/record_window.h"
#include "tessdb/storage/table_defs.h"

namespace tessdb {

// Rewrites of a blob whose read-back does not match before a change gives up.
constexpr int kMaxWriteAttempts = 3;

// Outcome of a key search: the list is empty, the key was found, or it sorts before or after
// the last record probed.
enum TSearchOutcome { srEmpty, srBefore, srFound, srAfter };

// position is the found position or the last probe (-1 for an empty list).
struct TSearchResult {
  int position = -1;
  TSearchOutcome outcome = srEmpty;
};

// Binary search over count ordered keys: sign(p) is the sign of the searched key minus the key at
// position p. SearchOrdered stops at the first equal key it probes; SearchOrderedBound goes on to
// the first (firstMatch) or the last of the equal keys.
template <typename Sign>
TSearchResult SearchOrdered(int count, const Sign& sign) {
  TSearchResult result;
  int low = 0;
  int high = count - 1;
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    result.position = mid;
    const int s = sign(mid);
    if (s == 0) {
      result.outcome = srFound;
      break;
    }
    if (s < 0) {
      result.outcome = srBefore;
      high = mid - 1;
    } else {
      result.outcome = srAfter;
      low = mid + 1;
    }
  }
  return result;
}

template <typename Sign>
TSearchResult SearchOrderedBound(int count, bool firstMatch, const Sign& sign) {
  TSearchResult result;
  bool found = false;
  int low = 0;
  int high = count - 1;
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    const int s = sign(mid);
    if (s == 0) {
      found = true;
      result = {mid, srFound};
      if (firstMatch) {
        high = mid - 1;
      } else {
        low = mid + 1;
      }
    } else {
      if (!found) result = {mid, s < 0 ? srBefore : srAfter};
      if (s < 0) {
        high = mid - 1;
      } else {
        low = mid + 1;
      }
    }
  }
  return result;
}

class TTessTableIO {
 public:
  // The file object belongs to the database and must outlive this object.
  TTessTableIO(TTessDBFileIO& fileIO, std::string tableName);
  TTessTableIO(const TTessTableIO&) = delete;
  TTessTableIO& operator=(const TTessTableIO&) = delete;

  // The session's lock parameters, used for every Lock this table takes.
  void SetLockParameters(int lockRetryCount, int lockWaitTime);
  // Fired after the image was reloaded because another process changed the table.
  std::function<void()> OnReloaded;

  // The first Open loads the table's header ("Table '%s' not found", "General error", lock
  // time-out, damaged-file errors of the header, the record size and the tabs' first blocks and
  // heads); a failed first open leaves the count at 0. The Close that brings the count to 0
  // clears the definitions and frees the lists; extra Closes do nothing.
  void Open();
  void Close();
  int OpenCount() const { return openCount_; }
  bool Loaded() const { return tableNo_ >= 0 && !lists_.empty(); }

  // Loads the record tab and every list of an open table if they are not loaded yet, from the
  // file's present header (under the lock). A damaged tab or chain fails with the damaged-file
  // error and leaves the image as it was, so that a later call tries again. Does nothing on a
  // table that is not open.
  void LoadLists();
  bool ListsLoaded() const { return listsLoaded_; }
  // The first item of list listNo without loading the lists when it can (the first tab block,
  // an index's head): false when the list is empty.
  bool FirstListItem(int listNo, TRecordListItem& item);

  const std::string& TableName() const { return tableName_; }
  int TableNo() const { return tableNo_; }
  const TTessFieldDefs& FieldDefs() const { return fieldDefs_; }
  const TTessIndexDefs& IndexDefs() const { return indexDefs_; }
  int32_t RecordSize() const { return recordSize_; }
  const TIntegerAry& FieldOffsets() const { return fieldOffsets_; }
  // Stored size of field f in the data area (20 for blob types).
  int32_t FieldSize(int f) const { return storedSizes_[static_cast<size_t>(f)]; }
  const TTableHeaderBuffer& Header() const { return header_; }
  // The change counter of the loaded header: every change of this object raises it, a reload
  // takes the file's.
  uint32_t ChangeCounter() const {
    return static_cast<uint32_t>(GetInt32(&header_[kThChangeCounter]));
  }
  // The file's table is the one loaded: no other process (or file object) changed it since.
  bool LoadedStateCurrent() { return fileIO_.ReadChangeCounter(tableNo_) == ChangeCounter(); }
  int32_t RecordCount() const { return GetInt32(&header_[kThRecordCount]); }
  // The tab blocks' positions (loading the lists).
  const TIntegerAry& RecordTabBlocks() {
    LoadLists();
    return recordTabBlocks_;
  }
  const TIntegerAry& IndexTabBlocks(int indexNo);
  // Field f's stored bytes are encrypted / compressed.
  bool FieldEncrypted(int f) const;
  bool FieldCompressed(int f) const;

  // List 0 = physical order, list i + 1 = index i (loading the lists). The reference stays valid
  // while the table is open; changes and reloads change the list's content.
  const TRecordList& GetList(int listNo);
  int ListCount() const { return static_cast<int>(lists_.size()); }

  // Fills the active field buffers with the record at position of list (under the lock); with
  // fields given, only those whose stored field number is set there. Blob streams are given
  // their descriptor's position and load on first use.
  void ReadRecord(TFieldBuffers& buffers, const TRecordList& list, int position,
                  const std::vector<bool>* fields = nullptr);
  // Hold the file lock across many reads (a scan), so that each read need not take it; the
  // reads in between see one state of the file. Pair every call with an UnlockAfterReads.
  void LockForReads() { fileIO_.Lock(lockRetryCount_, lockWaitTime_); }
  void UnlockAfterReads() { fileIO_.Unlock(); }
  // Replaces the stream's content with field f's decoded value of record recordNo (no lock): a
  // non-blob field gives exactly its stored size of bytes.
  void ReadFieldValue(TStream& stream, int32_t recordNo, int fieldNo);

  // Binary search of list (ordered by index indexNo) for the key values in buffers, over the
  // first keyFieldCount key fields (all when 0).
  TSearchResult SearchIndex(const TFieldBuffers& buffers, const TRecordList& list, bool partial,
                            int keyFieldCount, int indexNo);
  // As SearchIndex, but on equal keys goes on to the first (firstMatch) or last of them.
  TSearchResult SearchIndexBound(const TFieldBuffers& buffers, const TRecordList& list,
                                 bool partial, int keyFieldCount, bool firstMatch, int indexNo);
  // Index indexNo's decoded keys are kept in memory (index_keys.h).
  bool KeysKept(int indexNo) const { return indexKeys_.at(static_cast<size_t>(indexNo)).Built(); }
  // Where a record with the buffers' key values goes in index indexNo's list: after every equal
  // key.
  int InsertPosition(const TFieldBuffers& buffers, int indexNo);
  // The first index with tiPrimary, or -1.
  int PrimaryIndexNo() const;
  // The position in list 0 of the record at position of list, or -1.
  int ToPhysicalPosition(const TRecordList& list, int position);
  // The position in list toListNo of the record at position of list fromListNo, or -1; the
  // position itself when both lists are one.
  int ToListPosition(int fromListNo, int position, int toListNo);
  // The position of record recordNo in list, which holds records in the order of list listNo
  // (that list itself, or a view taken from it: all of it, a range or the records passing a
  // filter), or -1 when it does not hold the record (list_positions.cpp).
  int PositionInList(const TRecordList& list, int listNo, int32_t recordNo);
  // Fails with "Invalid unique field value '%s'" when a primary or unique index already holds
  // the buffers' key values in a record other than the one at physicalPosition (-1: an insert).
  void CheckUnique(const TFieldBuffers& buffers, int physicalPosition = -1);

  // Record changes. Each takes the lock for its whole duration, writes to the file under the
  // rollback journal and keeps the image in step; it happens wholly or not at all. With
  // flush set the journal and the file are synced, so that the change also survives a power loss.
  // Appends a record with the buffers' values (auto-increment filled in, strings normalised in
  // the buffers).
  //
  // With mayDeferIndexes (the caller is inside a transaction of the database and needs no index
  // positions from notify), appends into a table that was empty put their index upkeep off while
  // the table has no unique index and their keys are of types that order totally: the records
  // go into the index lists and chains together, sorted once, when the lists are next needed or
  // the transaction commits (SettleIndexes). The file ends up byte for byte as with the records
  // placed one by one; only no index notification is given for them.
  void AppendRecord(TFieldBuffers& buffers, bool flush, const TAppendNotification& notify,
                    bool mayDeferIndexes = false);
  // Places the appends whose index upkeep was put off (inside the transaction; nothing to do
  // when none was). Every use of the index lists does it first; the database's commit does it.
  void SettleIndexes() {
    if (indexesDeferred_) PlaceWaitingAppends();
  }
  // Rewrites the active fields of the record at physicalPosition and moves it in each index.
  void ModifyRecord(TFieldBuffers& buffers, int physicalPosition, const TModifyNotification& notify,
                    bool flush);
  // Marks the record at physicalPosition deleted and removes it from every list.
  void DeleteRecord(int physicalPosition, bool flush);
  // Reloads the image from the file (after a rollback of the file) and fires OnReloaded.
  void ReloadFromFile();

 private:
  friend class TTableChange;

  // The record tab and the lists as read from the file, before they replace the image's.
  struct TLoadedLists {
    std::vector<TRecordTabItem> recordTab;
    TIntegerAry recordTabBlocks;
    std::vector<TIntegerAry> indexTabBlocks;
    std::vector<TRecordList> lists;
    std::vector<bool> mayRepeat;
  };

  // Load steps.
  void Load();
  // Replaces the image with the one of header (with the record tab and the lists when withLists)
  // only once all of it was read: a failure leaves the image as it was.
  void LoadImage(const TTableHeaderBuffer& header, bool withLists);
  void ClearImage();
  // The header's checks against the file that need no tab read: the tabs' block counts, first
  // blocks and index heads.
  void CheckTabHeads(const TTableHeaderBuffer& header) const;
  void ReadLists(const TTableHeaderBuffer& header, TLoadedLists& loaded);
  void BuildIndexList(const TTableHeaderBuffer& header, int indexNo, TLoadedLists& loaded);
  // The record tab item of recordNo by walking the tab chain's first blocks; false when the walk
  // leaves the places a sound chain has (the full load then tells what is wrong).
  bool ReadRecordTabItem(int32_t recordNo, TRecordTabItem& item);

  // Reading.
  void CheckBuffers(const TFieldBuffers& buffers) const {
    if (&buffers != fittingBuffers_ || buffers.Layout() != fittingLayout_) CheckNewBuffers(buffers);
  }
  void CheckNewBuffers(const TFieldBuffers& buffers) const;
  void CheckListPosition(const TRecordList& list, int position) const;
  // The decoded image of the record at position of list from the record window, filled under
  // the lock when it does not hold it; nullptr during a change of the file and when the file
  // has no read mapping to prove the window current with.
  const uint8_t* WindowedRecord(const TRecordList& list, int position);
  // Field f's decoded stored value of the record whose data area is at dataPosition, into the
  // scratch buffer (non-blob) or the scratch stream (blob); returns its address and size.
  std::pair<const uint8_t*, size_t> ReadStoredValue(int32_t dataPosition, int fieldNo);
  int CompareKeys(const TFieldBuffers& buffers, const TRecordListItem& item, bool partial,
                  int keyFieldCount, const TTessIndexDef& index);
  std::string KeyText(const TFieldBuffers& buffers, const TTessIndexDef& index) const;

  // Keys of the indexes in memory (index_keys.cpp). Whether index indexNo's keys are in memory,
  // building them when the file probes have cost as much (during a change: the lock is held and
  // the image is the file's).
  bool KeysInMemory(int indexNo);
  // The probes have cost as much as building the keys, which have no blob field.
  bool KeysWorthBuilding(int indexNo) const;
  // The file's change counter is the image's: no other process changed the table since.
  bool ImageCurrent();
  // Whether a search may use index indexNo's kept keys: kept (or built now, under a lock to be had
  // at once) and the image current.
  bool KeptKeysCurrent(int indexNo);
  enum class TKeySearch { ksAny, ksFirst, ksLast };
  // Binary search of list for the buffers' key over index indexNo: by the kept keys when they may
  // be used (inChange: a change's search, whose image a change has checked), else probing the file
  // and counting the probes. ksAny stops at the first equal key probed, ksFirst / ksLast go on to
  // the first / last of them.
  TSearchResult SearchKeys(const TFieldBuffers& buffers, const TRecordList& list, bool partial,
                           int keyFieldCount, int indexNo, TKeySearch mode, bool inChange);
  // A change's search of index indexNo's list for the buffers' whole key (plain, or to the last
  // equal key).
  TSearchResult SearchChangedKey(const TFieldBuffers& buffers, int indexNo, bool lastMatch);
  // Puts the searched key's first keyFieldCount (0: all) values into keyViews_; returns its order
  // prefix (one that does not settle comparisons where prefixes may not).
  TOrderPrefix PrepareKeyViews(const TFieldBuffers& buffers, int indexNo, int keyFieldCount,
                               bool partial);
  // Compares the key of the search under way (keyViews_) with a kept key.
  int CompareKept(const uint8_t* stored, int indexNo, bool partial) const;
  // Key field k of index indexNo in the kept key at key, which moves past it.
  TValueView NextKeptValue(const uint8_t*& key, int indexNo, size_t k) const;
  void AppendKeyValue(int fieldNo, const uint8_t* value, size_t size);
  // The order prefix of the key in keyScratch_.
  TOrderPrefix KeptPrefix(int indexNo) const;
  // The keys of an appended record, from its buffers (and its auto-increment value).
  void RememberKeys(int32_t recordNo, const TFieldBuffers& buffers, int32_t autoIncValue);
  // The keys of a rewritten record, from its stored data area.
  void RememberStoredKeys(int32_t recordNo, const uint8_t* storedImage);

  // Positions of a record in ordered lists (list_positions.cpp). As the public PositionInList;
  // with probeFile (during a change, under the lock) keys not kept in memory are read from the
  // file, else only kept keys are used.
  int PositionInList(const TRecordList& list, int listNo, int32_t recordNo, bool probeFile);
  // The position found by a binary search over the index order, or -1 when that search cannot
  // tell (the walk decides then).
  int KeyedPosition(const TRecordList& list, int indexNo, int32_t recordNo, bool probeFile);
  // The kept form of index indexNo's key of the record whose data area is at dataPosition, read
  // from the file into keyScratch_.
  void ReadStoredKey(int indexNo, int32_t dataPosition);
  // The positions of the record at physicalPosition in every index list (during a change).
  std::vector<int> IndexPositions(int physicalPosition);

  // Changes.
  void BeginChange();
  int ResolvePhysicalPosition(int32_t recordNo) const;
  void WriteHeader();
  void WriteTabBlock(int64_t position, int itemSize, const uint8_t* firstItem);
  int64_t IndexItemPosition(int indexNo, int32_t recordNo) const;
  TIndexTabItem ReadIndexItem(int indexNo, int32_t recordNo);
  void WriteIndexItem(int indexNo, int32_t recordNo, int32_t next);
  void SetIndexHead(int indexNo, int32_t head);
  int32_t IndexHead(int indexNo) const;
  // Append steps.
  // Fills in the auto-increment value (0 takes the next) and raises the header's counter.
  int32_t AssignAutoIncrement(TFieldBuffers& buffers);
  // Writes record recordNo's tab item (in a new tab block when the last is full), counts the
  // record in the header and writes the header; returns where the record's data area goes.
  int64_t AppendRecordTabItem(int32_t recordNo);
  // Appends a tab block at the end of the file (item 0 = firstItem when given) and links it:
  // from the last block's next field, or for a first block from the header's slot at headerSlot.
  int64_t AppendTabBlock(TIntegerAry& blocks, int itemSize, const uint8_t* firstItem,
                         int headerSlot);
  // Encodes the fields into the data area at dataPosition; blobs go after it, at the end.
  void WriteNewRecordData(TFieldBuffers& buffers, int64_t dataPosition, int32_t autoIncValue);
  void PlaceNewBlob(int fieldNo, TOptimBlobStream& blob, uint8_t* slot, TMemoryStream& encoded);
  // Puts the record into index indexNo's list and chain (a new index tab block when needed).
  void InsertIntoIndex(int indexNo, const TRecordListItem& item, const TFieldBuffers& buffers,
                       const TAppendNotification& notify);
  // Appends index indexNo's tab block that record recordNo's item starts, if it starts one.
  void AddIndexTabBlock(int indexNo, int32_t recordNo);
  // Index upkeep put off (deferred_indexes.cpp). The table's indexes allow it (no unique one,
  // keys of totally ordered types), and the buffers give every key field a value.
  bool IndexesDeferrable() const;
  bool KeysDeferrable(const TFieldBuffers& buffers) const;
  // From the next append on, after record 0 was placed: keeps every index's keys.
  void StartDeferringIndexes(const TFieldBuffers& buffers, int32_t autoIncValue);
  // SettleIndexes' work, while appends wait.
  void PlaceWaitingAppends();
  // Index indexNo's list and chain: every record, ordered by its kept key (read from the file
  // where not kept), equal keys in record order.
  void SettleIndex(int indexNo);
  // Compares two kept keys of index indexNo as a search compares the first with the second.
  int CompareKeptKeys(const uint8_t* first, const uint8_t* second, int indexNo) const;
  void LinkIntoChain(int indexNo, int32_t recordNo, int position);
  // Modify steps.
  std::vector<bool> KeepAutoIncrementValues(TFieldBuffers& buffers,
                                            const std::vector<uint8_t>& image);
  // Rewrites a blob in its area, grows it in place when its area ends the file, or moves it to
  // the end; updates the descriptor in slot.
  void PlaceModifiedBlob(int fieldNo, TOptimBlobStream& blob, uint8_t* slot,
                         TMemoryStream& encoded);
  // Moves the record in each index whose list holds it at oldPositions[index].
  void MoveInIndexes(const std::vector<int>& oldPositions, const TFieldBuffers& buffers,
                     const TModifyNotification& notify);
  void MoveInIndex(int indexNo, int oldPosition, const TFieldBuffers& buffers,
                   const TModifyNotification& notify);
  void NormaliseStrings(TFieldBuffers& buffers) const;
  // Replaces encoded with the encoded form of field fieldNo's blob stream.
  void EncodeBlob(int fieldNo, TOptimBlobStream& blob, TMemoryStream& encoded);
  // Writes a blob's encoded bytes at position, then zero filler up to fillTo; with the file's
  // write-verify flag it reads them back and rewrites up to kMaxWriteAttempts times.
  void WriteBlob(int fieldNo, TOptimBlobStream& blob, TMemoryStream& encoded, int64_t position,
                 int64_t fillTo);
  int64_t CheckedPosition(int64_t position) const;
  // Stored positions are int32: fails with "Database file '%s' is full" when a new area would
  // end past INT32_MAX.
  void CheckRoom(int64_t areaEnd) const;
  [[noreturn]] void Damaged() const;

  TTessDBFileIO& fileIO_;
  std::string tableName_;
  int lockRetryCount_ = kDefaultLockRetryCount;
  int lockWaitTime_ = kDefaultLockWaitTime;
  int openCount_ = 0;
  int tableNo_ = -1;
  TTessFieldDefs fieldDefs_;
  TTessIndexDefs indexDefs_;
  int32_t recordSize_ = 0;
  TIntegerAry fieldOffsets_;
  TIntegerAry storedSizes_;
  int autoIncField_ = -1;
  TTableHeaderBuffer header_{};
  std::vector<TRecordTabItem> recordTab_;
  TIntegerAry recordTabBlocks_;
  std::vector<TIntegerAry> indexTabBlocks_;
  std::vector<TRecordList> lists_;
  // Per list: built from a chain that did not end (a damaged file's loop), so that it may hold a
  // record more than once.
  std::vector<bool> listsMayRepeat_;
  std::vector<TIndexKeys> indexKeys_;  // per index
  std::vector<uint8_t> keyScratch_;
  std::vector<TValueView> keyViews_;
  std::vector<uint8_t> positionKey_;  // the key of the record a position is sought for
  bool listsLoaded_ = false;
  // Appends of the transaction under way wait for their places in the index lists and chains.
  bool indexesDeferred_ = false;
  TRecordWindow window_;
  // Reused by record reads, appends and key searches, so the hot paths do not allocate.
  std::vector<uint8_t> recordScratch_;
  std::vector<TValueSpan> valueSpans_;
  std::vector<uint8_t> valueScratch_;
  TMemoryStream blobScratch_;
  // The buffers that last passed CheckBuffers with every item fitting its field (active or not),
  // and their Layout() then; cleared with the image.
  mutable const TFieldBuffers* fittingBuffers_ = nullptr;
  mutable uint64_t fittingLayout_ = 0;
  uint64_t checkedInChange_ = 0;     // the file's change (ChangeSerial) that checked the header
  TTableHeaderBuffer fileHeader_{};  // since that check: the header as the file holds it
};

}  // namespace tessdb
