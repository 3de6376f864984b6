// The five chaining modes as loops over a whole buffer, instantiated by each cipher over its own
// block functions so that the block function is inlined into the loop (no virtual call per
// block or byte). Internal to the cipher implementations.
//
// ModeChain, ModeCBC and ModeECB work on a block as the cipher's 32-bit words (XOR does not care
// for byte order) and keep the feedback register in locals, so a block goes from the source into
// registers and back out once. Where blocks do not depend on each other (ECB both ways, the
// decoding of ModeChain and ModeCBC) the cipher takes Cipher::kLanes blocks at a time, whose
// rounds interleave and keep the processor busy while one block waits for its table loads.
//
// Each loop reads its blocks into locals before it writes their output, so source and
// destination may be the same buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
    if constexpr (kEncrypt) {
      cipher.template EncryptWords<N>(blocks);
    } else {
      cipher.template DecryptWords<N>(blocks);
    }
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
    cipher.template DecryptWords<N>(blocks);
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
  const size_t done = EcbBlocks<Cipher::kLanes, kEncrypt>(cipher, source, destination, count);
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
      const size_t done =
          ChainDecodeBlocks<Cipher::kLanes>(cipher, chain, feedback, source, destination, count);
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
