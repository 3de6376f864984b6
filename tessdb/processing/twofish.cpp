/*
 * Implements the Twofish block cipher for TBlockCipher, with 16-byte blocks as four little-endian
 * words. SetupKey zero-pads the key to 32 bytes and derives 40 subkeys into k_ with the h
 * function. It also fills s_, four 256-entry tables that fold the key-dependent S-boxes and the
 * MDS matrix together, so each g function becomes four lookups. EncryptWords and DecryptWords use
 * only k_ and s_, running N blocks side by side. ClearKey zeroes both tables, and the destructor
 * calls it.
 */
#include "tessdb/processing/twofish.h"

#include <cstring>

#include "tessdb/core/bits.h"
#include "tessdb/processing/cipher_modes.h"

namespace tessdb {
namespace {

// Index 0 is the least significant byte, matching little-endian word order.
inline uint8_t Byte(uint32_t word, int index) {
  return static_cast<uint8_t>(word >> (8 * index));
}

// The fixed permutations q0 and q1, built from their four 4-bit tables each.
struct TPermutations {
  uint8_t q[2][256];
  constexpr TPermutations() : q() {
    constexpr uint8_t kTables[2][4][16] = {
        {{0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
         {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
         {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
         {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}},
        {{0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
         {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
         {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
         {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}}};
    for (int which = 0; which < 2; ++which) {
      const auto& t = kTables[which];
      for (int x = 0; x < 256; ++x) {
        // Rotates a 4-bit value right by one, e.g. 0b0011 becomes 0b1001.
        const auto ror4 = [](int b) { return ((b >> 1) | (b << 3)) & 15; };
        const int a0 = x >> 4, b0 = x & 15;
        // x splits into a high nibble a0 and a low nibble b0, which are mixed, sent through tables
        // 0 and 1, mixed again and sent through tables 2 and 3. (8 * a0) & 15 keeps only a0's
        // lowest bit, moved to bit 3.
        const int a1 = a0 ^ b0, b1 = (a0 ^ ror4(b0) ^ (8 * a0)) & 15;
        const int a2 = t[0][a1], b2 = t[1][b1];
        const int a3 = a2 ^ b2, b3 = (a2 ^ ror4(b2) ^ (8 * a2)) & 15;
        q[which][x] = static_cast<uint8_t>(16 * t[3][b3] + t[2][a3]);
      }
    }
  }
};

constexpr TPermutations kPermutations;
inline uint8_t Q0(uint8_t x) {
  return kPermutations.q[0][x];
}
inline uint8_t Q1(uint8_t x) {
  return kPermutations.q[1][x];
}

// Multiplication in GF(2^8) modulo the given polynomial.
constexpr uint8_t GfMultiply(uint8_t a, uint8_t b, unsigned polynomial) {
  unsigned product = 0, x = a;
  // Shift and add: each set bit of b XORs in the current multiple of a, which then doubles and is
  // reduced once it reaches bit 8. For example, a=0x80 and b=2 with 0x169: x becomes 0x100, which
  // reduces to 0x69, and that is the product.
  for (; b != 0; b >>= 1) {
    if (b & 1) product ^= x;
    x <<= 1;
    if (x & 0x100) x ^= polynomial;
  }
  return static_cast<uint8_t>(product);
}

constexpr unsigned kMdsPolynomial = 0x169;
constexpr unsigned kRsPolynomial = 0x14D;

constexpr uint8_t kMds[4][4] = {{0x01, 0xEF, 0x5B, 0x5B},
                                {0x5B, 0xEF, 0xEF, 0x01},
                                {0xEF, 0x5B, 0x01, 0xEF},
                                {0xEF, 0x01, 0xEF, 0x5B}};

constexpr uint8_t kRs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                               {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                               {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                               {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

// Column `column` of the MDS matrix times the byte y, as a little-endian word.
inline uint32_t MdsColumn(int column, uint8_t y) {
  uint32_t word = 0;
  for (int row = 0; row < 4; ++row) {
    // Row r lands in byte r, matching the little-endian word layout.
    word |= uint32_t{GfMultiply(kMds[row][column], y, kMdsPolynomial)} << (8 * row);
  }
  return word;
}

// Byte `position` of the h function's input after its q-permutation and key-word stages; list
// holds the words L0..L(k-1).
inline uint8_t HByte(int position, uint8_t y, const uint32_t* list, int k) {
  static constexpr bool kUseQ1[4][4] = {
      // stage for L3, stage for L2, stage before L1, stage before L0 (outer q after L0)
      {true, true, false, false},
      {false, true, true, false},
      {false, false, false, true},
      {true, false, true, true},
  };
  const auto q = [](bool useQ1, uint8_t x) { return useQ1 ? Q1(x) : Q0(x); };
  // A key of up to 16 bytes (k = 2) runs only the last two stages. k = 3 adds the L2 stage, and k
  // = 4 adds the L3 stage as well.
  if (k == 4) y = q(kUseQ1[position][0], y) ^ Byte(list[3], position);
  if (k >= 3) y = q(kUseQ1[position][1], y) ^ Byte(list[2], position);
  y = q(kUseQ1[position][2], y) ^ Byte(list[1], position);
  y = q(kUseQ1[position][3], y) ^ Byte(list[0], position);
  static constexpr bool kOuterQ1[4] = {true, false, true, false};
  return q(kOuterQ1[position], y);
}

uint32_t H(uint32_t x, const uint32_t* list, int k) {
  uint32_t result = 0;
  for (int position = 0; position < 4; ++position) {
    // Each input byte yields one MDS column, so XORing the four columns forms the matrix product.
    result ^= MdsColumn(position, HByte(position, Byte(x, position), list, k));
  }
  return result;
}

}  // namespace

TEnc_Twofish::~TEnc_Twofish() {
  ClearKey();
}

void TEnc_Twofish::SetupKey(const uint8_t* key, size_t length) {
  uint8_t padded[32] = {};
  if (length != 0) std::memcpy(padded, key, length);
  // Up to 16 key bytes gives k = 2, up to 24 gives k = 3, and longer keys give 4. A 20-byte key
  // gives k = 3, with 4 zero bytes completing its third group.
  const int k = length <= 16 ? 2 : length <= 24 ? 3 : 4;

  uint32_t even[4], odd[4], sbox[4];
  // Each 8-byte group i yields an even word (bytes 0-3), an odd word (bytes 4-7) and, through the
  // RS matrix, one S-box key word.
  for (int i = 0; i < k; ++i) {
    even[i] = LoadLittleEndian(padded + 8 * i);
    odd[i] = LoadLittleEndian(padded + 8 * i + 4);
    uint32_t s = 0;
    for (int row = 0; row < 4; ++row) {
      uint8_t sum = 0;
      for (int column = 0; column < 8; ++column) {
        sum ^= GfMultiply(kRs[row][column], padded[8 * i + column], kRsPolynomial);
      }
      s |= uint32_t{sum} << (8 * row);
    }
    sbox[k - 1 - i] = s;  // the S-box key words are used in reverse order
  }

  constexpr uint32_t kRho = 0x01010101u;
  // Twenty iterations fill the 40 subkeys. Words 0-7 whiten input and output, and words 8-39 feed
  // the 16 rounds, two per round.
  for (uint32_t i = 0; i < 20; ++i) {
    // Multiplying by kRho repeats the index in every byte, e.g. i = 1 gives 0x02020202 here and
    // 0x03030303 for b.
    const uint32_t a = H(2 * i * kRho, even, k);
    const uint32_t b = Rol(H((2 * i + 1) * kRho, odd, k), 8);
    // The pseudo-Hadamard transform of a and b, with the second sum rotated left by 9.
    k_[2 * i] = a + b;
    k_[2 * i + 1] = Rol(a + 2 * b, 9);
  }
  for (int position = 0; position < 4; ++position) {
    for (int x = 0; x < 256; ++x) {
      // Entry x holds the MDS column of byte x after the key-dependent q stages, so XORing the
      // four lookups gives h of a word under the S-box key.
      s_[position][x] = MdsColumn(position, HByte(position, static_cast<uint8_t>(x), sbox, k));
    }
  }
  // The key material held on the stack is wiped before returning.
  std::memset(padded, 0, sizeof padded);
  std::memset(even, 0, sizeof even);
  std::memset(odd, 0, sizeof odd);
  std::memset(sbox, 0, sizeof sbox);
}

void TEnc_Twofish::ClearKey() {
  std::memset(s_, 0, sizeof s_);
  std::memset(k_, 0, sizeof k_);
}

// The four lookups XORed pairwise, a tree of two levels rather than a chain of three.
#define TWOFISH_G0(x) \
  ((s_[0][Byte(x, 0)] ^ s_[1][Byte(x, 1)]) ^ (s_[2][Byte(x, 2)] ^ s_[3][Byte(x, 3)]))
#define TWOFISH_G1(x) \
  ((s_[0][Byte(x, 3)] ^ s_[1][Byte(x, 0)]) ^ (s_[2][Byte(x, 1)] ^ s_[3][Byte(x, 2)]))

// The blocks of a call go round by round side by side.
template <int N>
inline void TEnc_Twofish::EncryptWords(uint32_t (*blocks)[kWords]) const {
  uint32_t a[N], b[N], c[N], d[N];
  for (int j = 0; j < N; ++j) {
    // Input whitening uses k_[0..3]. The output uses k_[4..7], with the word pairs swapped.
    a[j] = blocks[j][0] ^ k_[0];
    b[j] = blocks[j][1] ^ k_[1];
    c[j] = blocks[j][2] ^ k_[2];
    d[j] = blocks[j][3] ^ k_[3];
  }
  // Each step of r does two rounds: first c and d change from a and b, then a and b from c and d.
  // Eight steps make 16 rounds with no swap between rounds.
  for (int r = 0; r < 16; r += 2) {
    for (int j = 0; j < N; ++j) {
      const uint32_t t0 = TWOFISH_G0(a[j]), t1 = TWOFISH_G1(b[j]);  // G1(b) = g(ROL(b, 8))
      // c is rotated right after its XOR and d is rotated left before its XOR; decryption undoes
      // both in reverse order.
      c[j] = Ror(c[j] ^ (t0 + t1 + k_[2 * r + 8]), 1);
      d[j] = Rol(d[j], 1) ^ (t0 + 2 * t1 + k_[2 * r + 9]);
    }
    for (int j = 0; j < N; ++j) {
      const uint32_t t0 = TWOFISH_G0(c[j]), t1 = TWOFISH_G1(d[j]);
      a[j] = Ror(a[j] ^ (t0 + t1 + k_[2 * r + 10]), 1);
      b[j] = Rol(b[j], 1) ^ (t0 + 2 * t1 + k_[2 * r + 11]);
    }
  }
  for (int j = 0; j < N; ++j) {
    blocks[j][0] = c[j] ^ k_[4];
    blocks[j][1] = d[j] ^ k_[5];
    blocks[j][2] = a[j] ^ k_[6];
    blocks[j][3] = b[j] ^ k_[7];
  }
}

template <int N>
inline void TEnc_Twofish::DecryptWords(uint32_t (*blocks)[kWords]) const {
  uint32_t a[N], b[N], c[N], d[N];
  for (int j = 0; j < N; ++j) {
    // Undoes the output whitening and the pair swap from EncryptWords.
    c[j] = blocks[j][0] ^ k_[4];
    d[j] = blocks[j][1] ^ k_[5];
    a[j] = blocks[j][2] ^ k_[6];
    b[j] = blocks[j][3] ^ k_[7];
  }
  // Round pairs run from last to first, r = 14 down to 0, with the same subkey indices as
  // encryption and the halves updated in the opposite order.
  for (int r = 14; r >= 0; r -= 2) {
    for (int j = 0; j < N; ++j) {
      const uint32_t t0 = TWOFISH_G0(c[j]), t1 = TWOFISH_G1(d[j]);
      // Rotating a left undoes the right rotation, and b is XORed before rotating right to undo
      // the left rotation done first.
      a[j] = Rol(a[j], 1) ^ (t0 + t1 + k_[2 * r + 10]);
      b[j] = Ror(b[j] ^ (t0 + 2 * t1 + k_[2 * r + 11]), 1);
    }
    for (int j = 0; j < N; ++j) {
      const uint32_t t0 = TWOFISH_G0(a[j]), t1 = TWOFISH_G1(b[j]);
      c[j] = Rol(c[j], 1) ^ (t0 + t1 + k_[2 * r + 8]);
      d[j] = Ror(d[j] ^ (t0 + 2 * t1 + k_[2 * r + 9]), 1);
    }
  }
  for (int j = 0; j < N; ++j) {
    blocks[j][0] = a[j] ^ k_[0];
    blocks[j][1] = b[j] ^ k_[1];
    blocks[j][2] = c[j] ^ k_[2];
    blocks[j][3] = d[j] ^ k_[3];
  }
}

#undef TWOFISH_G0
#undef TWOFISH_G1

// Explicit instantiation builds the mode loops for this cipher here, where the inline EncryptWords
// and DecryptWords templates are defined.
template class TBlockCipher<TEnc_Twofish, 16, TWordOrder::LittleEndian>;

}  // namespace tessdb
