/*
 * Builds the derived TStream operations on top of the virtual Read, Write and Seek: size by
 * seeking to the end and back, exact-count reads and writes, and chunked copying. TMemoryStream
 * keeps its bytes in a vector, and its position may lie past the vector's end until a write fills
 * the gap.
 */
#include "tessdb/core/stream.h"

#include <algorithm>
#include <cstring>

#include "tessdb/core/exceptions.h"

namespace tessdb {

// The default Size costs two extra seeks and puts the position back. TMemoryStream overrides it
// with the vector's size.
int64_t TStream::Size() {
  const int64_t position = Position();
  const int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of 0 rewinds the source, so any position it had before is ignored.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  const int64_t total = count;
  // The copy runs in 64 KiB pieces through a stack buffer: 150000 bytes go as 65536, 65536 and
  // 18928.
  char chunk[65536];
  while (count > 0) {
    const int64_t n = std::min<int64_t>(count, sizeof chunk);
    source.ReadBuffer(chunk, n);
    WriteBuffer(chunk, n);
    count -= n;
  }
  return total;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  // A position past the end gives 0 available bytes, so such a read returns 0 and leaves the
  // position unchanged.
  const int64_t available = std::max<int64_t>(0, Size() - position_);
  const int64_t n = std::clamp<int64_t>(count, 0, available);
  if (n > 0) std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = position_ + count;
  // Writing past the end grows the vector, and resize zero-fills any gap between the old end and
  // the position.
  if (end > Size()) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TStream::SeekTarget(int64_t current, int64_t offset, TSeekOrigin origin) {
  int64_t target = current;
  switch (origin) {
    case TSeekOrigin::soBeginning:
      target = offset;
      break;
    case TSeekOrigin::soCurrent:
      target = current + offset;
      break;
    case TSeekOrigin::soEnd:
      target = Size() + offset;
      break;
  }
  // Targets below 0 clamp to 0; targets beyond the end are kept as they are.
  return target < 0 ? 0 : target;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  position_ = SeekTarget(position_, offset, origin);
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  data_.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
  // Shrinking pulls a position that lay past the new end back to that end.
  position_ = std::min(position_, Size());
}

}  // namespace tessdb
