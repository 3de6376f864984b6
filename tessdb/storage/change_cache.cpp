/*
 * Holds pages of the file in memory for one change. Begin records the file's size. PageAt loads a
 * page on first touch: from the file up to fileValid_, and zeros past it. Read and Write copy
 * through pages, and Write marks the pages it touches as changed. SetSize moves the changed size.
 * WriteBack writes the changed pages in runs. Pages move between held_ (indexed by byNumber_) and
 * spare_, so their memory is reused, and lastPage_ must be cleared whenever its page is released.
 */
#include "tessdb/storage/change_cache.h"

#include <algorithm>
#include <cstring>

#include "tessdb/core/exceptions.h"
#include "tessdb/storage/write_faults.h"

namespace tessdb {
namespace {

// Adjacent changed pages are written together up to this many bytes.
constexpr int64_t kMaxRun = 64 * TChangeCache::kPageSize;

}  // namespace

void TChangeCache::Begin() {
  // Pages left from an earlier change are dropped without being written.
  DropPages();
  size_ = file_.Size();
  fileValid_ = size_;
  position_ = 0;
  active_ = true;
}

void TChangeCache::End() {
  DropPages();
  spare_.clear();  // the page table stays (8 bytes per page of the file), empty
  spare_.shrink_to_fit();
  active_ = false;
}

void TChangeCache::DropPages() {
  while (!held_.empty()) Release(held_.size() - 1);
}

// The last held page is moved into the freed slot, so any loop that releases pages while walking
// held_ must walk it downwards.
void TChangeCache::Release(size_t i) {
  std::unique_ptr<TPage> page = std::move(held_[i]);
  held_[i] = std::move(held_.back());
  held_.pop_back();
  byNumber_[static_cast<size_t>(page->pageNo)] = nullptr;
  // Without this, the fast path in PageAt would return a page that has been reused for another
  // number.
  if (lastPage_ == page.get()) {
    lastPageNo_ = -1;
    lastPage_ = nullptr;
  }
  spare_.push_back(std::move(page));
}

TChangeCache::TPage& TChangeCache::PageAt(int64_t pageNo) {
  if (pageNo == lastPageNo_) return *lastPage_;
  const auto n = static_cast<size_t>(pageNo);
  // Doubling keeps growth amortised: a table of 10 entries asked for page 12 grows to 20.
  if (n >= byNumber_.size()) byNumber_.resize(std::max(n + 1, 2 * byNumber_.size()), nullptr);
  TPage* page = byNumber_[n];
  if (page == nullptr) {
    std::unique_ptr<TPage> fresh;
    if (spare_.empty()) {
      fresh = std::make_unique<TPage>();
    } else {
      fresh = std::move(spare_.back());
      spare_.pop_back();
    }
    const int64_t start = pageNo * kPageSize;
    // For fileValid_ 5000, page 1 (start 4096) reads 904 bytes and zeroes the rest; a page wholly
    // past fileValid_ reads nothing.
    const int64_t held = std::clamp<int64_t>(fileValid_ - start, 0, kPageSize);
    if (held > 0 && file_.ReadAt(start, fresh->bytes.data(), held) != held) {
      // The page goes back to spare_ before the throw, so no half-filled page is held.
      spare_.push_back(std::move(fresh));
      throw EStreamError("Stream read error");
    }
    std::memset(fresh->bytes.data() + held, 0, static_cast<size_t>(kPageSize - held));
    fresh->pageNo = pageNo;
    fresh->changed = false;
    page = fresh.get();
    held_.push_back(std::move(fresh));
    byNumber_[n] = page;
  }
  lastPageNo_ = pageNo;
  lastPage_ = page;
  return *page;
}

int64_t TChangeCache::Read(void* buffer, int64_t count) {
  count = std::clamp<int64_t>(size_ - position_, 0, std::max<int64_t>(count, 0));
  auto* out = static_cast<uint8_t*>(buffer);
  for (int64_t done = 0; done < count;) {
    const int64_t at = position_ + done;
    const int64_t offset = at % kPageSize;
    // Each step stays inside one page: 10 bytes from position 4090 are taken as 6 from page 0 and
    // 4 from page 1.
    const int64_t take = std::min(count - done, kPageSize - offset);
    std::memcpy(out + done, PageAt(at / kPageSize).bytes.data() + offset,
                static_cast<size_t>(take));
    done += take;
  }
  position_ += count;
  return count;
}

int64_t TChangeCache::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // The limit is checked once per call, so one large write can take the held count past kMaxPages.
  if (held_.size() >= kMaxPages) {
    WriteBack();
    DropPages();
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  for (int64_t done = 0; done < count;) {
    const int64_t at = position_ + done;
    const int64_t offset = at % kPageSize;
    const int64_t take = std::min(count - done, kPageSize - offset);
    TPage& page = PageAt(at / kPageSize);
    std::memcpy(page.bytes.data() + offset, in + done, static_cast<size_t>(take));
    page.changed = true;
    done += take;
  }
  position_ += count;
  size_ = std::max(size_, position_);
  return count;
}

int64_t TChangeCache::Seek(int64_t offset, TSeekOrigin origin) {
  position_ = SeekTarget(position_, offset, origin);
  return position_;
}

void TChangeCache::SetSize(int64_t size) {
  size = std::max<int64_t>(size, 0);
  if (size < size_) {
    // Bytes past the cut read as zeros if the file grows again, as after a cut of the file.
    fileValid_ = std::min(fileValid_, size);
    // firstGone rounds up: a cut to 5000 bytes keeps page 1, which holds bytes 4096 to 4999, and
    // releases page 2 onward.
    const int64_t firstGone = (size + kPageSize - 1) / kPageSize;
    // Walking down means Release's swap only ever moves an already visited page into slot i.
    for (size_t i = held_.size(); i-- > 0;) {
      if (held_[i]->pageNo >= firstGone) Release(i);
    }
    const auto last = static_cast<size_t>(size / kPageSize);
    // The kept partial page is zeroed from the cut onward (from offset 904 in the example), so a
    // later growth reads zeros there.
    if (size % kPageSize != 0 && last < byNumber_.size() && byNumber_[last] != nullptr) {
      const int64_t offset = size % kPageSize;
      std::memset(byNumber_[last]->bytes.data() + offset, 0,
                  static_cast<size_t>(kPageSize - offset));
    }
  }
  size_ = size;
  position_ = std::min(position_, size_);
}

void TChangeCache::WriteBack() {
  if (BeforeWriteBack) BeforeWriteBack();
  // The cut reaches the file first, so the file drops the bytes the change cut before the pages
  // are written and the file is grown again.
  if (file_.Size() > fileValid_) {
    GuardedChange();
    file_.SetSize(fileValid_);
  }
  std::vector<TPage*> changed;
  for (const std::unique_ptr<TPage>& page : held_) {
    if (page->changed) changed.push_back(page.get());
  }
  // Sorting lets neighbours form runs: changed pages 3, 4, 5 and 7 are written as one run of 3 to
  // 5 and one run of 7.
  std::sort(changed.begin(), changed.end(),
            [](const TPage* a, const TPage* b) { return a->pageNo < b->pageNo; });
  for (size_t i = 0; i < changed.size();) {
    // A run of adjacent pages, up to kMaxRun bytes, ending at the changed size.
    size_t j = i + 1;
    const int64_t first = changed[i]->pageNo;
    while (j < changed.size() && changed[j]->pageNo == changed[j - 1]->pageNo + 1 &&
           (changed[j]->pageNo - first + 1) * kPageSize <= kMaxRun) {
      ++j;
    }
    const int64_t start = first * kPageSize;
    // The last run stops at the changed size, so the final page is written only up to the bytes in
    // use.
    const int64_t end = std::min((changed[j - 1]->pageNo + 1) * kPageSize, size_);
    if (end > start) {
      run_.resize(static_cast<size_t>(end - start));
      for (size_t k = i; k < j; ++k) {
        const int64_t from = changed[k]->pageNo * kPageSize;
        const int64_t length = std::min(kPageSize, end - from);
        std::memcpy(run_.data() + (from - start), changed[k]->bytes.data(),
                    static_cast<size_t>(length));
      }
      GuardedWrite(file_, start, run_.data(), end - start);
    }
    // The flags are cleared only after the run's write returns, so a failed write leaves this run
    // and all later ones changed.
    for (size_t k = i; k < j; ++k) changed[k]->changed = false;
    i = j;
  }
  if (file_.Size() < size_) {
    GuardedChange();
    file_.SetSize(size_);
  }
  // From here on the file holds the whole changed size, so pages loaded later read all of their
  // bytes from it.
  fileValid_ = size_;
}

}  // namespace tessdb
