// TEncrypt: a block cipher object as the engine uses it to encrypt stored values, with its key,
// initialisation vector, feedback register and the five chaining modes.
//
// Life of a cipher: Init (or InitKey) sets the key and the initialisation vector V and loads the
// feedback register F with V; every EncodeBuffer/DecodeBuffer continues from F; Done reloads F
// from V, so that the next buffer is an independent message. Output length always equals input
// length; a tail shorter than a block is handled by the mode (see TCipherMode). Source and
// destination may be the same buffer; other overlaps are not supported.
//
// Using a cipher whose key was never set raises EEncryptException
// ("<class name> is not initialized call Init() or InitKey() before.").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tessdb/core/bits.h"

namespace tessdb {

// Mode codes as stored in a database file (one byte, passed to the cipher unchanged).
// B = block size, F = feedback register, E/D = block encryption/decryption.
enum TCipherMode : int {
  ModeChain = 0,  // C = E(P xor F), F = C xor F; tail: T = E(F), bytes xor T, F = T xor F
  ModeCBC = 1,    // C = E(P xor F), F = C; tail: T = E(F), bytes xor T, F unchanged
  ModeCFB8 = 2,   // per byte: out = in xor E(F)[0]; F shifts left, takes the cipher byte
  ModeOFB8 = 3,   // per byte: out = in xor E(F)[0]; F shifts left, takes E(F)[0]
  ModeECB = 4,    // whole blocks alone; a tail shorter than B is left unchanged
};

// One value of a batch: length bytes from source to destination (the same buffer or apart).
struct TValueSpan {
  const uint8_t* source;
  uint8_t* destination;
  size_t length;
};

class TEncrypt {
 public:
  static constexpr int kMaxBlockSize = 16;

  TEncrypt(const TEncrypt&) = delete;
  TEncrypt& operator=(const TEncrypt&) = delete;
  virtual ~TEncrypt();

  // The class name used in messages, e.g. "TEnc_Blowfish".
  virtual const char* ClassName() const = 0;
  int BlockSize() const { return blockSize_; }
  int MaxKeySize() const { return maxKeySize_; }
  // Bytes of the expanded key.
  virtual int KeyScheduleSize() const = 0;

  int Mode() const { return mode_; }
  // Any value is kept; buffer operations in a mode other than 0..4 raise
  // EDatabaseError("General error") rather than leave the destination unwritten.
  void SetMode(int mode) { mode_ = mode; }

  // Sets the key (bytes beyond MaxKeySize are ignored) and the initialisation vector: the given
  // BlockSize() bytes, or with none the all-0xFF block encrypted once under the new key.
  void Init(const void* key, size_t keyLength, const void* vector = nullptr);
  // Key = the first min(20, MaxKeySize) bytes of the SHA-0 digest of the password; vector as
  // Init without one.
  void InitKey(const std::string& password);
  // Wipes the key, vector and registers; the cipher is unkeyed afterwards.
  void Protect();
  // Reloads the feedback register from the initialisation vector.
  void Done();
  bool Initialized() const { return initialized_; }

  void EncodeBuffer(const void* source, void* destination, size_t length);
  void DecodeBuffer(const void* source, void* destination, size_t length);
  // Each value as a message of its own, starting from the vector: the same bytes as
  // EncodeBuffer / DecodeBuffer and Done per value, but the blocks of different values (and the
  // independent blocks of one value) go through the cipher side by side. Ends as Done does.
  void EncodeValues(const TValueSpan* values, size_t count);
  void DecodeValues(const TValueSpan* values, size_t count);

  // One block in place with the current key (no mode, no key check). For tests and tools.
  virtual void EncryptBlock(uint8_t* block) const = 0;
  virtual void DecryptBlock(uint8_t* block) const = 0;

  const uint8_t* Vector() const { return vector_; }
  const uint8_t* Feedback() const { return feedback_; }
  // Zero after every buffer operation (it holds keystream while one runs).
  const uint8_t* Scratch() const { return scratch_; }

 protected:
  TEncrypt(int blockSize, int maxKeySize) : blockSize_(blockSize), maxKeySize_(maxKeySize) {}

  virtual void SetupKey(const uint8_t* key, size_t length) = 0;
  virtual void ClearKey() = 0;
  // The mode loops over a whole buffer: one virtual call per buffer, the block function inlined
  // (cipher_modes.h). Called with a valid mode and a keyed cipher.
  virtual void EncodeModes(const uint8_t* source, uint8_t* destination, size_t length) = 0;
  virtual void DecodeModes(const uint8_t* source, uint8_t* destination, size_t length) = 0;
  virtual void EncodeValueModes(const TValueSpan* values, size_t count) = 0;
  virtual void DecodeValueModes(const TValueSpan* values, size_t count) = 0;

  uint8_t vector_[kMaxBlockSize] = {};
  // E(vector): the keystream of a ModeChain or ModeCBC value shorter than a block.
  uint8_t vectorKeystream_[kMaxBlockSize] = {};
  uint8_t feedback_[kMaxBlockSize] = {};
  uint8_t scratch_[kMaxBlockSize] = {};

 private:
  void CheckReady() const;

  const int blockSize_;
  const int maxKeySize_;
  int mode_ = ModeChain;
  bool keySet_ = false;
  bool initialized_ = false;
};

// How a cipher reads the bytes of a block as 32-bit words.
enum class TWordOrder { LittleEndian, BigEndian };

// The base of each cipher class: the mode loops run over the final class's own block functions,
// so every block call in them is direct and inlined. The loops are defined in cipher_modes.h;
// each cipher's source file instantiates its base after its block functions.
//
// What the final class gives the mode loops: kLanes, how many blocks it encrypts at once at its
// best, and EncryptWords<N>(uint32_t (*blocks)[kWords]) and DecryptWords<N>, N blocks in place.
template <class Cipher, int kBlockSize, TWordOrder kOrder>
class TBlockCipher : public TEncrypt {
 public:
  static constexpr int kWords = kBlockSize / 4;

  void EncryptBlock(uint8_t* block) const final;
  void DecryptBlock(uint8_t* block) const final;

  // A block as its words, in the cipher's word order.
  static void LoadWords(const uint8_t* bytes, uint32_t* words) {
    for (int i = 0; i < kWords; ++i) {
      words[i] = kOrder == TWordOrder::BigEndian ? LoadBigEndian(bytes + 4 * i)
                                                 : LoadLittleEndian(bytes + 4 * i);
    }
  }
  static void StoreWords(const uint32_t* words, uint8_t* bytes) {
    for (int i = 0; i < kWords; ++i) {
      if (kOrder == TWordOrder::BigEndian) {
        StoreBigEndian(bytes + 4 * i, words[i]);
      } else {
        StoreLittleEndian(bytes + 4 * i, words[i]);
      }
    }
  }

 protected:
  explicit TBlockCipher(int maxKeySize) : TEncrypt(kBlockSize, maxKeySize) {}

  void EncodeModes(const uint8_t* source, uint8_t* destination, size_t length) override;
  void DecodeModes(const uint8_t* source, uint8_t* destination, size_t length) override;
  void EncodeValueModes(const TValueSpan* values, size_t count) override;
  void DecodeValueModes(const TValueSpan* values, size_t count) override;
};

}  // namespace tessdb
