#include "tessdb/processing/blowfish.h"

#include <cstring>

#include "tessdb/processing/blowfish_constants.h"
#include "tessdb/processing/cipher_modes.h"

namespace tessdb {

TEnc_Blowfish::~TEnc_Blowfish() {
  ClearKey();
}

// The P-array XOR of each half round is folded into the other half's, (r ^ P) ^ F(l), so that it
// runs beside the table loads instead of after them. The blocks of a call go round by round
// side by side.
template <int N>
inline void TEnc_Blowfish::EncryptWords(uint32_t (*blocks)[kWords]) const {
  uint32_t l[N], r[N];
  for (int j = 0; j < N; ++j) {
    l[j] = blocks[j][0] ^ p_[0];
    r[j] = blocks[j][1];
  }
  for (int i = 1; i < 17; i += 2) {
    for (int j = 0; j < N; ++j) r[j] = (r[j] ^ p_[i]) ^ F(l[j]);
    for (int j = 0; j < N; ++j) l[j] = (l[j] ^ p_[i + 1]) ^ F(r[j]);
  }
  for (int j = 0; j < N; ++j) {
    blocks[j][0] = r[j] ^ p_[17];
    blocks[j][1] = l[j];
  }
}

template <int N>
inline void TEnc_Blowfish::DecryptWords(uint32_t (*blocks)[kWords]) const {
  uint32_t l[N], r[N];
  for (int j = 0; j < N; ++j) {
    l[j] = blocks[j][0] ^ p_[17];
    r[j] = blocks[j][1];
  }
  for (int i = 16; i > 0; i -= 2) {
    for (int j = 0; j < N; ++j) r[j] = (r[j] ^ p_[i]) ^ F(l[j]);
    for (int j = 0; j < N; ++j) l[j] = (l[j] ^ p_[i - 1]) ^ F(r[j]);
  }
  for (int j = 0; j < N; ++j) {
    blocks[j][0] = r[j] ^ p_[0];
    blocks[j][1] = l[j];
  }
}

void TEnc_Blowfish::EncryptBatch(uint32_t (*blocks)[kWords]) const {
  if (wide_) {
    WideBlowfishEncrypt(&s_[0][0], p_, blocks);
    return;
  }
  for (int i = 0; i < kBatchLanes; i += kLanes) EncryptWords<kLanes>(blocks + i);
}

void TEnc_Blowfish::DecryptBatch(uint32_t (*blocks)[kWords]) const {
  if (wide_) {
    WideBlowfishDecrypt(&s_[0][0], p_, blocks);
    return;
  }
  for (int i = 0; i < kBatchLanes; i += kLanes) DecryptWords<kLanes>(blocks + i);
}

void TEnc_Blowfish::SetupKey(const uint8_t* key, size_t length) {
  std::memcpy(p_, blowfish_constants::kInitialP, sizeof p_);
  std::memcpy(s_, blowfish_constants::kInitialS, sizeof s_);
  // The key bytes are used cyclically; an empty key leaves the P-array as it is.
  if (length != 0) {
    size_t at = 0;
    for (uint32_t& word : p_) {
      uint32_t data = 0;
      for (int k = 0; k < 4; ++k) {
        data = (data << 8) | key[at];
        at = at + 1 == length ? 0 : at + 1;
      }
      word ^= data;
    }
  }
  uint32_t block[1][kWords] = {};
  for (int i = 0; i < 18; i += 2) {
    EncryptWords<1>(block);
    p_[i] = block[0][0];
    p_[i + 1] = block[0][1];
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      EncryptWords<1>(block);
      box[i] = block[0][0];
      box[i + 1] = block[0][1];
    }
  }
}

void TEnc_Blowfish::ClearKey() {
  std::memset(p_, 0, sizeof p_);
  std::memset(s_, 0, sizeof s_);
}

template class TBlockCipher<TEnc_Blowfish, 8, TWordOrder::BigEndian>;

}  // namespace tessdb
