#include "tessdb/processing/gost.h"

#include <cstring>

#include "tessdb/core/bits.h"
#include "tessdb/processing/cipher_modes.h"

namespace tessdb {
namespace {

// The substitution table of OID 1.2.643.2.2.30.0; row k is box S(k+1), S1 acts on the least
// significant four bits of the round sum.
constexpr uint8_t kSubstitution[8][16] = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};

// Byte k of the round sum goes through boxes S(2k+1) (low nibble) and S(2k+2) (high nibble);
// each table holds that result already in place and rotated left by 11 bits.
struct TRoundTables {
  uint32_t entries[4][256];
  constexpr TRoundTables() : entries() {
    for (int k = 0; k < 4; ++k) {
      for (uint32_t x = 0; x < 256; ++x) {
        const uint32_t substituted =
            (uint32_t{kSubstitution[2 * k + 1][x >> 4]} << 4 | kSubstitution[2 * k][x & 15])
            << (8 * k);
        entries[k][x] = (substituted << 11) | (substituted >> 21);
      }
    }
  }
};

constexpr TRoundTables kRound;

// The four lookups XORed pairwise, a tree of two levels rather than a chain of three.
inline uint32_t F(uint32_t x) {
  return (kRound.entries[0][x & 0xFF] ^ kRound.entries[1][(x >> 8) & 0xFF]) ^
         (kRound.entries[2][(x >> 16) & 0xFF] ^ kRound.entries[3][x >> 24]);
}

}  // namespace

TEnc_Gost::~TEnc_Gost() {
  ClearKey();
}

// Two rounds at a time: b takes the first key word, a the second; the halves come out swapped.
// The blocks of a call go round by round side by side.
template <int N>
inline void TEnc_Gost::EncryptWords(uint32_t (*blocks)[kWords]) const {
  uint32_t a[N], b[N];
  for (int j = 0; j < N; ++j) {
    a[j] = blocks[j][0];
    b[j] = blocks[j][1];
  }
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 0; i < 8; i += 2) {
      for (int j = 0; j < N; ++j) b[j] ^= F(a[j] + key_[i]);
      for (int j = 0; j < N; ++j) a[j] ^= F(b[j] + key_[i + 1]);
    }
  }
  for (int i = 7; i > 0; i -= 2) {
    for (int j = 0; j < N; ++j) b[j] ^= F(a[j] + key_[i]);
    for (int j = 0; j < N; ++j) a[j] ^= F(b[j] + key_[i - 1]);
  }
  for (int j = 0; j < N; ++j) {
    blocks[j][0] = b[j];
    blocks[j][1] = a[j];
  }
}

template <int N>
inline void TEnc_Gost::DecryptWords(uint32_t (*blocks)[kWords]) const {
  uint32_t a[N], b[N];
  for (int j = 0; j < N; ++j) {
    a[j] = blocks[j][0];
    b[j] = blocks[j][1];
  }
  for (int i = 0; i < 8; i += 2) {
    for (int j = 0; j < N; ++j) b[j] ^= F(a[j] + key_[i]);
    for (int j = 0; j < N; ++j) a[j] ^= F(b[j] + key_[i + 1]);
  }
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 7; i > 0; i -= 2) {
      for (int j = 0; j < N; ++j) b[j] ^= F(a[j] + key_[i]);
      for (int j = 0; j < N; ++j) a[j] ^= F(b[j] + key_[i - 1]);
    }
  }
  for (int j = 0; j < N; ++j) {
    blocks[j][0] = b[j];
    blocks[j][1] = a[j];
  }
}

void TEnc_Gost::SetupKey(const uint8_t* key, size_t length) {
  uint8_t area[32] = {};
  if (length != 0) std::memcpy(area, key, length);
  for (int i = 0; i < 8; ++i) key_[i] = LoadLittleEndian(area + 4 * i);
  std::memset(area, 0, sizeof area);
}

void TEnc_Gost::ClearKey() {
  std::memset(key_, 0, sizeof key_);
}

template class TBlockCipher<TEnc_Gost, 8, TWordOrder::LittleEndian>;

}  // namespace tessdb
