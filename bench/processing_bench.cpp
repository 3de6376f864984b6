// Throughput of the stored-data processing on 1 MiB buffers, each figure beside its anchor's in
// the same run: each cipher in each mode, encoding and decoding, against libgcrypt (Blowfish,
// GOST 28147-89) and nettle (Twofish) in ECB and CBC with the same 20-byte key; the values of
// many small records processed together against one by one; the ZLIB framing at each level
// byte, both directions, against zlib's compress2/uncompress at the same zlib level. Prints MB/s
// (10^6 bytes per second) of ours and theirs and the ratio ours/theirs.
//
// Usage: processing_bench [seconds per measurement, default 0.3]
#include <gcrypt.h>
#include <nettle/cbc.h>
#include <nettle/twofish.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tessdb/core/stream.h"
#include "tessdb/processing/blowfish.h"
#include "tessdb/processing/gost.h"
#include "tessdb/processing/twofish.h"
#include "tessdb/processing/zlib_framing.h"

namespace {

using namespace tessdb;

constexpr size_t kBufferSize = 1 << 20;
double gSeconds = 0.3;

// The best of repeated runs within the time budget (the best run is the least disturbed by the
// other work on a shared machine). Ours and the anchor alternate, so that a busy moment of the
// machine weighs on both alike.
struct TRates {
  double ours;
  double theirs;
};

double Seconds(const std::function<void()>& work) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

TRates CompareRates(size_t bytes, const std::function<void()>& ours,
                    const std::function<void()>& theirs) {
  ours();  // warm-up
  theirs();
  double bestOurs = 1e30, bestTheirs = 1e30, spent = 0;
  do {
    const double a = Seconds(ours);
    const double b = Seconds(theirs);
    bestOurs = std::min(bestOurs, a);
    bestTheirs = std::min(bestTheirs, b);
    spent += a + b;
  } while (spent < 2 * gSeconds);
  return {static_cast<double>(bytes) / bestOurs / 1e6,
          static_cast<double>(bytes) / bestTheirs / 1e6};
}

double MegabytesPerSecond(size_t bytes, const std::function<void()>& work) {
  work();  // warm-up
  double best = 1e30, spent = 0;
  do {
    const double t = Seconds(work);
    best = std::min(best, t);
    spent += t;
  } while (spent < gSeconds);
  return static_cast<double>(bytes) / best / 1e6;
}

struct TCipherCase {
  const char* name;
  std::function<std::unique_ptr<TEncrypt>()> make;
  int gcryptAlgo;  // 0: nettle's Twofish
};

// The library's ECB or CBC encryption or decryption of the buffer, in place, each run a new
// message from a zero vector.
std::function<void()> LibraryWork(const TCipherCase& c, const uint8_t* key, bool cbc, bool encode,
                                  std::vector<uint8_t>& buffer, std::shared_ptr<void>& keep) {
  if (c.gcryptAlgo != 0) {
    gcry_cipher_hd_t handle;
    gcry_cipher_open(&handle, c.gcryptAlgo, cbc ? GCRY_CIPHER_MODE_CBC : GCRY_CIPHER_MODE_ECB, 0);
    uint8_t padded[32] = {};
    std::memcpy(padded, key, 20);
    if (c.gcryptAlgo == GCRY_CIPHER_GOST28147) {
      static char sbox[] = "1.2.643.2.2.30.0";
      gcry_cipher_ctl(handle, GCRYCTL_SET_SBOX, sbox, 0);
      gcry_cipher_setkey(handle, padded, 32);
    } else {
      gcry_cipher_setkey(handle, padded, 20);
    }
    keep.reset(handle, [](void* h) { gcry_cipher_close(static_cast<gcry_cipher_hd_t>(h)); });
    return [handle, cbc, encode, &buffer] {
      if (cbc) {
        uint8_t iv[8] = {};
        gcry_cipher_setiv(handle, iv, 8);
      }
      if (encode) {
        gcry_cipher_encrypt(handle, buffer.data(), buffer.size(), nullptr, 0);
      } else {
        gcry_cipher_decrypt(handle, buffer.data(), buffer.size(), nullptr, 0);
      }
    };
  }
  auto ctx = std::make_shared<twofish_ctx>();
  twofish_set_key(ctx.get(), 20, key);
  keep = ctx;
  return [ctx, cbc, encode, &buffer] {
    uint8_t iv[16] = {};
    if (cbc && encode) {
      cbc_encrypt(ctx.get(), reinterpret_cast<nettle_cipher_func*>(twofish_encrypt), 16, iv,
                  buffer.size(), buffer.data(), buffer.data());
    } else if (cbc) {
      cbc_decrypt(ctx.get(), reinterpret_cast<nettle_cipher_func*>(twofish_decrypt), 16, iv,
                  buffer.size(), buffer.data(), buffer.data());
    } else if (encode) {
      twofish_encrypt(ctx.get(), buffer.size(), buffer.data(), buffer.data());
    } else {
      twofish_decrypt(ctx.get(), buffer.size(), buffer.data(), buffer.data());
    }
  };
}

void CipherTable() {
  const TCipherCase cases[] = {
      {"Blowfish", [] { return std::make_unique<TEnc_Blowfish>(); }, GCRY_CIPHER_BLOWFISH},
      {"Twofish", [] { return std::make_unique<TEnc_Twofish>(); }, 0},
      {"Gost", [] { return std::make_unique<TEnc_Gost>(); }, GCRY_CIPHER_GOST28147},
  };
  const char* modeNames[] = {"Chain", "CBC", "CFB8", "OFB8", "ECB"};
  uint8_t key[20];
  for (int i = 0; i < 20; ++i) key[i] = static_cast<uint8_t>(i * 13 + 5);
  std::vector<uint8_t> buffer(kBufferSize);
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7);

  std::printf("MB/s, ratio = ours / library (library: libgcrypt, nettle for Twofish)\n");
  std::printf("%-9s %-6s %10s %10s %7s %10s %10s %7s\n", "cipher", "mode", "ours enc", "lib enc",
              "ratio", "ours dec", "lib dec", "ratio");
  for (const TCipherCase& c : cases) {
    auto cipher = c.make();
    cipher->Init(key, sizeof key);
    for (int mode = ModeChain; mode <= ModeECB; ++mode) {
      cipher->SetMode(mode);
      const auto encode = [&] {
        cipher->EncodeBuffer(buffer.data(), buffer.data(), buffer.size());
        cipher->Done();
      };
      const auto decode = [&] {
        cipher->DecodeBuffer(buffer.data(), buffer.data(), buffer.size());
        cipher->Done();
      };
      if (mode == ModeCBC || mode == ModeECB) {
        std::shared_ptr<void> keepEncode, keepDecode;
        const TRates enc = CompareRates(
            kBufferSize, encode, LibraryWork(c, key, mode == ModeCBC, true, buffer, keepEncode));
        const TRates dec = CompareRates(
            kBufferSize, decode, LibraryWork(c, key, mode == ModeCBC, false, buffer, keepDecode));
        std::printf("%-9s %-6s %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f\n", c.name, modeNames[mode],
                    enc.ours, enc.theirs, enc.ours / enc.theirs, dec.ours, dec.theirs,
                    dec.ours / dec.theirs);
      } else {
        std::printf("%-9s %-6s %10.1f %10s %7s %10.1f %10s %7s\n", c.name, modeNames[mode],
                    MegabytesPerSecond(kBufferSize, encode), "-", "-",
                    MegabytesPerSecond(kBufferSize, decode), "-", "-");
      }
    }
  }
}

// The values of many records at once (EncodeValues / DecodeValues, as a record window fill and an
// append use them) against the same values one by one (a buffer operation and Done per value).
// The records are shaped like the catalog table's: texts of 31 and 41 bytes, two 4-byte numbers.
void ValuesTable() {
  const TCipherCase cases[] = {
      {"Blowfish", [] { return std::make_unique<TEnc_Blowfish>(); }, 0},
      {"Twofish", [] { return std::make_unique<TEnc_Twofish>(); }, 0},
      {"Gost", [] { return std::make_unique<TEnc_Gost>(); }, 0},
  };
  const char* modeNames[] = {"Chain", "CBC", "CFB8", "OFB8", "ECB"};
  constexpr size_t kRecords = 4096;
  constexpr size_t kLengths[] = {31, 41, 4, 4};
  constexpr size_t kRecordSize = 31 + 41 + 4 + 4;
  std::vector<uint8_t> records(kRecords * kRecordSize);
  for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<uint8_t>(i * 7 + i / 5);
  std::vector<TValueSpan> values;
  for (size_t r = 0; r < kRecords; ++r) {
    size_t at = r * kRecordSize;
    for (size_t length : kLengths) {
      values.push_back({records.data() + at, records.data() + at, length});
      at += length;
    }
  }
  const size_t bytes = records.size();
  uint8_t key[20];
  for (int i = 0; i < 20; ++i) key[i] = static_cast<uint8_t>(i * 13 + 5);

  std::printf(
      "\nvalues one by one vs together: MB/s of %zu records of 31 + 41 + 4 + 4 bytes, "
      "ratio = together / one by one\n",
      kRecords);
  std::printf("%-9s %-6s %10s %10s %7s %10s %10s %7s\n", "cipher", "mode", "tog. enc", "one enc",
              "ratio", "tog. dec", "one dec", "ratio");
  for (const TCipherCase& c : cases) {
    auto cipher = c.make();
    cipher->Init(key, sizeof key);
    for (int mode = ModeChain; mode <= ModeECB; ++mode) {
      cipher->SetMode(mode);
      const auto oneByOne = [&](bool encode) {
        for (const TValueSpan& value : values) {
          if (encode) {
            cipher->EncodeBuffer(value.source, value.destination, value.length);
          } else {
            cipher->DecodeBuffer(value.source, value.destination, value.length);
          }
          cipher->Done();
        }
      };
      const TRates enc = CompareRates(
          bytes, [&] { cipher->EncodeValues(values.data(), values.size()); },
          [&] { oneByOne(true); });
      const TRates dec = CompareRates(
          bytes, [&] { cipher->DecodeValues(values.data(), values.size()); },
          [&] { oneByOne(false); });
      std::printf("%-9s %-6s %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f\n", c.name, modeNames[mode],
                  enc.ours, enc.theirs, enc.ours / enc.theirs, dec.ours, dec.theirs,
                  dec.ours / dec.theirs);
    }
  }
}

// The ZLIB framing against zlib's own one-call compress2/uncompress at the same zlib level on the
// same bytes, each direction.
void ZlibTable() {
  // Text-like data that compresses to roughly a fifth.
  std::string data;
  data.reserve(kBufferSize);
  for (size_t i = 0; data.size() < kBufferSize; ++i) {
    data +=
        "device " + std::to_string(i % 1000) + " vendor " + std::to_string(i * 7919 % 353) + ";";
  }
  data.resize(kBufferSize);
  std::printf("\nMB/s of the source bytes, ratio = ours / zlib\n");
  std::printf("%-5s %-4s %10s %10s %7s %10s %10s %7s %9s\n", "level", "zlib", "ours enc",
              "zlib enc", "ratio", "ours dec", "zlib dec", "ratio", "stored");
  for (int level : {0, 1, 2, 3, 4}) {
    const int zlibLevel = TCompAlgo_Zlib::ZlibLevel(static_cast<uint8_t>(level));
    TCompAlgo_Zlib algo;
    algo.SetLevel(level);
    // Connected as a database's managers connect them.
    algo.OnEncodeProgress = [](int) {};
    algo.OnDecodeProgress = [](int) {};
    TMemoryStream source(data), encoded, decoded;

    const auto* input = reinterpret_cast<const Bytef*>(data.data());
    std::vector<Bytef> packed(compressBound(kBufferSize));
    uLongf packedLength = 0;
    std::vector<Bytef> unpacked(kBufferSize);
    const TRates enc = CompareRates(
        kBufferSize,
        [&] {
          encoded.Clear();
          algo.EncodeStream(source, encoded, -1);
        },
        [&] {
          packedLength = packed.size();
          if (compress2(packed.data(), &packedLength, input, kBufferSize, zlibLevel) != Z_OK) {
            std::abort();
          }
        });
    const TRates dec = CompareRates(
        kBufferSize,
        [&] {
          decoded.Clear();
          algo.DecodeStream(encoded, decoded, -1);
        },
        [&] {
          uLongf length = unpacked.size();
          if (uncompress(unpacked.data(), &length, packed.data(), packedLength) != Z_OK) {
            std::abort();
          }
        });
    if (decoded.ToString() != data) std::abort();
    std::printf("%-5d %-4d %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f %9lld\n", level, zlibLevel,
                enc.ours, enc.theirs, enc.ours / enc.theirs, dec.ours, dec.theirs,
                dec.ours / dec.theirs, static_cast<long long>(encoded.Size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) gSeconds = std::atof(argv[1]);
  gcry_check_version(nullptr);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  CipherTable();
  ValuesTable();
  ZlibTable();
  return 0;
}
