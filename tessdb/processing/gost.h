// TEnc_Gost: GOST 28147-89 (8-byte blocks as two little-endian 32-bit halves, 32 rounds: key
// words K0..K7 three times, then K7..K0) with the substitution table of OID 1.2.643.2.2.30.0.
// The key bytes (up to 32) are copied into a zeroed 32-byte key area read as eight
// little-endian words.
#pragma once

#include <cstdint>

#include "tessdb/processing/cipher.h"

namespace tessdb {

class TEnc_Gost final : public TBlockCipher<TEnc_Gost, 8, TWordOrder::LittleEndian> {
 public:
  TEnc_Gost() : TBlockCipher(32) {}
  ~TEnc_Gost() override;

  const char* ClassName() const override { return "TEnc_Gost"; }
  int KeyScheduleSize() const override { return sizeof(key_); }

  // For the mode loops (see TBlockCipher).
  static constexpr int kLanes = 8;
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
