#include "tessdb/processing/zlib_framing.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "tessdb/core/exceptions.h"

namespace tessdb {
namespace {

// zlib is fed (encoding) or fills (decoding) slices of this size, so that progress moves while it
// works.
constexpr int64_t kSliceSize = 64 * 1024;

[[noreturn]] void ZlibError() {
  throw ECompressionError("error");
}

void WriteInt32(TStream& destination, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
  destination.WriteBuffer(bytes, 4);
}

int32_t ReadInt32(TStream& source) {
  uint8_t bytes[4];
  source.ReadBuffer(bytes, 4);
  return static_cast<int32_t>(uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) |
                              (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24));
}

// The byte count an operation works on: the whole source from its start for a negative size.
int64_t ResolveSize(TStream& source, int64_t size) {
  if (size >= 0) return size;
  source.SetPosition(0);
  return source.Size();
}

// Up to `size` bytes from a source's position, handed out in pieces: a memory stream's bytes in
// place (no copy), any other stream's read into a buffer. The source's position moves past each
// piece, as reading it would. A memory stream that is also the destination is read like any
// other stream, since writes to it may move its bytes.
class TSourcePieces {
 public:
  // A memory stream hands out all it has in one piece.
  bool InMemory() const { return memory_ != nullptr; }

  TSourcePieces(TStream& source, const TStream& destination, int64_t size)
      : source_(source),
        memory_(&source == &destination ? nullptr : dynamic_cast<TMemoryStream*>(&source)),
        remaining_(size) {
    if (memory_ == nullptr) buffer_.resize(static_cast<size_t>(kSliceSize));
  }

  // The next piece: at most `limit` bytes, and at most one buffer's worth from a stream that is
  // not in memory; empty once the size or the source is used up.
  std::pair<const uint8_t*, int64_t> Next(int64_t limit) {
    limit = std::min(limit, remaining_);
    if (limit <= 0) return {nullptr, 0};
    const uint8_t* bytes = buffer_.data();
    int64_t count = 0;
    if (memory_ != nullptr) {
      const int64_t at = memory_->Position();
      count = std::clamp<int64_t>(memory_->Size() - at, 0, limit);
      bytes = memory_->Memory() + at;
      memory_->Seek(count, TSeekOrigin::soCurrent);
    } else {
      count = std::max<int64_t>(source_.Read(buffer_.data(), std::min(limit, kSliceSize)), 0);
    }
    remaining_ = count == 0 ? 0 : remaining_ - count;
    return {bytes, count};
  }

 private:
  TStream& source_;
  TMemoryStream* const memory_;
  int64_t remaining_;
  std::vector<uint8_t> buffer_;
};

// Where inflated bytes go: straight into a memory stream's block, or through a buffer into any
// other stream. The block is grown once by `ahead` bytes, and further only as room is asked
// for. On every path out the destination holds exactly the bytes produced, at its position, as
// if each had been written.
class TDestinationSpan {
 public:
  TDestinationSpan(TStream& destination, const TStream& source, int64_t ahead)
      : destination_(destination),
        memory_(&source == &destination ? nullptr : dynamic_cast<TMemoryStream*>(&destination)) {
    if (memory_ != nullptr) {
      start_ = memory_->Position();
      oldSize_ = memory_->Size();
      Reserve(ahead);
    } else {
      buffer_.resize(static_cast<size_t>(kSliceSize));
    }
  }
  ~TDestinationSpan() {
    if (memory_ != nullptr) {
      memory_->SetSize(produced_ == 0 ? oldSize_ : std::max(oldSize_, start_ + produced_));
      memory_->SetPosition(start_ + produced_);
    }
  }

  // Where the next bytes go, and how many of the `count` asked for fit there.
  std::pair<uint8_t*, int64_t> Room(int64_t count) {
    if (memory_ == nullptr) return {buffer_.data(), std::min(count, kSliceSize)};
    Reserve(count);
    return {memory_->Memory() + start_ + produced_, count};
  }
  void Produced(int64_t count) {
    if (memory_ == nullptr) destination_.WriteBuffer(buffer_.data(), count);
    produced_ += count;
  }

 private:
  void Reserve(int64_t count) {
    if (start_ + produced_ + count > memory_->Size()) memory_->SetSize(start_ + produced_ + count);
  }

  TStream& destination_;
  TMemoryStream* const memory_;
  int64_t start_ = 0, oldSize_ = 0, produced_ = 0;
  std::vector<uint8_t> buffer_;
};

class TDeflater {
 public:
  explicit TDeflater(int level) {
    if (deflateInit(&stream_, level) != Z_OK) ZlibError();
  }
  ~TDeflater() { deflateEnd(&stream_); }
  z_stream* operator->() { return &stream_; }
  z_stream& operator*() { return stream_; }

 private:
  z_stream stream_{};
};

class TInflater {
 public:
  TInflater() {
    if (inflateInit(&stream_) != Z_OK) ZlibError();
  }
  ~TInflater() { inflateEnd(&stream_); }
  z_stream* operator->() { return &stream_; }
  z_stream& operator*() { return stream_; }

 private:
  z_stream stream_{};
};

}  // namespace

int TCompAlgo_Zlib::ZlibLevel(uint8_t level) {
  switch (level) {
    case 0:
      return Z_BEST_COMPRESSION;
    case 1:
      return Z_DEFAULT_COMPRESSION;
    case 2:
    case 3:
      return Z_BEST_SPEED;
    default:
      return Z_NO_COMPRESSION;
  }
}

void TCompAlgo_Zlib::EncodeStream(TStream& source, TStream& destination, int64_t size) {
  size = ResolveSize(source, size);
  // The whole input in one run of memory: a memory stream's own bytes, else a copy.
  TSourcePieces pieces(source, destination, size);
  auto piece = pieces.Next(size);
  const uint8_t* input = piece.first;
  int64_t length = piece.second;
  std::vector<uint8_t> copy;
  if (!pieces.InMemory()) {
    for (; piece.second > 0; piece = pieces.Next(size)) {
      copy.insert(copy.end(), piece.first, piece.first + piece.second);
    }
    input = copy.data();
    length = static_cast<int64_t>(copy.size());
  }
  if (length == 0) return;
  // The frame stores the length as an int32.
  if (length > std::numeric_limits<int32_t>::max()) ZlibError();

  const int64_t frameStart = destination.Position();
  int64_t reported = 0;  // the source bytes that progress has been reported for
  // A stored zlib stream is never smaller than its data: that level always takes the plain branch.
  const int zlibLevel = ZlibLevel(level_);
  if (zlibLevel != Z_NO_COMPRESSION) {
    TDeflater deflater(zlibLevel);
    WriteInt32(destination, static_cast<int32_t>(length));
    uint8_t output[kSliceSize];
    int64_t fed = 0;
    for (;;) {
      if (deflater->avail_in == 0 && fed < length) {
        const int64_t slice = std::min(kSliceSize, length - fed);
        deflater->next_in = const_cast<uint8_t*>(input + fed);
        deflater->avail_in = static_cast<uInt>(slice);
        fed += slice;
      }
      deflater->next_out = output;
      deflater->avail_out = sizeof output;
      const int result = deflate(&*deflater, fed == length ? Z_FINISH : Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END) ZlibError();
      // Once the zlib data is not smaller than the source, the plain branch below replaces it.
      if (static_cast<int64_t>(deflater->total_out) >= length) break;
      destination.WriteBuffer(output, static_cast<int64_t>(sizeof output - deflater->avail_out));
      if (deflater->avail_in == 0 && reported < fed) {
        reported = fed;
        EncodeProgress(ProgressPercent(fed, length));
      }
      if (result == Z_STREAM_END) return;
    }
    destination.SetPosition(frameStart);
  }
  WriteInt32(destination, static_cast<int32_t>(-length));
  destination.WriteBuffer(input, length);
  if (reported < length) EncodeProgress(100);
}

void TCompAlgo_Zlib::DecodeStream(TStream& source, TStream& destination, int64_t size) {
  size = ResolveSize(source, size);
  if (size <= 0) return;
  const int32_t announced = ReadInt32(source);
  TSourcePieces pieces(source, destination, size - 4);

  if (announced < 0) {
    // Stored unchanged: the rest of the source.
    for (auto piece = pieces.Next(size); piece.second > 0; piece = pieces.Next(size)) {
      destination.WriteBuffer(piece.first, piece.second);
    }
    return;
  }

  const int64_t length = announced;
  TInflater inflater;
  // Deflate data never holds more than 1032 bytes per byte: no more room than the input can fill
  // is made, so that a damaged length does not make a huge destination.
  constexpr int64_t kMostExpansion = 1032;
  const int64_t input = size - 4;
  const int64_t reachable = input >= length / kMostExpansion
                                ? length
                                : std::min(length, input * kMostExpansion + kSliceSize);
  TDestinationSpan output(destination, source, reachable);
  // Each return from zlib costs it a window copy and slower copies of the matches that reach back
  // across it: progress comes in four steps, of at least 64 KiB each.
  const int64_t sliceSize = std::max(kSliceSize, reachable / 4);
  int64_t produced = 0;
  bool inputLeft = true;
  while (produced < length) {
    if (inflater->avail_in == 0 && inputLeft) {
      const auto piece = pieces.Next(std::numeric_limits<uInt>::max());
      inflater->next_in = const_cast<uint8_t*>(piece.first);
      inflater->avail_in = static_cast<uInt>(piece.second);
      inputLeft = piece.second > 0;
    }
    const auto [room, roomSize] = output.Room(std::min(sliceSize, length - produced));
    inflater->next_out = room;
    inflater->avail_out = static_cast<uInt>(roomSize);
    const int result = inflate(&*inflater, Z_NO_FLUSH);
    const int64_t got = static_cast<int64_t>(inflater->next_out - room);
    if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR ||
        result == Z_STREAM_ERROR) {
      ZlibError();
    }
    output.Produced(got);
    produced += got;
    DecodeProgress(ProgressPercent(produced, length));
    if (produced == length) break;
    // The zlib data ended (or no input is left to feed it) before the announced length.
    if (result == Z_STREAM_END || (got == 0 && inflater->avail_in == 0 && !inputLeft)) {
      throw EStreamError("Stream read error");
    }
  }
}

}  // namespace tessdb
