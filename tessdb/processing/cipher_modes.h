// The five chaining modes as loops over a whole buffer, instantiated by each cipher over its own
// block functions so that the block function is inlined into the loop (no virtual call per
// block or byte). Internal to the cipher implementations.
//
// ModeChain, ModeCBC and ModeECB work on a block as the cipher's 32-bit words (XOR does not care
// for byte order) and keep the feedback register in locals, so a block goes from the source into
// registers and back out once. Where blocks do not depend on each other (ECB both ways, the
// decoding of ModeChain and ModeCBC) the cipher takes Cipher::kLanes blocks at a time (or its
// wider batch, see TBatchLanes), whose rounds interleave and keep the processor busy while one
// block waits for its table loads.
//
// Each loop reads its blocks into locals before it writes their output, so source and
// destination may be the same buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "tessdb/processing/cipher.h"

namespace tessdb::cipher_modes {

template <size_t B>
inline void Xor(uint8_t* target, const uint8_t* a, const uint8_t* b) {
  for (size_t i = 0; i < B; ++i) target[i] = a[i] ^ b[i];
}

template <int W>
inline void XorWords(uint32_t* target, const uint32_t* a, const uint32_t* b) {
  for (int i = 0; i < W; ++i) target[i] = a[i] ^ b[i];
}

template <int W>
inline void CopyWords(uint32_t* target, const uint32_t* source) {
  for (int i = 0; i < W; ++i) target[i] = source[i];
}

// The tail of ModeChain and ModeCBC: T = E(F), bytes xor T; ModeChain then sets F = T xor F.
template <size_t B, class Encrypt>
inline void ChainTail(int mode, uint8_t* feedback, uint8_t* scratch, const uint8_t* source,
                      uint8_t* destination, size_t length, Encrypt encrypt) {
  std::memcpy(scratch, feedback, B);
  encrypt(scratch);
  for (size_t i = 0; i < length; ++i) destination[i] = source[i] ^ scratch[i];
  if (mode == ModeChain) Xor<B>(feedback, scratch, feedback);
}

// ModeCFB8 and ModeOFB8: one block encryption per byte.
template <size_t B, class Encrypt>
inline void ByteFeedback(int mode, bool encode, uint8_t* feedback, uint8_t* scratch,
                         const uint8_t* source, uint8_t* destination, size_t length,
                         Encrypt encrypt) {
  for (size_t i = 0; i < length; ++i) {
    std::memcpy(scratch, feedback, B);
    encrypt(scratch);
    const uint8_t in = source[i];
    const uint8_t out = in ^ scratch[0];
    destination[i] = out;
    std::memmove(feedback, feedback + 1, B - 1);
    feedback[B - 1] = mode == ModeOFB8 ? scratch[0] : (encode ? out : in);
  }
}

// count (1..N) blocks in place, with the widest instantiation that fits exactly.
template <bool kEncrypt, int N, class Cipher>
inline void TransformBlocks(const Cipher& cipher, uint32_t (*blocks)[Cipher::kWords], int count) {
  if constexpr (N > 1) {
    if (count < N) {
      TransformBlocks<kEncrypt, N - 1>(cipher, blocks, count);
      return;
    }
  }
  if constexpr (kEncrypt) {
    cipher.template EncryptWords<N>(blocks);
  } else {
    cipher.template DecryptWords<N>(blocks);
  }
}

// How many independent blocks a batch collects: the cipher's kBatchLanes when it has a wider
// form for many blocks (EncryptBatch / DecryptBatch), else its kLanes.
template <class Cipher, class = void>
struct TBatchLanes {
  static constexpr int value = Cipher::kLanes;
};
template <class Cipher>
struct TBatchLanes<Cipher, std::void_t<decltype(Cipher::kBatchLanes)>> {
  static constexpr int value = Cipher::kBatchLanes;
};

// count (1..TBatchLanes) independent blocks in place: a full batch in the cipher's wide form,
// otherwise kLanes at a time and the rest together.
template <bool kEncrypt, class Cipher>
inline void TransformBatch(const Cipher& cipher, uint32_t (*blocks)[Cipher::kWords], int count) {
  constexpr int N = Cipher::kLanes;
  if constexpr (TBatchLanes<Cipher>::value > N) {
    if (count == TBatchLanes<Cipher>::value) {
      if constexpr (kEncrypt) {
        cipher.EncryptBatch(blocks);
      } else {
        cipher.DecryptBatch(blocks);
      }
      return;
    }
    for (; count >= N; count -= N, blocks += N) TransformBlocks<kEncrypt, N>(cipher, blocks, N);
    if (count > 0) TransformBlocks<kEncrypt, N>(cipher, blocks, count);
  } else {
    TransformBlocks<kEncrypt, N>(cipher, blocks, count);
  }
}

// ECB over `count` whole blocks, N at a time.
template <int N, bool kEncrypt, class Cipher>
inline size_t EcbBlocks(const Cipher& cipher, const uint8_t* source, uint8_t* destination,
                        size_t count) {
  constexpr int W = Cipher::kWords;
  constexpr size_t B = 4 * W;
  size_t done = 0;
  for (; done + N <= count; done += N) {
    uint32_t blocks[N][W];
    for (int j = 0; j < N; ++j) Cipher::LoadWords(source + (done + j) * B, blocks[j]);
    TransformBatch<kEncrypt>(cipher, blocks, N);
    for (int j = 0; j < N; ++j) Cipher::StoreWords(blocks[j], destination + (done + j) * B);
  }
  return done;
}

// ModeChain or ModeCBC decoding of `count` whole blocks, N at a time: P = D(C) xor F, then
// F = C xor F (chain) or F = C.
template <int N, class Cipher>
inline size_t ChainDecodeBlocks(const Cipher& cipher, bool chain, uint32_t* feedback,
                                const uint8_t* source, uint8_t* destination, size_t count) {
  constexpr int W = Cipher::kWords;
  constexpr size_t B = 4 * W;
  size_t done = 0;
  for (; done + N <= count; done += N) {
    uint32_t cipherText[N][W], blocks[N][W];
    for (int j = 0; j < N; ++j) {
      Cipher::LoadWords(source + (done + j) * B, cipherText[j]);
      CopyWords<W>(blocks[j], cipherText[j]);
    }
    TransformBatch<false>(cipher, blocks, N);
    for (int j = 0; j < N; ++j) {
      XorWords<W>(blocks[j], blocks[j], feedback);
      Cipher::StoreWords(blocks[j], destination + (done + j) * B);
      if (chain) {
        XorWords<W>(feedback, cipherText[j], feedback);
      } else {
        CopyWords<W>(feedback, cipherText[j]);
      }
    }
  }
  return done;
}

// Each whole block transformed alone; a tail shorter than a block is left as it is.
template <bool kEncrypt, class Cipher>
inline void Ecb(const Cipher& cipher, const uint8_t* source, uint8_t* destination, size_t length) {
  constexpr size_t B = 4 * Cipher::kWords;
  const size_t count = length / B;
  size_t done = EcbBlocks<TBatchLanes<Cipher>::value, kEncrypt>(cipher, source, destination, count);
  if constexpr (TBatchLanes<Cipher>::value > Cipher::kLanes) {
    done += EcbBlocks<Cipher::kLanes, kEncrypt>(cipher, source + done * B, destination + done * B,
                                                count - done);
  }
  EcbBlocks<1, kEncrypt>(cipher, source + done * B, destination + done * B, count - done);
  if (count * B < length && source != destination) {
    std::memcpy(destination + count * B, source + count * B, length - count * B);
  }
}

template <class Cipher>
void Encode(const Cipher& cipher, int mode, uint8_t* feedbackBytes, uint8_t* scratch,
            const uint8_t* source, uint8_t* destination, size_t length) {
  constexpr int W = Cipher::kWords;
  constexpr size_t B = 4 * W;
  const size_t whole = length - length % B;
  const auto encrypt = [&cipher](uint8_t* block) { cipher.EncryptBlock(block); };
  switch (mode) {
    case ModeChain:
    case ModeCBC: {
      // Each block needs the one before: one block at a time, the register in locals.
      uint32_t feedback[W], block[W];
      Cipher::LoadWords(feedbackBytes, feedback);
      for (size_t at = 0; at < whole; at += B) {
        Cipher::LoadWords(source + at, block);
        XorWords<W>(block, block, feedback);
        cipher.template EncryptWords<1>(&block);
        Cipher::StoreWords(block, destination + at);
        if (mode == ModeChain) {
          XorWords<W>(feedback, block, feedback);
        } else {
          CopyWords<W>(feedback, block);
        }
      }
      Cipher::StoreWords(feedback, feedbackBytes);
      if (whole < length) {
        ChainTail<B>(mode, feedbackBytes, scratch, source + whole, destination + whole,
                     length - whole, encrypt);
      }
      break;
    }
    case ModeCFB8:
    case ModeOFB8:
      ByteFeedback<B>(mode, true, feedbackBytes, scratch, source, destination, length, encrypt);
      break;
    case ModeECB:
      Ecb<true>(cipher, source, destination, length);
      break;
  }
}

template <class Cipher>
void Decode(const Cipher& cipher, int mode, uint8_t* feedbackBytes, uint8_t* scratch,
            const uint8_t* source, uint8_t* destination, size_t length) {
  constexpr int W = Cipher::kWords;
  constexpr size_t B = 4 * W;
  const size_t whole = length - length % B;
  const size_t count = whole / B;
  const auto encrypt = [&cipher](uint8_t* block) { cipher.EncryptBlock(block); };
  switch (mode) {
    case ModeChain:
    case ModeCBC: {
      const bool chain = mode == ModeChain;
      uint32_t feedback[W];
      Cipher::LoadWords(feedbackBytes, feedback);
      size_t done = ChainDecodeBlocks<TBatchLanes<Cipher>::value>(cipher, chain, feedback, source,
                                                                  destination, count);
      if constexpr (TBatchLanes<Cipher>::value > Cipher::kLanes) {
        done += ChainDecodeBlocks<Cipher::kLanes>(cipher, chain, feedback, source + done * B,
                                                  destination + done * B, count - done);
      }
      ChainDecodeBlocks<1>(cipher, chain, feedback, source + done * B, destination + done * B,
                           count - done);
      Cipher::StoreWords(feedback, feedbackBytes);
      if (whole < length) {
        ChainTail<B>(mode, feedbackBytes, scratch, source + whole, destination + whole,
                     length - whole, encrypt);
      }
      break;
    }
    case ModeCFB8:
    case ModeOFB8:
      ByteFeedback<B>(mode, false, feedbackBytes, scratch, source, destination, length, encrypt);
      break;
    case ModeECB:
      Ecb<false>(cipher, source, destination, length);
      break;
  }
}

// Batches of values (EncodeValues / DecodeValues). Every value is a message of its own starting
// from the vector, so the blocks of different values never depend on each other: they fill the
// cipher's lanes together. A lane's input is gathered from wherever its block lies and its output
// put back there, so a record's short fields share the lanes as a long buffer's blocks do.

// Independent whole blocks gathered from several values and transformed a batch at a time (see
// TBatchLanes): each becomes its transformed words (xor its mask when kMasked) at its output.
template <bool kEncrypt, bool kMasked, class Cipher>
class TBlockBatch {
 public:
  static constexpr int N = TBatchLanes<Cipher>::value;
  static constexpr int W = Cipher::kWords;

  explicit TBlockBatch(const Cipher& cipher) : cipher_(cipher) {}

  void Add(const uint32_t* words, const uint32_t* mask, uint8_t* out) {
    CopyWords<W>(blocks_[count_], words);
    if constexpr (kMasked) CopyWords<W>(masks_[count_], mask);
    outs_[count_] = out;
    if (++count_ == N) Flush();
  }
  void Flush() {
    if (count_ == 0) return;
    TransformBatch<kEncrypt>(cipher_, blocks_, static_cast<int>(count_));
    for (size_t j = 0; j < count_; ++j) {
      if constexpr (kMasked) XorWords<W>(blocks_[j], blocks_[j], masks_[j]);
      Cipher::StoreWords(blocks_[j], outs_[j]);
    }
    count_ = 0;
  }

 private:
  const Cipher& cipher_;
  // Not an int: the words stored into the blocks could alias that, and the compiler would
  // reload the count after each of them.
  size_t count_ = 0;
  uint32_t blocks_[N][W];
  uint32_t masks_[N][W];
  uint8_t* outs_[N];
};

// Keystream blocks E(F) of several values' tails, encrypted a batch at a time: each xors
// its tail's bytes into its output.
template <class Cipher>
class TKeystreamBatch {
 public:
  static constexpr int N = TBatchLanes<Cipher>::value;
  static constexpr int W = Cipher::kWords;
  static constexpr size_t B = 4 * W;

  explicit TKeystreamBatch(const Cipher& cipher) : cipher_(cipher) {}

  void Add(const uint32_t* feedback, const uint8_t* tail, uint8_t* out, size_t length) {
    CopyWords<W>(blocks_[count_], feedback);
    tails_[count_] = tail;
    outs_[count_] = out;
    lengths_[count_] = length;
    if (++count_ == N) Flush();
  }
  void Flush() {
    if (count_ == 0) return;
    TransformBatch<true>(cipher_, blocks_, static_cast<int>(count_));
    for (size_t j = 0; j < count_; ++j) {
      uint8_t keystream[B];
      Cipher::StoreWords(blocks_[j], keystream);
      for (size_t i = 0; i < lengths_[j]; ++i) outs_[j][i] = tails_[j][i] ^ keystream[i];
    }
    count_ = 0;
  }

 private:
  const Cipher& cipher_;
  size_t count_ = 0;  // see TBlockBatch
  uint32_t blocks_[N][W];
  const uint8_t* tails_[N];
  uint8_t* outs_[N];
  size_t lengths_[N];
};

// Short values and the tails of 8-byte blocks (4 to 8 bytes) as two overlapping words, both
// read before either is written so that target may be source.
inline void XorBytes(uint8_t* target, const uint8_t* source, const uint8_t* keystream,
                     size_t length) {
  if (length >= 4 && length <= 8) {
    uint32_t first, last, firstKey, lastKey;
    std::memcpy(&first, source, 4);
    std::memcpy(&last, source + length - 4, 4);
    std::memcpy(&firstKey, keystream, 4);
    std::memcpy(&lastKey, keystream + length - 4, 4);
    first ^= firstKey;
    last ^= lastKey;
    std::memcpy(target, &first, 4);
    std::memcpy(target + length - 4, &last, 4);
    return;
  }
  for (size_t i = 0; i < length; ++i) target[i] = source[i] ^ keystream[i];
}

// ECB of every value: all whole blocks side by side; tails stay as they are.
template <bool kEncrypt, class Cipher>
inline void EcbValues(const Cipher& cipher, const TValueSpan* values, size_t count) {
  constexpr int W = Cipher::kWords;
  constexpr size_t B = 4 * W;
  TBlockBatch<kEncrypt, false, Cipher> batch(cipher);
  for (size_t v = 0; v < count; ++v) {
    const TValueSpan& value = values[v];
    const size_t whole = value.length - value.length % B;
    for (size_t at = 0; at < whole; at += B) {
      uint32_t words[W];
      Cipher::LoadWords(value.source + at, words);
      batch.Add(words, nullptr, value.destination + at);
    }
    if (whole < value.length && value.source != value.destination) {
      std::memcpy(value.destination + whole, value.source + whole, value.length - whole);
    }
  }
  batch.Flush();
}

// Ciphers of 8-byte blocks with batches on blocks as their bytes (EncryptByteBatch /
// DecryptByteBatch, while ByteBatches()): the batch turns the byte order and applies the
// feedback itself, so that a block costs the loop only a load and a few stores.
template <class Cipher, class = void>
struct THasByteBatches : std::false_type {};
template <class Cipher>
struct THasByteBatches<Cipher, std::void_t<decltype(&Cipher::DecryptByteBatch)>>
    : std::bool_constant<Cipher::kWords == 2> {};

// ChainDecodeValues (below) in byte batches. A partial batch goes through the word batches
// when it is small, else in a full batch whose unused places read zeros and write to a sink.
template <bool kChain, class Cipher>
inline void ChainDecodeValueBytes(const Cipher& cipher, const uint8_t* vectorBytes,
                                  const uint8_t* vectorKeystream, const TValueSpan* values,
                                  size_t count) {
  constexpr int N = TBatchLanes<Cipher>::value;
  constexpr size_t B = 8;
  struct TBatches {
    alignas(64) uint64_t in[N];
    alignas(64) uint64_t masks[N];
    alignas(64) uint8_t* outs[N];
    alignas(64) uint64_t feedback[N];
    alignas(64) uint64_t keystream[N];
    const uint8_t* tails[N];
    uint8_t* tailOuts[N];
    size_t tailLengths[N];
    uint64_t sink[N];
  } batch;
  size_t blocks = 0, tails = 0;
  const auto flushBlocks = [&](size_t n) {
    if (n >= N / 2) {
      for (size_t j = n; j < N; ++j) {
        batch.in[j] = 0;
        batch.masks[j] = 0;
        batch.outs[j] = reinterpret_cast<uint8_t*>(&batch.sink[j]);
      }
      cipher.DecryptByteBatch(batch.in, batch.masks, batch.outs);
      return;
    }
    uint32_t words[N][2];
    for (size_t j = 0; j < n; ++j)
      Cipher::LoadWords(reinterpret_cast<uint8_t*>(&batch.in[j]), words[j]);
    TransformBatch<false>(cipher, words, static_cast<int>(n));
    for (size_t j = 0; j < n; ++j) {
      uint8_t plain[B];
      Cipher::StoreWords(words[j], plain);
      XorBytes(batch.outs[j], plain, reinterpret_cast<const uint8_t*>(&batch.masks[j]), B);
    }
  };
  const auto flushTails = [&](size_t n) {
    if (n >= N / 2) {
      for (size_t j = n; j < N; ++j) batch.feedback[j] = 0;
      cipher.EncryptByteBatch(batch.feedback, batch.keystream);
    } else {
      uint32_t words[N][2];
      for (size_t j = 0; j < n; ++j) {
        Cipher::LoadWords(reinterpret_cast<uint8_t*>(&batch.feedback[j]), words[j]);
      }
      TransformBatch<true>(cipher, words, static_cast<int>(n));
      for (size_t j = 0; j < n; ++j) {
        Cipher::StoreWords(words[j], reinterpret_cast<uint8_t*>(&batch.keystream[j]));
      }
    }
    for (size_t j = 0; j < n; ++j) {
      XorBytes(batch.tailOuts[j], batch.tails[j],
               reinterpret_cast<const uint8_t*>(&batch.keystream[j]), batch.tailLengths[j]);
    }
  };
  uint64_t vector;
  std::memcpy(&vector, vectorBytes, B);
  for (size_t v = 0; v < count; ++v) {
    const TValueSpan& value = values[v];
    const size_t length = value.length;
    const uint8_t* const source = value.source;
    uint8_t* const destination = value.destination;
    if (length < B) {
      XorBytes(destination, source, vectorKeystream, length);
      continue;
    }
    const size_t whole = length - length % B;
    uint64_t feedback = vector;
    for (size_t at = 0; at < whole; at += B) {
      // Read before the block's output may overwrite it (in place).
      uint64_t cipherText;
      std::memcpy(&cipherText, source + at, B);
      batch.in[blocks] = cipherText;
      batch.masks[blocks] = feedback;
      batch.outs[blocks] = destination + at;
      if (++blocks == N) {
        cipher.DecryptByteBatch(batch.in, batch.masks, batch.outs);
        blocks = 0;
      }
      feedback = kChain ? feedback ^ cipherText : cipherText;
    }
    if (whole < length) {
      batch.feedback[tails] = feedback;
      batch.tails[tails] = source + whole;
      batch.tailOuts[tails] = destination + whole;
      batch.tailLengths[tails] = length - whole;
      if (++tails == N) {
        flushTails(N);
        tails = 0;
      }
    }
  }
  if (blocks > 0) flushBlocks(blocks);
  if (tails > 0) flushTails(tails);
}

// ModeChain / ModeCBC decoding of every value: each whole block is P = D(C) xor F with F known
// from the cipher text before it, so all blocks go side by side; the tails' E(F) go side by side
// as well, and a value shorter than a block takes E(vector) as computed at Init.
template <bool kChain, class Cipher>
inline void ChainDecodeValues(const Cipher& cipher, const uint8_t* vectorBytes,
                              const uint8_t* vectorKeystream, const TValueSpan* values,
                              size_t count) {
  if constexpr (THasByteBatches<Cipher>::value) {
    if (cipher.ByteBatches()) {
      ChainDecodeValueBytes<kChain>(cipher, vectorBytes, vectorKeystream, values, count);
      return;
    }
  }
  constexpr int W = Cipher::kWords;
  constexpr size_t B = 4 * W;
  uint32_t vector[W];
  Cipher::LoadWords(vectorBytes, vector);
  TBlockBatch<false, true, Cipher> blocks(cipher);
  TKeystreamBatch<Cipher> tails(cipher);
  for (size_t v = 0; v < count; ++v) {
    const TValueSpan& value = values[v];
    if (value.length < B) {
      XorBytes(value.destination, value.source, vectorKeystream, value.length);
      continue;
    }
    const size_t whole = value.length - value.length % B;
    // In locals: the batch's stores could alias the span.
    const uint8_t* const source = value.source;
    uint8_t* const destination = value.destination;
    uint32_t feedback[W], cipherText[W];
    CopyWords<W>(feedback, vector);
    for (size_t at = 0; at < whole; at += B) {
      // Read before the block's output may overwrite it (in place).
      Cipher::LoadWords(source + at, cipherText);
      blocks.Add(cipherText, feedback, destination + at);
      if constexpr (kChain) {
        XorWords<W>(feedback, cipherText, feedback);
      } else {
        CopyWords<W>(feedback, cipherText);
      }
    }
    if (whole < value.length) {
      tails.Add(feedback, value.source + whole, value.destination + whole, value.length - whole);
    }
  }
  blocks.Flush();
  tails.Flush();
}

// Values that need one block encryption after another (ModeChain / ModeCBC encoding, CFB8 and
// OFB8 both ways) run in Cipher::kLanes lanes, one value per lane: each step encrypts the next
// block of every lane together, and a lane whose value is done takes the next value.
template <class Cipher>
class TSerialLanes {
 public:
  static constexpr int N = Cipher::kLanes;
  static constexpr int W = Cipher::kWords;

  // begin(lane, v, block) sets the lane up for value v and loads its first block to encrypt, or
  // returns false when the value needs no encryption; next(lane, block) takes the encrypted block
  // and loads the lane's next one, or returns false when its value is done.
  template <class Lane, class Begin, class Next>
  static void Run(const Cipher& cipher, size_t count, const Begin& begin, const Next& next) {
    Lane lanes[N];
    uint32_t blocks[N][W];
    int running = 0;
    size_t v = 0;
    for (;;) {
      while (running < N && v < count) {
        if (begin(lanes[running], v++, blocks[running])) ++running;
      }
      if (running == 0) return;
      TransformBlocks<true, N>(cipher, blocks, running);
      // A lane whose value is done takes the place of the last running lane.
      for (int j = 0; j < running;) {
        if (next(lanes[j], blocks[j])) {
          ++j;
        } else if (j != --running) {
          lanes[j] = lanes[running];
          CopyWords<W>(blocks[j], blocks[running]);
        }
      }
    }
  }
};

template <class Cipher>
inline void ChainEncodeValues(const Cipher& cipher, bool chain, const uint8_t* vectorBytes,
                              const uint8_t* vectorKeystream, const TValueSpan* values,
                              size_t count) {
  constexpr int W = Cipher::kWords;
  constexpr size_t B = 4 * W;
  struct TLane {
    const TValueSpan* value;
    size_t at;
    uint32_t feedback[W];
  };
  uint32_t vector[W];
  Cipher::LoadWords(vectorBytes, vector);
  // A lane's block is P xor F while whole blocks remain, then F for the tail's keystream.
  const auto begin = [&](TLane& lane, size_t v, uint32_t* block) {
    const TValueSpan& value = values[v];
    if (value.length < B) {
      XorBytes(value.destination, value.source, vectorKeystream, value.length);
      return false;
    }
    lane.value = &value;
    lane.at = 0;
    CopyWords<W>(lane.feedback, vector);
    Cipher::LoadWords(value.source, block);
    XorWords<W>(block, block, lane.feedback);
    return true;
  };
  const auto next = [&](TLane& lane, uint32_t* block) {
    const TValueSpan& value = *lane.value;
    if (value.length - lane.at < B) {
      uint8_t keystream[B];
      Cipher::StoreWords(block, keystream);
      XorBytes(value.destination + lane.at, value.source + lane.at, keystream,
               value.length - lane.at);
      return false;
    }
    Cipher::StoreWords(block, value.destination + lane.at);
    if (chain) {
      XorWords<W>(lane.feedback, block, lane.feedback);
    } else {
      CopyWords<W>(lane.feedback, block);
    }
    lane.at += B;
    if (lane.at == value.length) return false;
    if (value.length - lane.at < B) {
      CopyWords<W>(block, lane.feedback);
    } else {
      Cipher::LoadWords(value.source + lane.at, block);
      XorWords<W>(block, block, lane.feedback);
    }
    return true;
  };
  TSerialLanes<Cipher>::template Run<TLane>(cipher, count, begin, next);
}

// CFB8 / OFB8 of every value, one value per lane (see ByteFeedback).
template <class Cipher>
inline void ByteFeedbackValues(const Cipher& cipher, int mode, bool encode,
                               const uint8_t* vectorBytes, const TValueSpan* values, size_t count) {
  constexpr int W = Cipher::kWords;
  constexpr size_t B = 4 * W;
  struct TLane {
    const TValueSpan* value;
    size_t at;
    uint8_t feedback[B];
  };
  const auto begin = [&](TLane& lane, size_t v, uint32_t* block) {
    if (values[v].length == 0) return false;
    lane.value = &values[v];
    lane.at = 0;
    std::memcpy(lane.feedback, vectorBytes, B);
    Cipher::LoadWords(lane.feedback, block);
    return true;
  };
  const auto next = [&](TLane& lane, uint32_t* block) {
    const TValueSpan& value = *lane.value;
    uint8_t keystream[B];
    Cipher::StoreWords(block, keystream);
    const uint8_t in = value.source[lane.at];
    const uint8_t out = in ^ keystream[0];
    value.destination[lane.at] = out;
    std::memmove(lane.feedback, lane.feedback + 1, B - 1);
    lane.feedback[B - 1] = mode == ModeOFB8 ? keystream[0] : (encode ? out : in);
    if (++lane.at == value.length) return false;
    Cipher::LoadWords(lane.feedback, block);
    return true;
  };
  TSerialLanes<Cipher>::template Run<TLane>(cipher, count, begin, next);
}

template <class Cipher>
void EncodeValues(const Cipher& cipher, int mode, const uint8_t* vector,
                  const uint8_t* vectorKeystream, const TValueSpan* values, size_t count) {
  switch (mode) {
    case ModeChain:
    case ModeCBC:
      ChainEncodeValues(cipher, mode == ModeChain, vector, vectorKeystream, values, count);
      break;
    case ModeCFB8:
    case ModeOFB8:
      ByteFeedbackValues(cipher, mode, true, vector, values, count);
      break;
    case ModeECB:
      EcbValues<true>(cipher, values, count);
      break;
  }
}

template <class Cipher>
void DecodeValues(const Cipher& cipher, int mode, const uint8_t* vector,
                  const uint8_t* vectorKeystream, const TValueSpan* values, size_t count) {
  switch (mode) {
    case ModeChain:
    case ModeCBC:
      if (mode == ModeChain) {
        ChainDecodeValues<true>(cipher, vector, vectorKeystream, values, count);
      } else {
        ChainDecodeValues<false>(cipher, vector, vectorKeystream, values, count);
      }
      break;
    case ModeCFB8:
    case ModeOFB8:
      ByteFeedbackValues(cipher, mode, false, vector, values, count);
      break;
    case ModeECB:
      EcbValues<false>(cipher, values, count);
      break;
  }
}

}  // namespace tessdb::cipher_modes

namespace tessdb {

template <class Cipher, int kBlockSize, TWordOrder kOrder>
void TBlockCipher<Cipher, kBlockSize, kOrder>::EncryptBlock(uint8_t* block) const {
  uint32_t words[kBlockSize / 4];
  Cipher::LoadWords(block, words);
  static_cast<const Cipher&>(*this).template EncryptWords<1>(&words);
  Cipher::StoreWords(words, block);
}

template <class Cipher, int kBlockSize, TWordOrder kOrder>
void TBlockCipher<Cipher, kBlockSize, kOrder>::DecryptBlock(uint8_t* block) const {
  uint32_t words[kBlockSize / 4];
  Cipher::LoadWords(block, words);
  static_cast<const Cipher&>(*this).template DecryptWords<1>(&words);
  Cipher::StoreWords(words, block);
}

template <class Cipher, int kBlockSize, TWordOrder kOrder>
void TBlockCipher<Cipher, kBlockSize, kOrder>::EncodeModes(const uint8_t* source,
                                                           uint8_t* destination, size_t length) {
  cipher_modes::Encode(static_cast<const Cipher&>(*this), Mode(), feedback_, scratch_, source,
                       destination, length);
}

template <class Cipher, int kBlockSize, TWordOrder kOrder>
void TBlockCipher<Cipher, kBlockSize, kOrder>::DecodeModes(const uint8_t* source,
                                                           uint8_t* destination, size_t length) {
  cipher_modes::Decode(static_cast<const Cipher&>(*this), Mode(), feedback_, scratch_, source,
                       destination, length);
}

}  // namespace tessdb

namespace tessdb {

template <class Cipher, int kBlockSize, TWordOrder kOrder>
void TBlockCipher<Cipher, kBlockSize, kOrder>::EncodeValueModes(const TValueSpan* values,
                                                                size_t count) {
  cipher_modes::EncodeValues(static_cast<const Cipher&>(*this), Mode(), vector_, vectorKeystream_,
                             values, count);
}

template <class Cipher, int kBlockSize, TWordOrder kOrder>
void TBlockCipher<Cipher, kBlockSize, kOrder>::DecodeValueModes(const TValueSpan* values,
                                                                size_t count) {
  cipher_modes::DecodeValues(static_cast<const Cipher&>(*this), Mode(), vector_, vectorKeystream_,
                             values, count);
}

}  // namespace tessdb
