// Blowfish on 64 blocks at once with AVX-512: the left and right halves of 16 blocks each fill a
// vector register, and each round's four S-box lookups are gathers. Four such groups go round by
// round side by side, so that one group's gathers run while another's wait. On processors
// without AVX-512F the engine keeps to its scalar lanes (WideBlowfishAvailable).
#pragma once

#include <cstdint>

namespace tessdb {

constexpr int kWideBlowfishBlocks = 64;

// The processor and the system support AVX-512F.
bool WideBlowfishAvailable();

// blocks[i] = {left, right} half of block i; s = the four S-boxes of 256 words one after
// another; p = the 18 subkeys. Only to be called when WideBlowfishAvailable().
void WideBlowfishEncrypt(const uint32_t* s, const uint32_t* p, uint32_t (*blocks)[2]);
void WideBlowfishDecrypt(const uint32_t* s, const uint32_t* p, uint32_t (*blocks)[2]);

// The same on blocks as their 8 bytes: in[i] holds block i's bytes as they lie in memory (the
// halves' byte order is turned inside). Encryption writes block i's output bytes to out[i];
// decryption writes them, xor the bytes of masks[i], to the 8 bytes at outs[i].
void WideBlowfishEncryptBytes(const uint32_t* s, const uint32_t* p, const uint64_t* in,
                              uint64_t* out);
void WideBlowfishDecryptBytes(const uint32_t* s, const uint32_t* p, const uint64_t* in,
                              const uint64_t* masks, uint8_t* const* outs);

}  // namespace tessdb
