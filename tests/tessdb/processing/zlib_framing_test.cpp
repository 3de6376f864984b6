// The "ZLIB" framing: both branches, the level mapping, streams made by zlib itself, and damaged
// data.
#include "tessdb/processing/zlib_framing.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tessdb/core/exceptions.h"

namespace tessdb {
namespace {

std::string Int32Bytes(int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  return {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
          static_cast<char>(bits >> 24)};
}

std::string Compressible(size_t length) {
  std::string text;
  while (text.size() < length) text += "record " + std::to_string(text.size() % 97) + "; ";
  text.resize(length);
  return text;
}

std::string Random(size_t length) {
  std::mt19937 random(11);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string ZlibCompress(const std::string& data, int level) {
  uLongf length = compressBound(data.size());
  std::string out(length, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                      reinterpret_cast<const Bytef*>(data.data()), data.size(), level),
            Z_OK);
  out.resize(length);
  return out;
}

std::string Encode(const std::string& data, int level = 1) {
  TCompAlgo_Zlib algo;
  algo.SetLevel(level);
  TMemoryStream source(data), destination;
  algo.EncodeStream(source, destination, -1);
  return destination.ToString();
}

std::string Decode(const std::string& data) {
  TCompAlgo_Zlib algo;
  TMemoryStream source(data), destination;
  algo.DecodeStream(source, destination, -1);
  return destination.ToString();
}

TEST(ZlibFraming, EmptySourceGivesEmptyResult) {
  EXPECT_EQ(Encode(""), "");
  EXPECT_EQ(Decode(""), "");
}

// Every level byte selects its zlib level; the frame holds exactly what zlib produces at that
// level. Sizes above zlib's feeding slice check that slicing does not change the stream.
TEST(ZlibFraming, LevelBytesSelectTheirZlibLevel) {
  const struct {
    int levelByte;
    int zlibLevel;
  } cases[] = {{0, 9}, {1, Z_DEFAULT_COMPRESSION}, {2, 1}, {3, 1}, {4, 0}, {255, 0}, {256, 9}};
  const std::string data = Compressible(200000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levelByte);
    EXPECT_EQ(TCompAlgo_Zlib::ZlibLevel(static_cast<uint8_t>(c.levelByte)), c.zlibLevel);
    const std::string encoded = Encode(data, c.levelByte);
    if (c.zlibLevel == 0) {
      // Stored deflate blocks are never smaller than the data: the plain branch.
      EXPECT_EQ(encoded, Int32Bytes(-200000) + data);
    } else {
      EXPECT_EQ(encoded, Int32Bytes(200000) + ZlibCompress(data, c.zlibLevel));
    }
    EXPECT_EQ(Decode(encoded), data);
  }
  TCompAlgo_Zlib algo;
  EXPECT_EQ(algo.GetLevel(), 1);
  algo.SetLevel(258);
  EXPECT_EQ(algo.GetLevel(), 2);
}

TEST(ZlibFraming, DataThatDoesNotShrinkIsStoredPlain) {
  for (size_t length : {1, 7, 1000}) {
    const std::string data = Random(length);
    const std::string encoded = Encode(data);
    EXPECT_EQ(encoded, Int32Bytes(-static_cast<int32_t>(length)) + data);
    EXPECT_EQ(Decode(encoded), data);
  }
}

TEST(ZlibFraming, DecodesStreamsMadeByZlib) {
  const std::string data = Compressible(70000);
  for (int level : {0, 1, 6, 9}) {
    EXPECT_EQ(Decode(Int32Bytes(70000) + ZlibCompress(data, level)), data);
  }
  // Exactly the announced number of bytes is taken, even when the zlib data holds more.
  EXPECT_EQ(Decode(Int32Bytes(10) + ZlibCompress(data, 6)), data.substr(0, 10));
}

TEST(ZlibFraming, DamagedData) {
  const std::string data = Compressible(70000);
  const std::string zlibData = ZlibCompress(data, 6);
  const struct {
    std::string name, encoded;
    bool streamError;  // else the zlib wrapper's "error"
  } cases[] = {
      {"truncated zlib data", Int32Bytes(70000) + zlibData.substr(0, zlibData.size() / 2), true},
      {"zlib data ends before the announced length", Int32Bytes(70001) + zlibData, true},
      {"no zlib data at all", Int32Bytes(5), true},
      {"length cut short", std::string("\x10\x00", 2), true},
      {"not zlib data", Int32Bytes(100) + std::string(40, 'x'), false},
      {"corrupt deflate data", Int32Bytes(70000) + zlibData.substr(0, 2) + std::string(50, '\xFF'),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Decode(c.encoded);
      ADD_FAILURE() << "no error";
    } catch (const EStreamError& e) {
      EXPECT_TRUE(c.streamError);
      EXPECT_EQ(e.Message(), "Stream read error");
    } catch (const ECompressionError& e) {
      EXPECT_FALSE(c.streamError);
      EXPECT_EQ(e.Message(), "error");
    }
  }
}

// A size of 0 or more takes that many bytes from the current position; progress ends at 100.
TEST(ZlibFraming, SizedStreamsAndProgress) {
  const std::string data = Compressible(300000);
  TCompAlgo_Zlib algo;
  std::vector<int> encodeProgress, decodeProgress;
  algo.OnEncodeProgress = [&](int percent) { encodeProgress.push_back(percent); };
  algo.OnDecodeProgress = [&](int percent) { decodeProgress.push_back(percent); };
  TMemoryStream source("header" + data + "trailer"), encoded;
  source.SetPosition(6);
  algo.EncodeStream(source, encoded, static_cast<int64_t>(data.size()));
  TMemoryStream framed("xx" + encoded.ToString() + "junk"), decoded;
  framed.SetPosition(2);
  algo.DecodeStream(framed, decoded, encoded.Size());
  EXPECT_EQ(decoded.ToString(), data);
  ASSERT_FALSE(encodeProgress.empty());
  ASSERT_FALSE(decodeProgress.empty());
  EXPECT_EQ(encodeProgress.back(), 100);
  EXPECT_EQ(decodeProgress.back(), 100);
  EXPECT_TRUE(std::is_sorted(decodeProgress.begin(), decodeProgress.end()));
  EXPECT_GT(decodeProgress.size(), 2u);
}

// A stream that is not a memory stream, so that the framing reads and writes it only through
// Read, Write and Seek.
class TPlainStream : public TStream {
 public:
  explicit TPlainStream(std::string bytes = {}) : memory_(std::move(bytes)) {}
  int64_t Read(void* buffer, int64_t count) override { return memory_.Read(buffer, count); }
  int64_t Write(const void* buffer, int64_t count) override { return memory_.Write(buffer, count); }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return memory_.Seek(offset, origin); }
  void SetSize(int64_t size) override { memory_.SetSize(size); }
  std::string ToString() const { return memory_.ToString(); }

 private:
  TMemoryStream memory_;
};

// Letters from a small alphabet: zlib shrinks them to about half, so the zlib data of a few
// hundred kilobytes spans many of the framing's output pieces.
std::string HalfCompressible(size_t length) {
  std::mt19937 random(5);
  std::string text(length, '\0');
  for (char& c : text) c = static_cast<char>('a' + random() % 16);
  return text;
}

// Either branch, with data longer than the framing's pieces, gives the same frame whether the
// streams are memory streams or not; the frame goes to the destination's position and decoding
// writes at the destination's position, leaving the bytes after what it wrote as they were.
TEST(ZlibFraming, AnyStreamsAndPositions) {
  const struct {
    std::string name, data;
    int levelByte;
  } cases[] = {
      {"compressed", HalfCompressible(300000), 2},
      {"compressed at best", HalfCompressible(150000), 0},
      {"stored at level 0", HalfCompressible(100000), 4},
      {"does not shrink", Random(200000), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int zlibLevel = TCompAlgo_Zlib::ZlibLevel(static_cast<uint8_t>(c.levelByte));
    const std::string compressed = ZlibCompress(c.data, zlibLevel);
    const std::string frame = compressed.size() < c.data.size()
                                  ? Int32Bytes(static_cast<int32_t>(c.data.size())) + compressed
                                  : Int32Bytes(-static_cast<int32_t>(c.data.size())) + c.data;
    EXPECT_EQ(Encode(c.data, c.levelByte), frame);

    TCompAlgo_Zlib algo;
    algo.SetLevel(c.levelByte);
    std::vector<int> progress;
    algo.OnEncodeProgress = [&](int percent) { progress.push_back(percent); };
    TPlainStream plainSource(c.data), plainEncoded("head");
    plainEncoded.Seek(0, TSeekOrigin::soEnd);
    algo.EncodeStream(plainSource, plainEncoded, -1);
    EXPECT_EQ(plainEncoded.ToString(), "head" + frame);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 100), 1);

    const std::string after(c.data.size() + 100, '#');
    TMemoryStream memorySource(frame), memoryDecoded("abc" + after);
    memoryDecoded.SetPosition(3);
    algo.DecodeStream(memorySource, memoryDecoded, -1);
    EXPECT_EQ(memoryDecoded.Position(), static_cast<int64_t>(3 + c.data.size()));
    EXPECT_EQ(memoryDecoded.ToString(), "abc" + c.data + after.substr(c.data.size()));

    TPlainStream plainFrame(frame), plainDecoded;
    algo.DecodeStream(plainFrame, plainDecoded, -1);
    EXPECT_EQ(plainDecoded.ToString(), c.data);
  }
}

// Decoding that fails part way leaves the destination holding exactly what was produced, also
// when the damaged length announces far more than the data can hold.
TEST(ZlibFraming, FailedDecodeLeavesWhatWasProduced) {
  const std::string data = HalfCompressible(200000);
  const std::string zlibData = ZlibCompress(data, 6);
  for (int32_t announced : {300000, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(announced);
    TCompAlgo_Zlib algo;
    TMemoryStream source(Int32Bytes(announced) + zlibData), destination("xy");
    destination.SetPosition(2);
    EXPECT_THROW(algo.DecodeStream(source, destination, -1), EStreamError);
    EXPECT_EQ(destination.ToString(), "xy" + data);
    EXPECT_EQ(destination.Position(), static_cast<int64_t>(2 + data.size()));
  }
}

}  // namespace
}  // namespace tessdb
