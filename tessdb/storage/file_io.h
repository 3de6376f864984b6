// TTessDBFileIO: the engine's file object. It opens and validates a database (a disk file or a
// registered in-memory stream), selects the compression and encryption algorithms the file names,
// checks the password, lists the tables, locks the file against writers of other processes, and
// offers the table level its raw read and write primitives and the data-processing calls.
//
// States: closed (no stream) and open. Open on an open object and Close on a closed one do
// nothing. A failed Open leaves the object closed.
//
// Reads: a disk file is read through a shared read mapping where it holds the bytes (grown only
// under the lock, see ReadRange), otherwise by read calls; both show the file as it is.
//
// Safety: every count, position and length taken from the file is checked against the format's
// limits and against the file before it is used to read or to size a buffer; a violation raises
// EDatabaseError "Database file '<name>' is damaged". Nothing is ever read out of bounds.
//
// Changes: between BeginChange and CommitChange every overwrite of bytes the file held at
// BeginChange is saved in the rollback journal first (journal.h), so a change that fails, or
// whose process dies, is rolled back whole: by RollbackChange in the process, or by the next
// open or Lock of any process when the journal is found hot. During a change of a disk file its
// pages are read and written in memory (change_cache.h) and reach the file when it commits: read
// the file only through this object (ReadRange and the calls built on it) while a change runs.
//
// Thread safety: every compression and encryption call runs under the object's one critical
// section (the algorithm objects hold per-operation state); the rest runs on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tessdb/core/stream.h"
#include "tessdb/processing/compress_mgr.h"
#include "tessdb/processing/encrypt_mgr.h"
#include "tessdb/storage/change_cache.h"
#include "tessdb/storage/file_format.h"
#include "tessdb/storage/file_stream.h"
#include "tessdb/storage/journal.h"

namespace tessdb {

enum TTessDBMediumType { mtDisk = 0, mtMemory = 1 };

constexpr int kDefaultLockRetryCount = 20;
constexpr int kDefaultLockWaitTime = 100;  // milliseconds
// The byte whose lock serialises the writers of all processes.
constexpr int64_t kWriteLockOffset = 1;

class TTessDBFileIO {
 public:
  TTessDBFileIO() = default;
  TTessDBFileIO(const TTessDBFileIO&) = delete;
  TTessDBFileIO& operator=(const TTessDBFileIO&) = delete;
  ~TTessDBFileIO() { Close(); }

  // Opens and validates the database, in this order, with these errors (EDatabaseError):
  //   mtDisk: file missing "Cannot open file <name>"; mtMemory: name not ":" + hex digits, or no
  //   stream registered under it, "Invalid database name '<name>'";
  //   magic not "TessDB" "Database file '<name>' is a invalid TessDB";
  //   version "1.00" "Version 1.00 is not compatible"; version above "2.0" "Version of database
  //   file is too High"; unknown algorithm names (from the managers); damaged fixed areas.
  // A disk file that cannot be opened (for example opened exclusively elsewhere) fails with the
  // stream's open error (EStreamError). A file with the read-only attribute opens for reading.
  void Open(const std::string& fileName, TTessDBMediumType mediumType, bool readOnly,
            bool exclusive);
  // Releases the stream: closes it for mtDisk, only forgets it for mtMemory.
  void Close();
  bool IsOpen() const { return stream_ != nullptr; }
  // mtDisk: the file stream's flushed flag; always true for mtMemory (and when closed).
  bool IsFlushed() const;
  // mtDisk: makes the system write the file's buffers to disk; nothing for mtMemory.
  void Flush();

  // False when closed; true for an unencrypted file whatever the text; otherwise true exactly
  // when the text's check text equals the file's, and then the cipher is keyed with it.
  bool SetPassword(const std::string& password);

  // Clears the list and adds the name of each table, in directory order.
  void GetTableNames(std::vector<std::string>& list);

  // Cross-process write lock on byte 1 (mtDisk only; nothing for mtMemory or when closed). A
  // refused request is retried after lockWaitTime ms; after more than lockRetryCount refusals it
  // fails with "Wait for unlock time out". lockRetryCount 0 waits forever; negative values
  // count as 0. A database opened for reading only holds the byte shared (the system grants no
  // exclusive lock through a read-only descriptor): readers then share it but still keep every
  // writer out. Pair every Lock with an Unlock on every path (TFileLockGuard does). Locks nest:
  // only the outermost Unlock releases the byte. The outermost Lock first rolls back a hot
  // journal left by a writer that died.
  void Lock(int lockRetryCount = kDefaultLockRetryCount, int lockWaitTime = kDefaultLockWaitTime);
  // Lock without waiting: false, with nothing held and no OnLockWait, when another process holds
  // the byte. Pair a true result with an Unlock.
  bool TryLock();
  void Unlock();
  // Called, when set, after each refused lock request that will be retried, with the number of
  // refusals so far, before the pause (a program can show that it is waiting for another one).
  std::function<void(int refusals)> OnLockWait;

  // Reads or writes the header of table tableNo (0-based, below TableCount()). A header read is
  // also checked: field and index counts within the limits, record count not negative, key
  // fields naming existing fields.
  void ReadTableHeader(int tableNo, TTableHeaderBuffer& header);
  // The change counter in the file's header of table tableNo.
  uint32_t ReadChangeCounter(int tableNo);
  // The same as the disk file's read mapping shows it now, without the lock and without a
  // system call; false when the mapping does not hold it (then nothing is read).
  bool PeekChangeCounter(int tableNo, uint32_t& counter) {
    if (!fileStream_ || tableNo < 0 || tableNo >= tableCount_) return false;
    const int64_t position = GetInt32(&directory_[kDirPositions + 4 * tableNo]);
    const uint8_t* bytes = fileStream_->MappedBytes(position + kThChangeCounter, 4, false);
    if (bytes == nullptr) return false;
    counter = static_cast<uint32_t>(GetInt32(bytes));
    return true;
  }
  void WriteTableHeader(int tableNo, const TTableHeaderBuffer& header);
  // Writes length bytes of table tableNo's header from offset on.
  void WriteTableHeaderBytes(int tableNo, int offset, const uint8_t* bytes, int length);

  // Reads exactly length bytes at an absolute position.
  void ReadRange(int64_t position, void* buffer, int64_t length);
  // Where ReadRange would copy length (> 0) bytes at position from the disk file's read mapping
  // as it stands (it is not grown for them): those bytes, else nullptr. They stay valid until
  // the next read, change or close of the file.
  const uint8_t* MappedRange(int64_t position, int64_t length);
  // Writes length bytes at an absolute position (the record-change level appends at FileSize()).
  // Inside a change, the old bytes of the range are saved in the journal first.
  void WriteRange(int64_t position, const void* buffer, int64_t length);

  // A change of the file, made all-or-nothing by the rollback journal; call with the lock held.
  // Changes nest (a transaction groups several): only the outermost CommitChange commits. With
  // sync the journal and the file are synced in the journal's order (survives a power loss).
  void BeginChange(bool sync);
  void CommitChange();
  // Rolls the innermost change back and ends it (the outermost one: everything since it began);
  // returns whether it had written anything, so the caller knows its image of the file is stale.
  bool RollbackChange();
  bool InChange() const { return changeDepth_ > 0; }
  // Numbers the outermost changes of this object (never 0, never repeated): a caller that checked
  // the file during the change with this number knows no other process has changed it since.
  uint64_t ChangeSerial() const { return changeSerial_; }
  // Durability. By default a change that returned survives the death of its process (the
  // system's cache keeps every write). Synchronous (or the sync of one change) syncs the journal
  // before the file is written under it and the file before the journal goes: a change that
  // returned then survives a power loss too, at the price of the syncs.
  void SetSynchronous(bool synchronous) { synchronous_ = synchronous; }
  bool Synchronous() const { return synchronous_; }
  int64_t FileSize();

  // Reads the record tab of a table header: its record count items, min(1024, left) from each
  // block of the chain, and the position of every block.
  void ReadRecordTab(const TTableHeaderBuffer& header, std::vector<TRecordTabItem>& items,
                     TIntegerAry& blockPositions);
  // The same for index indexNo's tab; an index whose tab position is 0 has no tab (both empty).
  void ReadIndexTab(const TTableHeaderBuffer& header, int indexNo,
                    std::vector<TIndexTabItem>& items, TIntegerAry& blockPositions);
  // Sets the deleted byte of the record-tab item at itemPosition to 1.
  void MarkRecordDeleted(int64_t itemPosition);

  // Reads one field's stored bytes at position and appends their decoded form to destination:
  // for a blob the 20-byte descriptor at position, then its stored size of bytes at its position;
  // otherwise storedSize bytes at position.
  void ReadFieldData(int64_t position, TStream& destination, bool compress, bool encrypt,
                     bool isBlob, int32_t storedSize);
  // ReadFieldData at the data position of the record-tab item at itemPosition + fieldOffset.
  void ReadFieldDataOfRecord(int64_t itemPosition, int32_t fieldOffset, TStream& destination,
                             bool compress, bool encrypt, bool isBlob, int32_t storedSize);

  // Stream values (blobs): encoding compresses first, then encrypts; decoding decrypts first,
  // then decompresses; neither flag copies. The whole source is taken from its start and the
  // result written at the destination's position. Source and destination may be the same
  // stream; it then ends up holding only the result.
  void EncodeData(TStream& source, TStream& destination, bool compress, bool encrypt);
  void DecodeData(TStream& source, TStream& destination, bool compress, bool encrypt);
  // Fixed-size values: the cipher's buffer operation, or a copy without encrypt. Never compressed.
  void EncodeBuffer(const uint8_t* source, uint8_t* destination, bool encrypt, int64_t length);
  void DecodeBuffer(const uint8_t* source, uint8_t* destination, bool encrypt, int64_t length);
  // Several encrypted fixed-size values at once, each as its own buffer operation would (the
  // cipher runs their blocks side by side).
  void EncodeValues(const TValueSpan* values, size_t count);
  void DecodeValues(const TValueSpan* values, size_t count);

  const std::string& FileName() const { return fileName_; }
  TTessDBMediumType MediumType() const { return mediumType_; }
  bool Exclusive() const { return exclusive_; }
  // The read-only flag the caller asked for.
  bool ReadOnly() const { return readOnly_; }
  // The disk file carries the read-only attribute.
  bool FileIsReadOnly() const { return fileIsReadOnly_; }
  // The version text of the file header.
  const std::string& Version() const { return version_; }

  const TProcessingBlock& ProcessingBlock() const { return processing_; }
  bool Compressed() const { return processing_.compressed; }
  bool Encrypted() const { return processing_.encrypted; }
  bool VerifyWrites() const { return processing_.verifyWrites; }
  int TableCount() const { return tableCount_; }

  // The managers, for the database to connect its progress events (kept across Open and Close).
  TCompressMgr& CompressMgr() { return *compressMgr_; }
  TEncryptMgr& EncryptMgr() { return *encryptMgr_; }

 private:
  void OpenDisk(const std::string& fileName, bool readOnly, bool exclusive);
  void OpenMemory(const std::string& fileName);
  void CheckFileHeader(const uint8_t* header, const std::string& fileName);
  void ResetManagers();
  // Rolls back a hot journal of the disk file, if there is one; call with the lock held. False
  // when a journal is left (this open cannot write the file).
  bool RecoverHotJournal();
  // The outermost lock was just granted: depth 1, a hot journal rolled back.
  void Locked();
  void SetupProcessing();
  int64_t TableHeaderPosition(int tableNo);
  void CheckRange(int64_t position, int64_t length);
  bool CacheActive() const { return cache_ && cache_->Active(); }
  [[noreturn]] void Damaged() const;
  TStream& Stream();

  template <typename Item>
  void ReadTab(int64_t firstBlock, int32_t count, int itemSize, std::vector<Item>& items,
               TIntegerAry& blockPositions);

  std::unique_ptr<TTessDBFileStream> fileStream_;  // owned stream of an mtDisk database
  std::unique_ptr<TChangeCache> cache_;            // its pages during a change
  TStream* stream_ = nullptr;  // the database stream: fileStream_ or a borrowed memory stream
  TTessDBMediumType mediumType_ = mtDisk;
  bool exclusive_ = false;
  bool readOnly_ = false;
  bool fileIsReadOnly_ = false;
  std::string fileName_;
  std::string version_;
  TProcessingBlockBuffer processingBlock_{};
  TProcessingBlock processing_;
  TDirectoryBuffer directory_{};
  int tableCount_ = 0;
  // Made afresh by every Open (keeping their progress events), so no algorithm object or key of
  // a file opened before carries over to the next one.
  std::unique_ptr<TCompressMgr> compressMgr_ = std::make_unique<TCompressMgr>();
  std::unique_ptr<TEncryptMgr> encryptMgr_ = std::make_unique<TEncryptMgr>();
  std::mutex processingMutex_;
  std::unique_ptr<TRollbackJournal> journal_;
  int lockDepth_ = 0;
  // The disk file's read mapping may grow to the file's size: set by the outermost Lock when no
  // hot journal is left, cleared by the outermost Unlock and when a change begins.
  bool mapMayGrow_ = false;
  bool cipherKeyed_ = false;  // a password that passed the check keyed the cipher
  int changeDepth_ = 0;
  uint64_t changeSerial_ = 0;
  bool changeSync_ = false;
  bool synchronous_ = false;
};

// Holds the file lock for a scope.
class TFileLockGuard {
 public:
  explicit TFileLockGuard(TTessDBFileIO& fileIO, int lockRetryCount = kDefaultLockRetryCount,
                          int lockWaitTime = kDefaultLockWaitTime)
      : fileIO_(fileIO) {
    fileIO_.Lock(lockRetryCount, lockWaitTime);
  }
  ~TFileLockGuard() { fileIO_.Unlock(); }
  TFileLockGuard(const TFileLockGuard&) = delete;
  TFileLockGuard& operator=(const TFileLockGuard&) = delete;

 private:
  TTessDBFileIO& fileIO_;
};

}  // namespace tessdb
