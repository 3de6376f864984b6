// TEnc_Twofish: Twofish (16-byte blocks, little-endian words). Keys up to 32 bytes; a shorter key
// is zero-padded to 16, 24 or 32 bytes (the next at or above its length), so a 20-byte key runs
// the 192-bit key schedule.
#pragma once

#include <cstdint>

#include "tessdb/processing/cipher.h"

namespace tessdb {

class TEnc_Twofish final : public TBlockCipher<TEnc_Twofish, 16, TWordOrder::LittleEndian> {
 public:
  TEnc_Twofish() : TBlockCipher(32) {}
  ~TEnc_Twofish() override;

  const char* ClassName() const override { return "TEnc_Twofish"; }
  int KeyScheduleSize() const override { return sizeof(s_) + sizeof(k_); }

  // For the mode loops (see TBlockCipher).
  static constexpr int kLanes = 4;
  template <int N>
  void EncryptWords(uint32_t (*blocks)[kWords]) const;
  template <int N>
  void DecryptWords(uint32_t (*blocks)[kWords]) const;

 protected:
  void SetupKey(const uint8_t* key, size_t length) override;
  void ClearKey() override;

 private:
  uint32_t s_[4][256];  // key-dependent S-boxes with the MDS matrix folded in
  uint32_t k_[40];      // whitening and round subkeys
};

}  // namespace tessdb
