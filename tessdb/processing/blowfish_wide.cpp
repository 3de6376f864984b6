#include "tessdb/processing/blowfish_wide.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#if defined(__GNUC__) && !defined(__clang__)
// GCC's AVX-512 shift intrinsics start from an undefined register and then warn of it.
#pragma GCC diagnostic ignored "-Wuninitialized"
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
// zero instead. `all` is the full mask hidden from the compiler (see Rounds), which would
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

// Encryption takes the subkeys from p[0] up, decryption from p[17] down; otherwise the two are
// one function.
template <bool kEncrypt>
__attribute__((target("avx512f"))) void Rounds(const uint32_t* s, const uint32_t* p,
                                               uint32_t (*blocks)[2]) {
  const auto key = [p](int i) { return kEncrypt ? p[i] : p[17 - i]; };
  __mmask16 all = 0xFFFF;
  asm("" : "+k"(all));
  // Words 0..31 of 16 blocks: the even ones are the left halves, the odd ones the right. They are
  // gathered word by word, because the callers have just written them word by word: a wide load
  // of them would wait for the stores to reach the cache instead of taking them on the way.
  const __m512i even = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  const __m512i odd = _mm512_set_epi32(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);
  __m512i l[kGroups], r[kGroups];
  for (int g = 0; g < kGroups; ++g) {
    const uint32_t* words = blocks[16 * g];
    l[g] = _mm512_xor_si512(Lookup(words, even, all), _mm512_set1_epi32(static_cast<int>(key(0))));
    r[g] = Lookup(words, odd, all);
  }
  for (int i = 1; i < 17; i += 2) {
    for (int g = 0; g < kGroups; ++g) r[g] = Xor3(r[g], key(i), F(s, l[g], all));
    for (int g = 0; g < kGroups; ++g) l[g] = Xor3(l[g], key(i + 1), F(s, r[g], all));
  }
  // Output block = {r ^ last key, l}, interleaved back.
  const __m512i low = _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
  const __m512i high =
      _mm512_set_epi32(31, 15, 30, 14, 29, 13, 28, 12, 27, 11, 26, 10, 25, 9, 24, 8);
  for (int g = 0; g < kGroups; ++g) {
    const __m512i left = _mm512_xor_si512(r[g], _mm512_set1_epi32(static_cast<int>(key(17))));
    _mm512_storeu_si512(blocks + 16 * g, _mm512_permutex2var_epi32(left, low, l[g]));
    _mm512_storeu_si512(blocks + 16 * g + 8, _mm512_permutex2var_epi32(left, high, l[g]));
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
  Rounds<true>(s, p, blocks);
}

void WideBlowfishDecrypt(const uint32_t* s, const uint32_t* p, uint32_t (*blocks)[2]) {
  Rounds<false>(s, p, blocks);
}

#else

bool WideBlowfishAvailable() {
  return false;
}
void WideBlowfishEncrypt(const uint32_t*, const uint32_t*, uint32_t (*)[2]) {}
void WideBlowfishDecrypt(const uint32_t*, const uint32_t*, uint32_t (*)[2]) {}

#endif

}  // namespace tessdb
