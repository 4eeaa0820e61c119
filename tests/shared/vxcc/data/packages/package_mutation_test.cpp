/*
 * Builds damaged copies of map (.tsm) and texture (.txg) package bytes, writes each to a scratch
 * file and runs the structure check, the open and the reads over it. The damage comes in four
 * kinds: truncations around structural boundaries, count fields set to all ones, offsets moved
 * past the end, and bit flips from fixed-seed generators. No result is asserted, so a test fails
 * only if some variant crashes or trips a sanitizer. The compiled Monaco variants depend on
 * YPK_DATA_DIR and are skipped or left out when those files are absent.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "shared/vxcc/data/packages/MapPackage.h"
#include "shared/vxcc/data/packages/TxgPackageInfo.h"
#include "shared/vxcc/data/packages/TxgPackageInfoWrapper.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/packages/PackageFixture.h"

// Damaged package files must open and read, or fail, without a crash, an out-of-bounds
// access or an allocation sized by a hostile count (the test runs with ASan's allocation
// cap of 512 MiB).
namespace {

// Version passed to every getTile call.
constexpr uint32_t kVersion = 20150413;
// Number of bit-flipped copies made of each synthetic file.
constexpr int kRandomVariants = 600;

// Two text buckets, one road run from tile 10 holding a raw and a compressed body (tiles 10 and
// 11), one road run at 40, one shape at 3 and one POI at 8.
PackageContent mutationContent() {
  PackageContent content;
  // The length argument keeps the trailing zero byte, so bucket 9 holds seven bytes.
  content.texts = {{5, textBucketBody()}, {9, std::string("Avenue\0", 7)}};
  content.roads = {
      {10, {mapc::storedTileBytes(roadBody(0), false), mapc::storedTileBytes(roadBody(5), true)}},
      {40, {mapc::storedTileBytes(roadBody(9), true)}}};
  content.shapes = {{3, {mapc::lzmaContainerBytes(emptyShapeBody())}}};
  content.pois = {{8, {mapc::lzmaContainerBytes(std::string(30, 'p'))}}};
  return content;
}

// Results are ignored and the reads go on even when open fails, so the reader must also cope with
// a package that did not open.
void exercisePackage(const std::string& path) {
  checkPackageFile(path);
  MapPackage package;
  package.open(path);
  // Tile 12 lies just past the two-tile run at 10, and the kind loop tries all four kinds of every
  // id.
  for (uint32_t id : {3u, 8u, 10u, 11u, 12u, 40u}) {
    for (uint32_t kind = 0; kind < 4; ++kind) {
      // The id sits above two kind bits, e.g. id 10 of kind 1 gives key 41.
      const uint32_t key = id << 2 | kind;
      if (package.hasTile(key)) {
        package.getTile(kVersion, key, 0);
      }
    }
  }
  std::string text;
  // Field 4 lies past the last text of the bucket body.
  for (int32_t bucket : {5, 9}) {
    for (int32_t field = 1; field <= 4; ++field) {
      package.readText(bucket, field, text);
    }
  }
}

// Reads the given keys and the first fields of the given buckets, when present.
void exerciseKeys(const std::string& path, const std::vector<uint32_t>& keys,
                  const std::vector<int32_t>& buckets) {
  // The check's answer is ignored, as in exercisePackage.
  checkPackageFile(path);
  MapPackage package;
  package.open(path);
  for (uint32_t key : keys) {
    if (package.hasTile(key)) {
      package.getTile(kVersion, key, 0);
    }
  }
  std::string text;
  for (int32_t bucket : buckets) {
    package.readText(bucket, 1, text);
  }
}

// The file is read directly and also loaded through the registry. Levels 3 to 8 ask below, at and
// above the stored levels 4, 5 and 8, and each read overwrites bytes.
void exerciseTextures(const std::string& folder, const std::string& name) {
  TxgPackageInfo package;
  package.read(folder + name + ".txg");
  TxgPackageInfoWrapper registry;
  registry.loadPackage(folder, name);
  std::vector<uint8_t> bytes;
  for (uint32_t level = 3; level <= 8; ++level) {
    registry.readTile({1, 1, level}, bytes);
    registry.readTile({2, 3, level}, bytes);
  }
}

// Cuts at every given offset and one byte to each side of it.
std::vector<std::string> truncations(const std::string& bytes, const std::vector<size_t>& at) {
  // Offset 8 gives lengths 7, 8 and 9.
  std::vector<std::string> cut;
  for (size_t offset : at) {
    // For offset 0 the first length wraps to SIZE_MAX and is dropped. Any length equal to or
    // beyond the size is dropped too, so the whole file is never repeated here.
    for (size_t length : {offset - 1, offset, offset + 1}) {
      if (length < bytes.size()) {
        cut.push_back(bytes.substr(0, length));
      }
    }
  }
  return cut;
}

// The input must not be empty, since the position range is built from size() - 1. One to six
// single-bit flips are made, and two flips can land on the same bit and cancel.
std::string flipBits(std::string bytes, std::mt19937& random) {
  std::uniform_int_distribution<size_t> position(0, bytes.size() - 1);
  std::uniform_int_distribution<int> bit(0, 7);
  std::uniform_int_distribution<int> flips(1, 6);
  for (int i = flips(random); i > 0; --i) {
    bytes[position(random)] ^= static_cast<char>(1 << bit(random));
  }
  return bytes;
}

// Layout: 48-byte header, two 8-byte text entries, then the road runs from byte 64.
TEST(PackageMutation, DamagedMapPackagesOpenAndReadOrFailCleanly) {
  ScratchFolder folder;
  const std::string path = folder / "m.tsm";
  const std::string good = packageBytes(mutationContent());
  // The undamaged file is exercised too.
  std::vector<std::string> variants{good};

  // Header fields, the text index (two entries), the road runs (head 8 + 4 per tile).
  std::vector<size_t> boundaries = {4, 8, 12, 16, 24, 32, 40, 48, 56, 64};
  const size_t roadIndex = 64;
  // Run one has an 8-byte head and two tiles, so it ends at 64 + 16. The second head ends at 64 +
  // 24, and its one tile ends at 64 + 28.
  for (size_t offset : {roadIndex + 8, roadIndex + 16, roadIndex + 28, good.size()}) {
    boundaries.push_back(offset);
  }
  for (std::string& cut : truncations(good, boundaries)) {
    variants.push_back(std::move(cut));
  }
  // Counts set to all ones, offsets past the end.
  for (size_t at : {kTextCountAt, kRoadCountAt, kShapeCountAt, kPOICountAt, roadIndex + 4,
                    roadIndex + 8, size_t{48 + 4}}) {
    // Beside the four header counts, these are the first run's count, the first body size and the
    // first text bucket's size.
    std::string bad = good;
    putU32(bad, at, 0xFFFFFFFF);
    variants.push_back(bad);
  }
  for (size_t at : {kTextOffsetAt, kRoadOffsetAt, kShapeOffsetAt, kPOIOffsetAt}) {
    std::string bad = good;
    // The same copy is damaged twice; each push_back copies it, so both values end up as variants.
    putU64(bad, at, good.size() + 100);
    variants.push_back(bad);
    putU64(bad, at, UINT64_MAX);
    variants.push_back(bad);
  }
  // A fixed seed gives the same variants on every run.
  std::mt19937 random(0x7E5A);
  for (int i = 0; i < kRandomVariants; ++i) {
    variants.push_back(flipBits(good, random));
  }
  for (const std::string& variant : variants) {
    // Every variant overwrites the same path.
    writeWholeFile(path, variant);
    exercisePackage(path);
  }
}

// Little-endian: bytes 01 02 00 00 give 0x0201. The caller keeps offset + 4 inside bytes.
uint32_t u32At(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
  }
  return value;
}

// The map compiler's Monaco package: truncated at its header fields, its text index end and
// its first road run heads, counts set to all ones, and bits flipped in its indexes.
TEST(PackageMutation, DamagedCompiledMonacoPackageOpensOrFailsCleanly) {
  const char* data = std::getenv("YPK_DATA_DIR");
  const std::string source =
      std::string(data != nullptr ? data : "") + "/packages/monaco/monaco.tsm";
  // Without the compiled file the test is skipped rather than failed.
  if (!std::filesystem::exists(source)) {
    GTEST_SKIP() << "no compiled Monaco package at " << source;
  }
  const std::string good = readWholeFile(source);
  ScratchFolder folder;
  const std::string path = folder / "monaco.tsm";

  // A few present tiles of each kind and the buckets, from the undamaged file.
  std::vector<uint32_t> keys;
  std::vector<int32_t> buckets;
  {
    // Keys and buckets come from the undamaged file, so the damaged reads ask for tiles that
    // really exist.
    writeWholeFile(path, good);
    MapPackage package;
    ASSERT_TRUE(package.open(path));
    // Up to two present ids of each of kinds 0 to 2 among the first 20000.
    for (uint32_t kind = 0; kind < 3; ++kind) {
      int found = 0;
      for (uint32_t id = 0; id < 20000 && found < 2; ++id) {
        if (package.hasTile(id << 2 | kind)) {
          keys.push_back(id << 2 | kind);
          ++found;
        }
      }
    }
    // Up to two present buckets among 0 to 63.
    for (int32_t bucket = 0; bucket < 64 && buckets.size() < 2; ++bucket) {
      if (package.hasTextBucket(bucket)) {
        buckets.push_back(bucket);
      }
    }
  }
  ASSERT_FALSE(keys.empty());

  // The header is 48 bytes and each text entry 8, so three entries end at 72.
  const size_t textIndexEnd = 48 + size_t{u32At(good, kTextCountAt)} * 8;
  std::vector<size_t> boundaries = {4, 8, 12, 16, 24, 32, 40, 48, textIndexEnd};
  size_t head = textIndexEnd;
  // Each run head is 8 bytes with its count at +4, followed by 4 bytes per tile; a count of 5 puts
  // the next head 28 bytes later. The head + 8 test stops before reading a count beyond the file.
  for (int run = 0; run < 8 && head + 8 <= good.size(); ++run) {
    boundaries.push_back(head + 4);
    head += 8 + size_t{u32At(good, head + 4)} * 4;
    boundaries.push_back(head);
  }
  std::vector<std::string> variants = truncations(good, boundaries);
  // textIndexEnd + 4 is the first run's count.
  for (size_t at : {kTextCountAt, kRoadCountAt, kShapeCountAt, kPOICountAt, textIndexEnd + 4}) {
    std::string bad = good;
    putU32(bad, at, 0xFFFFFFFF);
    variants.push_back(bad);
  }
  std::mt19937 random(0x30A);
  // A huge run count can push head past the end, hence the min. The flips land only in the header
  // and the walked indexes, and the rest of the file is appended unchanged.
  const std::string indexPart = good.substr(0, std::min(head, good.size()));
  for (int i = 0; i < 150; ++i) {
    variants.push_back(flipBits(indexPart, random) + good.substr(indexPart.size()));
  }
  for (const std::string& variant : variants) {
    writeWholeFile(path, variant);
    exerciseKeys(path, keys, buckets);
  }
}

TEST(PackageMutation, DamagedTexturePackagesLoadOrAreSkipped) {
  ScratchFolder folder;
  // Region 0 to 2^20 on both axes; entries are row, column, level and bytes.
  const std::string good =
      txgBytes(0, 0, 1 << 20, 1 << 20, {{1, 1, 4, "abc"}, {2, 3, 5, "defg"}, {1, 1, 8, "h"}});
  std::vector<std::string> variants =
      truncations(good, {4, 8, 20, 24, 44, 64, 84, good.size() - 4, good.size()});
  // The count, the first entry's offset (+12) and length (+16), and the second entry's length.
  for (size_t at : {size_t{20}, size_t{24 + 12}, size_t{24 + 16}, size_t{44 + 16}}) {
    std::string bad = good;
    putU32(bad, at, 0xFFFFFFFF);
    variants.push_back(bad);
  }
  std::mt19937 random(0x7C6);
  for (int i = 0; i < kRandomVariants; ++i) {
    variants.push_back(flipBits(good, random));
  }
  // The map compiler's Monaco texture package, when it was compiled.
  const char* data = std::getenv("YPK_DATA_DIR");
  const std::string compiledPath =
      std::string(data != nullptr ? data : "") + "/packages/monaco/monaco.txg";
  // The compiled copies draw from the same generator, after the synthetic ones.
  if (std::filesystem::exists(compiledPath)) {
    const std::string compiled = readWholeFile(compiledPath);
    for (std::string& cut : truncations(compiled, {8, 20, 24, 44, compiled.size() - 4})) {
      variants.push_back(std::move(cut));
    }
    for (int i = 0; i < 300; ++i) {
      variants.push_back(flipBits(compiled, random));
    }
  }
  for (const std::string& variant : variants) {
    writeWholeFile(folder / "t.txg", variant);
    // The folder needs a trailing slash because loadPackage is given the name separately.
    exerciseTextures(folder.path() + "/", "t");
  }
}

}  // namespace
