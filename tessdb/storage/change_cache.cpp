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
  DropPages();
  size_ = file_.Size();
  fileValid_ = size_;
  position_ = 0;
  active_ = true;
}

void TChangeCache::End() {
  DropPages();
  active_ = false;
}

void TChangeCache::DropPages() {
  pages_.clear();
  ForgetFound();
}

void TChangeCache::ForgetFound() {
  lastPageNo_ = -1;
  lastPage_ = nullptr;
  recent_.fill({});
}

TChangeCache::TPage& TChangeCache::PageAt(int64_t pageNo) {
  if (pageNo == lastPageNo_) return *lastPage_;
  TRecent& recent = recent_[static_cast<size_t>(pageNo) % kRecentPages];
  if (recent.pageNo == pageNo) {
    lastPageNo_ = pageNo;
    lastPage_ = recent.page;
    return *recent.page;
  }
  auto& slot = pages_[pageNo];
  if (!slot) {
    slot = std::make_unique<TPage>();
    const int64_t start = pageNo * kPageSize;
    const int64_t held = std::clamp<int64_t>(fileValid_ - start, 0, kPageSize);
    if (held > 0 && file_.ReadAt(start, slot->bytes.data(), held) != held) {
      pages_.erase(pageNo);
      throw EStreamError("Stream read error");
    }
    std::memset(slot->bytes.data() + held, 0, static_cast<size_t>(kPageSize - held));
  }
  lastPageNo_ = pageNo;
  lastPage_ = slot.get();
  recent = {pageNo, slot.get()};
  return *slot;
}

int64_t TChangeCache::Read(void* buffer, int64_t count) {
  count = std::clamp<int64_t>(size_ - position_, 0, std::max<int64_t>(count, 0));
  auto* out = static_cast<uint8_t*>(buffer);
  for (int64_t done = 0; done < count;) {
    const int64_t at = position_ + done;
    const int64_t offset = at % kPageSize;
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
  if (pages_.size() >= kMaxPages) {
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
    const int64_t firstGone = (size + kPageSize - 1) / kPageSize;
    for (auto it = pages_.begin(); it != pages_.end();) {
      it = it->first >= firstGone ? pages_.erase(it) : std::next(it);
    }
    ForgetFound();
    if (size % kPageSize != 0) {
      const auto found = pages_.find(size / kPageSize);
      if (found != pages_.end()) {
        const int64_t offset = size % kPageSize;
        std::memset(found->second->bytes.data() + offset, 0,
                    static_cast<size_t>(kPageSize - offset));
      }
    }
  }
  size_ = size;
  position_ = std::min(position_, size_);
}

void TChangeCache::WriteBack() {
  if (BeforeWriteBack) BeforeWriteBack();
  if (file_.Size() > fileValid_) {
    GuardedChange();
    file_.SetSize(fileValid_);
  }
  std::vector<int64_t> changed;
  for (const auto& [pageNo, page] : pages_) {
    if (page->changed) changed.push_back(pageNo);
  }
  std::sort(changed.begin(), changed.end());
  for (size_t i = 0; i < changed.size();) {
    // A run of adjacent pages, up to kMaxRun bytes, ending at the changed size.
    size_t j = i + 1;
    const int64_t start = changed[i] * kPageSize;
    while (j < changed.size() && changed[j] == changed[j - 1] + 1 &&
           (changed[j] - changed[i] + 1) * kPageSize <= kMaxRun) {
      ++j;
    }
    const int64_t end = std::min((changed[j - 1] + 1) * kPageSize, size_);
    if (end > start) {
      run_.resize(static_cast<size_t>(end - start));
      for (size_t k = i; k < j; ++k) {
        const int64_t from = changed[k] * kPageSize;
        const int64_t length = std::min(kPageSize, end - from);
        std::memcpy(run_.data() + (from - start), pages_[changed[k]]->bytes.data(),
                    static_cast<size_t>(length));
      }
      GuardedWrite(file_, start, run_.data(), end - start);
    }
    for (size_t k = i; k < j; ++k) pages_[changed[k]]->changed = false;
    i = j;
  }
  if (file_.Size() < size_) {
    GuardedChange();
    file_.SetSize(size_);
  }
  fileValid_ = size_;
}

}  // namespace tessdb
