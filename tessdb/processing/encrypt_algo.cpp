/*
 * Builds stream encryption on the algorithm's own buffer operations. EncodeStream and DecodeStream
 * share ProcessStream, which reads the source in chunks, transforms each chunk in place and writes
 * it out. It never calls Done, so ending the message is left to the caller. The value operations
 * run one buffer operation and then Done per span.
 */
#include "tessdb/processing/encrypt_algo.h"

#include <algorithm>

namespace tessdb {

void TEncryptAlgo::EncodeStream(TStream& source, TStream& destination, int64_t size) {
  ProcessStream(source, destination, size, true);
}

void TEncryptAlgo::DecodeStream(TStream& source, TStream& destination, int64_t size) {
  ProcessStream(source, destination, size, false);
}

void TEncryptAlgo::EncodeValues(const TValueSpan* values, size_t count) {
  for (size_t v = 0; v < count; ++v) {
    EncodeBuffer(values[v].source, values[v].destination, static_cast<int64_t>(values[v].length));
    Done();
  }
}

void TEncryptAlgo::DecodeValues(const TValueSpan* values, size_t count) {
  for (size_t v = 0; v < count; ++v) {
    DecodeBuffer(values[v].source, values[v].destination, static_cast<int64_t>(values[v].length));
    Done();
  }
}

void TEncryptAlgo::ProcessStream(TStream& source, TStream& destination, int64_t size, bool encode) {
  const auto progress = [&](int percent) {
    if (encode) {
      EncodeProgress(percent);
    } else {
      DecodeProgress(percent);
    }
  };
  // A negative size means the whole source, read from the start. For example, -1 on a 10000-byte
  // stream processes chunks of 4096, 4096 and 1808 bytes.
  if (size < 0) {
    source.SetPosition(0);
    size = source.Size();
  }
  progress(0);
  uint8_t chunk[kStreamChunkSize];
  int64_t done = 0;
  while (done < size) {
    const int64_t read = source.Read(chunk, std::min(kStreamChunkSize, size - done));
    // A short or failed read ends the loop early, so fewer than size bytes may be written.
    if (read <= 0) break;
    if (encode) {
      // The chunk is both source and destination, which relies on the buffer operations accepting
      // equal pointers.
      EncodeBuffer(chunk, chunk, read);
    } else {
      DecodeBuffer(chunk, chunk, read);
    }
    destination.WriteBuffer(chunk, read);
    done += read;
    progress(ProgressPercent(done, size));
  }
  progress(0);
}

}  // namespace tessdb
