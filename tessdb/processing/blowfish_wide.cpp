#include "tessdb/processing/blowfish_wide.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#if defined(__GNUC__) && !defined(__clang__)
// GCC's AVX-512 shift intrinsics start from an undefined register and then warn of it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#define TESSDB_WIDE_BLOWFISH 1
#endif

namespace tessdb {

#if TESSDB_WIDE_BLOWFISH

namespace {

constexpr int kGroups = kWideBlowfishBlocks / 16;

#define TESSDB_AVX512 __attribute__((target("avx512f"), always_inline)) inline

// A gather merges into its destination register under its mask, so it waits for whatever that
// register held before (often a result of the other group's rounds). Each starts from a fresh
// zero instead. `all` is the full mask hidden from the compiler (see AllLanes), which would
// otherwise treat the gather as one without a mask and drop the zero.
TESSDB_AVX512 __m512i Lookup(const uint32_t* box, __m512i index, __mmask16 all) {
  return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), all, index, box, 4);
}

TESSDB_AVX512 __m512i F(const uint32_t* s, __m512i x, __mmask16 all) {
  const __m512i low = _mm512_set1_epi32(0xFF);
  const __m512i a = Lookup(s, _mm512_srli_epi32(x, 24), all);
  const __m512i b = Lookup(s + 256, _mm512_and_si512(_mm512_srli_epi32(x, 16), low), all);
  const __m512i c = Lookup(s + 512, _mm512_and_si512(_mm512_srli_epi32(x, 8), low), all);
  const __m512i d = Lookup(s + 768, _mm512_and_si512(x, low), all);
  return _mm512_add_epi32(_mm512_xor_si512(_mm512_add_epi32(a, b), c), d);
}

TESSDB_AVX512 __m512i Xor3(__m512i a, uint32_t key, __m512i b) {
  return _mm512_xor_si512(_mm512_xor_si512(a, _mm512_set1_epi32(static_cast<int>(key))), b);
}

// A block's two big-endian halves from the little-endian words read from its bytes, and back.
TESSDB_AVX512 __m512i SwapBytes(__m512i x) {
  return _mm512_ternarylogic_epi32(_mm512_set1_epi32(0x00FF00FF), _mm512_rol_epi32(x, 8),
                                   _mm512_rol_epi32(x, 24), 0xCA);
}

// Words 0..31 of 16 blocks: the even ones are the left halves, the odd ones the right. They are
// gathered word by word, because the callers have just written them word by word: a wide load
// of them would wait for the stores to reach the cache instead of taking them on the way.
template <bool kSwap>
TESSDB_AVX512 void LoadHalves(const uint32_t* words, __m512i& l, __m512i& r, __mmask16 all) {
  const __m512i even = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  const __m512i odd = _mm512_set_epi32(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);
  l = Lookup(words, even, all);
  r = Lookup(words, odd, all);
  if constexpr (kSwap) {
    l = SwapBytes(l);
    r = SwapBytes(r);
  }
}

// Encryption takes the subkeys from p[0] up, decryption from p[17] down; otherwise the two are
// one function. Each group's l and r come in as the halves of its 16 blocks and leave as the
// output block's halves {l, r}.
template <bool kEncrypt>
TESSDB_AVX512 void Rounds(const uint32_t* s, const uint32_t* p, __m512i* l, __m512i* r,
                          __mmask16 all) {
  const auto key = [p](int i) { return kEncrypt ? p[i] : p[17 - i]; };
  for (int g = 0; g < kGroups; ++g)
    l[g] = _mm512_xor_si512(l[g], _mm512_set1_epi32(static_cast<int>(key(0))));
  for (int i = 1; i < 17; i += 2) {
    for (int g = 0; g < kGroups; ++g) r[g] = Xor3(r[g], key(i), F(s, l[g], all));
    for (int g = 0; g < kGroups; ++g) l[g] = Xor3(l[g], key(i + 1), F(s, r[g], all));
  }
  for (int g = 0; g < kGroups; ++g) {
    const __m512i left = _mm512_xor_si512(r[g], _mm512_set1_epi32(static_cast<int>(key(17))));
    r[g] = l[g];
    l[g] = left;
  }
}

// The 16 blocks of halves l and r as two vectors of 8 blocks each, interleaved back.
TESSDB_AVX512 void Interleave(__m512i l, __m512i r, __m512i& first, __m512i& second) {
  const __m512i low = _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
  const __m512i high =
      _mm512_set_epi32(31, 15, 30, 14, 29, 13, 28, 12, 27, 11, 26, 10, 25, 9, 24, 8);
  first = _mm512_permutex2var_epi32(l, low, r);
  second = _mm512_permutex2var_epi32(l, high, r);
}

// The full mask hidden from the compiler (see Lookup).
TESSDB_AVX512 __mmask16 AllLanes() {
  __mmask16 all = 0xFFFF;
  asm("" : "+k"(all));
  return all;
}

template <bool kEncrypt>
__attribute__((target("avx512f"))) void WordBlocks(const uint32_t* s, const uint32_t* p,
                                                   uint32_t (*blocks)[2]) {
  const __mmask16 all = AllLanes();
  __m512i l[kGroups], r[kGroups];
  for (int g = 0; g < kGroups; ++g) LoadHalves<false>(blocks[16 * g], l[g], r[g], all);
  Rounds<kEncrypt>(s, p, l, r, all);
  for (int g = 0; g < kGroups; ++g) {
    __m512i first, second;
    Interleave(l[g], r[g], first, second);
    _mm512_storeu_si512(blocks + 16 * g, first);
    _mm512_storeu_si512(blocks + 16 * g + 8, second);
  }
}

template <bool kEncrypt>
__attribute__((target("avx512f"))) void ByteBlocks(const uint32_t* s, const uint32_t* p,
                                                   const uint64_t* in, const uint64_t* masks,
                                                   uint8_t* const* outs, uint64_t* out) {
  const __mmask16 all = AllLanes();
  __m512i l[kGroups], r[kGroups];
  for (int g = 0; g < kGroups; ++g) {
    LoadHalves<true>(reinterpret_cast<const uint32_t*>(in + 16 * g), l[g], r[g], all);
  }
  Rounds<kEncrypt>(s, p, l, r, all);
  for (int g = 0; g < kGroups; ++g) {
    __m512i half[2];
    Interleave(SwapBytes(l[g]), SwapBytes(r[g]), half[0], half[1]);
    for (int h = 0; h < 2; ++h) {
      const int at = 16 * g + 8 * h;
      if (masks != nullptr) half[h] = _mm512_xor_si512(half[h], _mm512_loadu_si512(masks + at));
      if (outs != nullptr) {
        _mm512_i64scatter_epi64(nullptr, _mm512_loadu_si512(outs + at), half[h], 1);
      } else {
        _mm512_storeu_si512(out + at, half[h]);
      }
    }
  }
}

#undef TESSDB_AVX512

}  // namespace

bool WideBlowfishAvailable() {
  // Also right when a cipher is made before the static constructors have run.
  // TESSDB_NO_AVX512 (set, not "0") keeps to the scalar lanes: to compare them, or to rule the
  // wide path out when looking into a problem.
  static const bool available = [] {
    const char* off = std::getenv("TESSDB_NO_AVX512");
    if (off != nullptr && *off != '\0' && std::strcmp(off, "0") != 0) return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
  }();
  return available;
}

void WideBlowfishEncrypt(const uint32_t* s, const uint32_t* p, uint32_t (*blocks)[2]) {
  WordBlocks<true>(s, p, blocks);
}

void WideBlowfishDecrypt(const uint32_t* s, const uint32_t* p, uint32_t (*blocks)[2]) {
  WordBlocks<false>(s, p, blocks);
}

void WideBlowfishEncryptBytes(const uint32_t* s, const uint32_t* p, const uint64_t* in,
                              uint64_t* out) {
  ByteBlocks<true>(s, p, in, nullptr, nullptr, out);
}

void WideBlowfishDecryptBytes(const uint32_t* s, const uint32_t* p, const uint64_t* in,
                              const uint64_t* masks, uint8_t* const* outs) {
  ByteBlocks<false>(s, p, in, masks, outs, nullptr);
}

#else

bool WideBlowfishAvailable() {
  return false;
}
void WideBlowfishEncrypt(const uint32_t*, const uint32_t*, uint32_t (*)[2]) {}
void WideBlowfishDecrypt(const uint32_t*, const uint32_t*, uint32_t (*)[2]) {}
void WideBlowfishEncryptBytes(const uint32_t*, const uint32_t*, const uint64_t*, uint64_t*) {}
void WideBlowfishDecryptBytes(const uint32_t*, const uint32_t*, const uint64_t*, const uint64_t*,
                              uint8_t* const*) {}

#endif

}  // namespace tessdb
