// TEnc_Gost: GOST 28147-89 (8-byte blocks as two little-endian 32-bit halves, 32 rounds: key
// words K0..K7 three times, then K7..K0) with the substitution table of OID 1.2.643.2.2.30.0.
// The key bytes (up to 32) are copied into a zeroed 32-byte key area read as eight
// little-endian words.
#pragma once

#include <cstdint>

#include "tessdb/core/bits.h"
#include "tessdb/processing/cipher.h"

namespace tessdb {

class TEnc_Gost final : public TBlockCipher<TEnc_Gost, 8> {
 public:
  TEnc_Gost() : TBlockCipher(32) {}
  ~TEnc_Gost() override;

  const char* ClassName() const override { return "TEnc_Gost"; }
  int KeyScheduleSize() const override { return sizeof(key_); }

  // For the mode loops (see TBlockCipher): a block is its two little-endian halves.
  static constexpr int kWords = 2;
  static constexpr int kLanes = 8;
  static void LoadWords(const uint8_t* bytes, uint32_t* words) {
    words[0] = LoadLittleEndian(bytes);
    words[1] = LoadLittleEndian(bytes + 4);
  }
  static void StoreWords(const uint32_t* words, uint8_t* bytes) {
    StoreLittleEndian(bytes, words[0]);
    StoreLittleEndian(bytes + 4, words[1]);
  }
  template <int N>
  void EncryptWords(uint32_t (*blocks)[kWords]) const;
  template <int N>
  void DecryptWords(uint32_t (*blocks)[kWords]) const;

 protected:
  void SetupKey(const uint8_t* key, size_t length) override;
  void ClearKey() override;

 private:
  uint32_t key_[8];
};

}  // namespace tessdb
