/*
 * Tests the low-level tile coding helpers: unsigned and signed varint readers at 32 and 64 bits,
 * the interleaved position code and its deinterleave tables, the tile file head byte and box, and
 * the stored-tile readers. The stored-tile readers turn a flag byte plus raw or LZMA-packed bytes
 * into a tile body. Bytes keeps a vector alive beside a MemoryStream over it. LZMA containers are
 * built with lzmaCompressBuffer, and the tests check round trips as well as refusals of truncated,
 * damaged, oversized or missing input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/data/formats/StoredTileFile.h"
#include "shared/vxcc/data/formats/TileFileHeader.h"
#include "shared/vxcc/data/formats/Varint.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// data is declared before stream, so it is constructed first and the stream points into its filled
// buffer. Swapping the two members would build the stream over an empty vector.
struct Bytes {
  std::vector<uint8_t> data;
  MemoryStream stream;
  explicit Bytes(std::vector<uint8_t> bytes)
      : data(std::move(bytes)), stream(data.data(), data.size()) {}
};

// Each case is read from two fresh streams: readVarint64 must consume every byte, and readVarint32
// keeps only the low 32 bits. For example, 0x80 0x01 is a low group 0 with the continue bit and
// then a group 1, giving 1 << 7 = 128.
TEST(TileCodingTest, UnsignedVarintsKeepTheirWidth) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint64_t value64;
    uint32_t value32;
  };
  const std::vector<Case> cases = {
      {{0x00}, 0, 0},
      {{0x7F}, 127, 127},
      {{0x80, 0x01}, 128, 128},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu, 0xFFFFFFFFu},
      // Bit 32 falls outside a 32-bit varint and is dropped.
      {{0x80, 0x80, 0x80, 0x80, 0x10}, uint64_t{1} << 32, 0},
      // Ten bytes: only bit 63 of the last group fits; higher groups are dropped.
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, ~uint64_t{0}, 0xFFFFFFFFu},
      // Groups far beyond bit 63 are read and dropped without an oversized shift.
      {{0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7F}, 1, 1},
  };
  for (const Case& c : cases) {
    Bytes a(c.bytes);
    uint64_t v64 = 0;
    ASSERT_TRUE(readVarint64(a.stream, v64));
    EXPECT_EQ(v64, c.value64);
    EXPECT_EQ(a.stream.remaining(), 0u);
    Bytes b(c.bytes);
    uint32_t v32 = 0;
    ASSERT_TRUE(readVarint32(b.stream, v32));
    EXPECT_EQ(v32, c.value32);
  }
}

// The sign comes from bit 6 of the final group: 0x40 reads as -64 and 0x3F as 63. 64 needs two
// bytes, 0xC0 0x00, because its low group alone would read as negative.
TEST(TileCodingTest, SignedVarintsExtendFromTheLastGroup) {
  struct Case {
    std::vector<uint8_t> bytes;
    int64_t value;
  };
  const std::vector<Case> cases = {
      {{0x7F}, -1},
      {{0x40}, -64},
      {{0x3F}, 63},
      {{0xC0, 0x00}, 64},
      {{0x80, 0x7F}, -128},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7F}, INT64_MIN},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, INT64_MAX},
  };
  for (const Case& c : cases) {
    Bytes a(c.bytes);
    int64_t value = 0;
    ASSERT_TRUE(readSignedVarint64(a.stream, value));
    EXPECT_EQ(value, c.value);
  }
  Bytes small({0x7F});
  int32_t value32 = 0;
  ASSERT_TRUE(readSignedVarint32(small.stream, value32));
  EXPECT_EQ(value32, -1);
}

// A continue bit with no following byte fails, and the stream is still left at its end.
TEST(TileCodingTest, AVarintCutByTheDataEndIsAnError) {
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{}, std::vector<uint8_t>{0x80}, std::vector<uint8_t>{0xFF, 0xFF}}) {
    Bytes a(bytes);
    uint64_t unsignedValue = 0;
    EXPECT_FALSE(readVarint64(a.stream, unsignedValue));
    EXPECT_EQ(a.stream.remaining(), 0u);
    Bytes b(bytes);
    int64_t signedValue = 0;
    EXPECT_FALSE(readSignedVarint64(b.stream, signedValue));
  }
}

// positionCode puts x in the odd bit positions and y in the even ones: (1, 0) gives 2, (0, 1)
// gives 1, and (3, 0) gives binary 1010 = 10. A negative x fills every odd bit, hence the
// alternating pattern.
TEST(TileCodingTest, PositionCodesInterleaveXAboveY) {
  EXPECT_EQ(positionCode(1, 0), 2u);
  EXPECT_EQ(positionCode(0, 1), 1u);
  EXPECT_EQ(positionCode(3, 0), 10u);
  EXPECT_EQ(positionCode(-1, 0), 0xAAAAAAAAAAAAAAAAull);
  int32_t x = 0;
  int32_t y = 0;
  // The tables are built before any lookup in this test.
  BitDeinterleaveTables::build();
  EXPECT_TRUE(BitDeinterleaveTables::isBuilt());
  BitDeinterleaveTables::deinterleave(0x03, x, y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  // oddBits gathers the four odd-position bits of a byte into a nibble: 0xAA has all four set,
  // giving 0xF, and no even bits, so evenBits gives 0.
  EXPECT_EQ(BitDeinterleaveTables::oddBits(0xAA), 0xF);
  EXPECT_EQ(BitDeinterleaveTables::evenBits(0xAA), 0);
  for (const auto& [px, py] :
       {std::pair{0, 0}, std::pair{(1 << 25) - 1, 12345}, std::pair{(1 << 28) - 1, (1 << 28) - 1},
        std::pair{8771234, 5932101}}) {
    BitDeinterleaveTables::deinterleave(positionCode(px, py), x, y);
    EXPECT_EQ(x, px);
    EXPECT_EQ(y, py);
  }
  // Byte 7 is ignored: coordinates keep 28 bits.
  BitDeinterleaveTables::deinterleave(positionCode(1 << 28, 1 << 29), x, y);
  // 1 << 28 and 1 << 29 land in byte 7 of the code, so both come back as 0.
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Any code, byte 7 and all, comes apart as the byte tables take it apart.
  std::mt19937_64 random(7);
  for (int i = 0; i < 10000; ++i) {
    const uint64_t code = random();
    int32_t byTables[2] = {0, 0};
    for (int k = 0; k < 7; ++k) {
      const auto byte = static_cast<uint8_t>(code >> (8 * k));
      byTables[0] |= BitDeinterleaveTables::oddBits(byte) << (4 * k);
      byTables[1] |= BitDeinterleaveTables::evenBits(byte) << (4 * k);
    }
    BitDeinterleaveTables::deinterleave(code, x, y);
    ASSERT_EQ(x, byTables[0]) << std::hex << code;
    ASSERT_EQ(y, byTables[1]) << std::hex << code;
  }
}

// 0x83 reads as major version 3 with hasExtendedHead set. The box is four little-endian int32
// values x0, y0, x1, y1, so FF FF FF 7F is INT32_MAX and 00 00 00 80 is INT32_MIN.
TEST(TileCodingTest, HeadReadsVersionFlagAndBox) {
  Bytes a({0x83, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0x80});
  TileFileHeader head;
  ASSERT_TRUE(head.readHeadByte(a.stream));
  EXPECT_EQ(head.majorVersion, 3);
  EXPECT_TRUE(head.hasExtendedHead);
  ASSERT_TRUE(head.readBox(a.stream));
  EXPECT_EQ(head.x0, 1);
  EXPECT_EQ(head.y0, 2);
  EXPECT_EQ(head.x1, INT32_MAX);
  EXPECT_EQ(head.y1, INT32_MIN);
  // startCode is the position code of (x0, y0) shifted left by two bits.
  EXPECT_EQ(head.startCode(), positionCode(1, 2) << 2);

  Bytes shortBox({0x03, 1, 2, 3});
  ASSERT_TRUE(head.readHeadByte(shortBox.stream));
  // A box needs 16 bytes; with only three left, readBox fails and leaves all three unread.
  EXPECT_FALSE(head.readBox(shortBox.stream));
  EXPECT_EQ(shortBox.stream.remaining(), 3u);
}

// The stored form is flag byte 1 followed by the container that lzmaCompressBuffer produced.
std::vector<uint8_t> lzmaContainer(const std::string& body) {
  MemoryStream packed(64);
  uint32_t length = static_cast<uint32_t>(body.size());
  EXPECT_TRUE(lzmaCompressBuffer(reinterpret_cast<const uint8_t*>(body.data()), length, packed));
  std::vector<uint8_t> stored{1};
  stored.insert(stored.end(), packed.start(), packed.dataEnd());
  return stored;
}

std::string bodyOf(const MemoryStream& body) {
  return std::string(reinterpret_cast<const char*>(body.start()), body.size());
}

TEST(TileCodingTest, StoredTilesDecodeRawAndCompressed) {
  // One body stream is reused across the calls; each decode replaces its contents and leaves
  // position at 0.
  MemoryStream body(16);
  const uint8_t justFlag[] = {0};
  ASSERT_TRUE(decodeStoredTile(justFlag, 1, body));
  EXPECT_EQ(body.size(), 0u);

  const uint8_t raw[] = {0, 'a', 'b', 'c'};
  ASSERT_TRUE(decodeStoredTile(raw, sizeof(raw), body));
  EXPECT_EQ(bodyOf(body), "abc");
  EXPECT_EQ(body.position(), 0u);

  const std::string text(5000, 'x');
  const std::vector<uint8_t> stored = lzmaContainer(text);
  ASSERT_GE(stored.size(), 6u);
  EXPECT_EQ(stored[1], 0x5D);
  ASSERT_TRUE(decodeStoredTile(stored.data(), stored.size(), body));
  EXPECT_EQ(bodyOf(body), text);
  EXPECT_EQ(body.position(), 0u);
}

TEST(TileCodingTest, DamagedStoredTilesAreRefused) {
  MemoryStream body(16);
  EXPECT_FALSE(decodeStoredTile(nullptr, 0, body));
  // A flag of 1 followed by too few container bytes is refused.
  const uint8_t fewProperties[] = {1, 0x5D, 0, 0, 0};
  EXPECT_FALSE(decodeStoredTile(fewProperties, sizeof(fewProperties), body));
  std::vector<uint8_t> stored = lzmaContainer(std::string(3000, 'q') + "tail");
  // Bytes from offset 7 on are scrambled. Decoding may fail or succeed, but a success must not
  // give back the original text.
  for (size_t i = 7; i < stored.size(); ++i) {
    stored[i] ^= 0x5A;
  }
  MemoryStream damaged(16);
  const bool decoded = decodeStoredTile(stored.data(), stored.size(), damaged);
  if (decoded) {
    EXPECT_NE(bodyOf(damaged), std::string(3000, 'q') + "tail");
  }
}

TEST(TileCodingTest, ExpansionOverTheTileLimitFails) {
  // One byte over kTileBucketBytes of zeros packs to under 100000 bytes, yet decoding must fail
  // because the expansion passes the tile limit.
  const std::string bomb(DecodeLimits::kTileBucketBytes + 1, '\0');
  const std::vector<uint8_t> stored = lzmaContainer(bomb);
  ASSERT_LT(stored.size(), 100000u);
  MemoryStream body(16);
  EXPECT_FALSE(decodeStoredTile(stored.data(), stored.size(), body));
}

TEST(TileCodingTest, StoredTileFilesAreReadWhole) {
  ScratchFolder folder;
  MemoryStream body(16);
  // A missing file, an empty file and a folder path all fail; only a complete stored file decodes.
  EXPECT_FALSE(readStoredTileFile(folder / "missing.rng", body));
  { std::ofstream(folder / "empty.rng", std::ios::binary); }
  EXPECT_FALSE(readStoredTileFile(folder / "empty.rng", body));
  const std::vector<uint8_t> stored = lzmaContainer("road tile body");
  std::ofstream(folder / "1.rng", std::ios::binary)
      .write(reinterpret_cast<const char*>(stored.data()),
             static_cast<std::streamsize>(stored.size()));
  ASSERT_TRUE(readStoredTileFile(folder / "1.rng", body));
  EXPECT_EQ(bodyOf(body), "road tile body");
  EXPECT_FALSE(readStoredTileFile(folder.path(), body));
}

}  // namespace
