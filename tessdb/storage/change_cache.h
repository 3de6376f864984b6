// TChangeCache: the pages of a database file that the current change has read or written, held
// in memory until the change commits. During a change the file object reads and writes through
// it, so the many small writes of the record changes of a transaction (header, tab items, index
// chain links, data areas) become a few large writes at its end, and the areas it reads again
// (the header, the chain items it links) cost no system call.
//
// Crash safety is the journal's, unchanged: every overwrite of the file's old bytes is saved in
// the journal (and synced there, with sync) when the change makes it, before the page holding it
// can reach the file; the pages reach the file only later, by WriteBack, which the change's
// commit calls before it deletes the journal (and syncs the file, with sync), and which runs
// early when the cache holds kMaxPages pages. A change rolled back drops the pages.
//
// As a stream it is the file as the change sees it: Size is the changed size, SetSize cuts or
// extends it (the file follows at WriteBack). Thread safety: none, like the file object.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tessdb/storage/file_stream.h"

namespace tessdb {

class TChangeCache : public TStream {
 public:
  static constexpr int64_t kPageSize = 4096;
  // The pages held before WriteBack runs by itself: 8 MiB.
  static constexpr size_t kMaxPages = 2048;

  // The cache of the file; nothing is held until Begin.
  explicit TChangeCache(TTessDBFileStream& file) : file_(file) {}

  // Called before any page is written back (the journal's records must be durable first).
  std::function<void()> BeforeWriteBack;

  // Starts holding pages of the file as it is now.
  void Begin();
  // Drops every page (written back or not) and stops holding pages.
  void End();
  bool Active() const { return active_; }
  // Writes the changed pages to the file (adjacent ones in one write, through the write faults),
  // after cutting the file where the change cut it, and brings the file to the changed size. On
  // failure the pages not yet written stay changed.
  void WriteBack();

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return size_; }
  void SetSize(int64_t size) override;

 private:
  struct TPage {
    std::array<uint8_t, kPageSize> bytes;
    int64_t pageNo = 0;
    bool changed = false;
  };
  // The page, read from the file (zeros past what the file holds of it) when not held yet.
  TPage& PageAt(int64_t pageNo);
  void DropPages();
  // Stops holding held_[i] (its memory is kept for the next page).
  void Release(size_t i);

  TTessDBFileStream& file_;
  bool active_ = false;
  int64_t position_ = 0;
  int64_t size_ = 0;       // the file's size as the change sees it
  int64_t fileValid_ = 0;  // the file's leading bytes still part of it (the rest was cut)
  // The pages held, and by page number the one held for it (or none): finding a page costs one
  // look-up however many are held.
  std::vector<std::unique_ptr<TPage>> held_;
  std::vector<TPage*> byNumber_;
  std::vector<std::unique_ptr<TPage>> spare_;  // pages released, for reuse
  int64_t lastPageNo_ = -1;  // the page found last, for runs of access to one page
  TPage* lastPage_ = nullptr;
  std::vector<uint8_t> run_;  // adjacent changed pages, for one write
};

}  // namespace tessdb
