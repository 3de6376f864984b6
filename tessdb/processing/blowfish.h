// TEnc_Blowfish: Blowfish (16 rounds, 8-byte blocks read as two big-endian 32-bit halves), keys
// of 1 to 56 bytes.
#pragma once

#include <cstdint>

#include "tessdb/processing/blowfish_wide.h"
#include "tessdb/processing/cipher.h"

namespace tessdb {

class TEnc_Blowfish final : public TBlockCipher<TEnc_Blowfish, 8, TWordOrder::BigEndian> {
 public:
  TEnc_Blowfish() : TBlockCipher(56) {}
  ~TEnc_Blowfish() override;

  const char* ClassName() const override { return "TEnc_Blowfish"; }
  int KeyScheduleSize() const override { return sizeof(s_) + sizeof(p_); }

  // For the mode loops (see TBlockCipher).
  static constexpr int kLanes = 8;
  template <int N>
  void EncryptWords(uint32_t (*blocks)[kWords]) const;
  template <int N>
  void DecryptWords(uint32_t (*blocks)[kWords]) const;
  // kBatchLanes blocks at once, where many independent blocks wait (blowfish_wide.h).
  static constexpr int kBatchLanes = kWideBlowfishBlocks;
  void EncryptBatch(uint32_t (*blocks)[kWords]) const;
  void DecryptBatch(uint32_t (*blocks)[kWords]) const;
  // The batch on blocks as their bytes (WideBlowfishEncryptBytes / DecryptBytes), where the
  // processor has the wide form; otherwise the mode loops keep to the word batches.
  bool ByteBatches() const { return wide_; }
  void EncryptByteBatch(const uint64_t* in, uint64_t* out) const {
    WideBlowfishEncryptBytes(&s_[0][0], p_, in, out);
  }
  void DecryptByteBatch(const uint64_t* in, const uint64_t* masks, uint8_t* const* outs) const {
    WideBlowfishDecryptBytes(&s_[0][0], p_, in, masks, outs);
  }

 protected:
  void SetupKey(const uint8_t* key, size_t length) override;
  void ClearKey() override;

 private:
  uint32_t F(uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
  }

  // The S-boxes one after another, as the wide functions read them.
  uint32_t s_[4][256];
  uint32_t p_[18];
  bool wide_ = WideBlowfishAvailable();
};

}  // namespace tessdb
