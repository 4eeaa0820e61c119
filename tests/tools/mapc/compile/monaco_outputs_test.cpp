// The map data service tree and the map package download folders that the build writes
// beside the Monaco map version, checked against the local version through the engine's
// decoders. The package and texture package layouts are walked by a reader of this test's
// own, typed from the file layout, not by the writer's code.

#include <gtest/gtest.h>
#include <json/json.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/codecs/GzipUnpack.h"
#include "shared/vxcc/base/codecs/InflateBuffer.h"
#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/versions/MapVersionList.h"
#include "shared/vxcc/data/formats/StoredTileFile.h"
#include "shared/vxcc/data/formats/TileBox.h"
#include "tests/tools/mapc/MonacoManifest.h"

namespace {

namespace fs = std::filesystem;

// The version folder name under both the local maps tree and the service tree; the service test
// also expects it as the listed version number and in the meta version file.
constexpr const char* kVersion = "20150413";
// Expected as both the first and the last u32 of every ".txg", read in host byte order by u32At.
constexpr uint32_t kTextureMagic = 0x01ABCDEF;
// The one road tile whose stored body must start with flag byte 0; every other road tile must
// start with 1.
constexpr uint32_t kRawRoadTile = 2;  // named by --raw-roads in the build

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, so
// comparisons against it fail rather than throw.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// memcpy reads four bytes in host byte order without an unaligned access; callers check the bounds
// before calling.
uint32_t u32At(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

uint64_t u64At(const std::string& bytes, size_t offset) {
  uint64_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 8);
  return value;
}

// Copies the stream's bytes into a string so decoded bodies can be compared with file contents by
// EXPECT_EQ.
std::string asString(const MemoryStream& stream) {
  return {reinterpret_cast<const char*>(stream.start()), stream.size()};
}

// The body of a stored tile file (flag byte first) or of a bare LZMA container.
bool decodeStored(const std::string& stored, std::string& body) {
  MemoryStream out(0);
  // On failure body is left untouched and false is returned, so callers assert on the flag before
  // using body.
  if (!decodeStoredTile(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), out)) {
    return false;
  }
  body = asString(out);
  return true;
}

// The container is taken by value because MemoryStream is given a non-const pointer to its bytes.
bool decodeBareLzma(std::string container, std::string& body) {
  MemoryStream source(reinterpret_cast<uint8_t*>(container.data()), container.size());
  MemoryStream out(0);
  if (!lzmaDecompressStream(source, out)) {
    return false;
  }
  body = asString(out);
  return true;
}

// The northwest corner is taken as the minimum corner; flooring it and ceiling the southeast
// corner widens the box outward to whole units so it covers the whole degree rectangle.
TileBox mercatorBox(double west, double south, double east, double north) {
  const vec2<double> northWest = gpsToMercator(west, north);
  const vec2<double> southEast = gpsToMercator(east, south);
  return {
      static_cast<int32_t>(std::floor(northWest.x)), static_cast<int32_t>(std::floor(northWest.y)),
      static_cast<int32_t>(std::ceil(southEast.x)), static_cast<int32_t>(std::ceil(southEast.y))};
}

// One ".tsm" walked from its bytes: 48-byte header (four u32 counts: texts, roads, shapes,
// POIs; four u64 data offsets in the same order), the text index (u32 id, u32 size), then
// road, shape and POI runs (u32 first, u32 count, count u32 sizes).
struct PackageBodies {
  // Keyed by id, so iteration runs in ascending id order; a duplicate id is caught by the emplace
  // check in walkPackage.
  std::map<uint32_t, std::string> sections[4];  // texts, roads, shapes, POIs by id
};

// Reads the counts and offsets, builds the per-section (id, size) lists, then slices the bodies in
// that order; its ASSERTs only return from this function, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE.
void walkPackage(const std::string& file, PackageBodies& bodies) {
  ASSERT_GE(file.size(), 48u);
  uint32_t counts[4];
  uint64_t offsets[4];
  // Counts occupy bytes 0 to 15 and offsets bytes 16 to 47.
  for (int s = 0; s < 4; ++s) {
    counts[s] = u32At(file, 4 * s);
    offsets[s] = u64At(file, 16 + 8 * s);
  }
  size_t at = 48;
  std::vector<std::pair<uint32_t, uint32_t>> entries[4];  // id, size
  // Widening to 64 bits keeps 8 * count from wrapping before it is compared with the file size.
  ASSERT_LE(at + 8 * uint64_t{counts[0]}, file.size());
  for (uint32_t i = 0; i < counts[0]; ++i, at += 8) {
    entries[0].emplace_back(u32At(file, at), u32At(file, at + 4));
  }
  // Sections 1 to 3 store ids as runs: a run with first 5 and count 3, followed by three sizes,
  // gives ids 5, 6 and 7.
  for (int s = 1; s < 4; ++s) {
    for (uint32_t remaining = counts[s]; remaining > 0;) {
      ASSERT_LE(at + 8, file.size());
      const uint32_t first = u32At(file, at);
      const uint32_t count = u32At(file, at + 4);
      at += 8;
      ASSERT_GT(count, 0u);
      ASSERT_LE(count, remaining) << "a run passes its section's count";
      ASSERT_LE(at + 4 * uint64_t{count}, file.size());
      // Runs ascend and are maximal: the next one does not continue the last.
      if (!entries[s].empty()) {
        // After a run ending at id 7 the next run must start at 9 or above, since a run starting
        // at 8 should have been part of the same run.
        EXPECT_GT(first, entries[s].back().first + 1) << "section " << s;
      }
      for (uint32_t i = 0; i < count; ++i, at += 4) {
        entries[s].emplace_back(first + i, u32At(file, at));
      }
      // count was checked not to exceed remaining, so this cannot underflow, and the loop ends
      // after exactly counts[s] ids.
      remaining -= count;
    }
  }
  EXPECT_EQ(offsets[0], at) << "the text data follows the indexes";
  // Bodies lie back to back in entry order, one section after another, so each section's stored
  // offset must equal the running position.
  uint64_t position = at;
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(offsets[s], position) << "section " << s << " follows the one before";
    for (const auto& [id, size] : entries[s]) {
      ASSERT_LE(position + size, file.size());
      EXPECT_TRUE(bodies.sections[s].emplace(id, file.substr(position, size)).second) << id;
      position += size;
    }
  }
  EXPECT_EQ(position, file.size()) << "the file ends at the last POI body";
  // Together with the emplace check, this confirms one body per text index entry.
  EXPECT_EQ(bodies.sections[0].size(), counts[0]);
}

// One ".txg": u32 magic, i32 region x0 y0 x1 y1, u32 N, N entries (u32 row, column, level,
// offset, length), the data, u32 magic.
struct TextureEntry {
  // As stored; the texture test counts row and column from 1 when it derives the covered square.
  uint32_t row, column, level;
  std::string bytes;
};

void walkTexturePackage(const std::string& file, TileBox& region,
                        std::vector<TextureEntry>& entries) {
  // 28 bytes is the least a file can hold: magic, four region values, the count and the trailing
  // magic.
  ASSERT_GE(file.size(), 28u);
  EXPECT_EQ(u32At(file, 0), kTextureMagic);
  EXPECT_EQ(u32At(file, file.size() - 4), kTextureMagic);
  region = {static_cast<int32_t>(u32At(file, 4)), static_cast<int32_t>(u32At(file, 8)),
            static_cast<int32_t>(u32At(file, 12)), static_cast<int32_t>(u32At(file, 16))};
  const uint32_t count = u32At(file, 20);
  // Each entry takes 20 bytes, so the count is bounded by the space between the header and the
  // trailing magic; a 68-byte file allows at most (68 - 28) / 20 = 2 entries.
  ASSERT_LE(count, (file.size() - 28) / 20);
  for (uint32_t i = 0; i < count; ++i) {
    // Entries start at byte 24, right after the count.
    const size_t at = 24 + 20 * size_t{i};
    const uint64_t offset = u32At(file, at + 12);
    const uint64_t length = u32At(file, at + 16);
    // Each body must end before the trailing magic; offset and length are widened so their sum
    // cannot wrap.
    ASSERT_LE(offset + length, file.size() - 4);
    entries.push_back(
        {u32At(file, at), u32At(file, at + 4), u32At(file, at + 8), file.substr(offset, length)});
  }
}

// Level 5, row 12, column 7 gives "L5/row_12/wtxtr_l5_r12_c7.txp".
std::string textureFileName(uint32_t level, uint32_t row, uint32_t column) {
  return "L" + std::to_string(level) + "/row_" + std::to_string(row) + "/wtxtr_l" +
         std::to_string(level) + "_r" + std::to_string(row) + "_c" + std::to_string(column) +
         ".txp";
}

class MonacoOutputsTest : public ::testing::Test {
 protected:
  // Runs once before the suite; every test reads the data folder and the manifest through these
  // static members.
  static void SetUpTestSuite() {
    data_ = monaco_manifest::dataFolder();
    ASSERT_TRUE(monaco_manifest::read(manifest_));
  }

  static fs::path localVersion() { return data_ / "maps" / "v1" / kVersion; }
  static fs::path servedVersion() { return data_ / "mapservice" / "v1" / kVersion; }
  static fs::path packageFolder(const std::string& name) { return data_ / "packages" / name; }

  // The local cache's decoded body of a tile, decoded once for all the packages.
  static const std::string& localBody(const std::string& fileName) {
    // A function-local cache shared by every test in the process; references stay valid because
    // std::map nodes do not move when others are inserted.
    static std::map<std::string, std::string> bodies;
    const auto found = bodies.find(fileName);
    if (found != bodies.end()) {
      return found->second;
    }
    MemoryStream body(0);
    EXPECT_TRUE(readStoredTileFile((localVersion() / "cache" / fileName).string(), body))
        << fileName;
    return bodies[fileName] = asString(body);
  }

  // The manifest's tiles (section 1 roads, 2 shapes, 3 POIs) whose boxes meet `box`.
  static std::set<uint32_t> tilesMeeting(const TileBox& box, int section) {
    // Index 0 is empty so that section numbers match the package sections; section 0 (texts) is
    // never asked for.
    static const char* kinds[] = {"", "road", "shape", "poi"};
    std::set<uint32_t> ids;
    for (const Json::Value& tile : manifest_["tiles"]) {
      const Json::Value& b = tile["box"];
      const TileBox tileBox{b[0].asInt(), b[1].asInt(), b[2].asInt(), b[3].asInt()};
      // Only tiles of the section's kind whose manifest box meets the given box are kept.
      if (tile["kind"].asString() == kinds[section] && tileBox.meets(box)) {
        ids.insert(tile["id"].asUInt());
      }
    }
    return ids;
  }

  // Bodies are decoded and compared with the local version, or, given a package checked
  // that way, compared with its bodies byte for byte.
  static void checkPackage(const std::string& name, const TileBox& box, PackageBodies& bodies,
                           const PackageBodies* checked = nullptr) {
    ASSERT_NO_FATAL_FAILURE(walkPackage(readAll(packageFolder(name) / (name + ".tsm")), bodies));
    static const char* extensions[] = {".tstext", ".rng", ".sng", ".spt"};
    // Section 0 (texts) is checked separately below, so extensions[0] is not used in this loop.
    for (int s = 1; s < 4; ++s) {
      std::set<uint32_t> ids;
      for (const auto& [id, bytes] : bodies.sections[s]) {
        ids.insert(id);
        if (s == 1) {
          // Only road bodies carry the flag byte; shape and POI bodies are bare LZMA.
          EXPECT_EQ(bytes[0], id == kRawRoadTile ? '\0' : '\1') << "road " << id;
        }
        if (checked != nullptr) {
          // at throws if the reference package lacks this id, which gtest reports as a failure.
          EXPECT_EQ(bytes, checked->sections[s].at(id)) << name << " " << id;
          continue;
        }
        std::string body;
        // Roads decode through the stored-tile path, which reads the flag byte; shapes and POIs
        // decode as bare LZMA.
        const bool decoded = s == 1 ? decodeStored(bytes, body) : decodeBareLzma(bytes, body);
        ASSERT_TRUE(decoded) << name << " " << id << extensions[s];
        EXPECT_EQ(body, localBody(std::to_string(id) + extensions[s])) << name << " " << id;
      }
      // The package must hold exactly the manifest tiles that meet the box, no more and no fewer.
      EXPECT_EQ(ids, tilesMeeting(box, s)) << name << " section " << s;
    }
    // Each road tile brings its text bucket, unchanged.
    std::set<uint32_t> buckets;
    for (const auto& [id, bytes] : bodies.sections[0]) {
      buckets.insert(id);
      // Text buckets are compared raw against the local cache, without decoding.
      EXPECT_EQ(bytes, readAll(localVersion() / "cache" / (std::to_string(id) + ".tstext")));
    }
    std::set<uint32_t> roads;
    for (const auto& [id, bytes] : bodies.sections[1]) {
      roads.insert(id);
    }
    // Each text bucket id matches a road tile id, one to one.
    EXPECT_EQ(buckets, roads);
  }

  static fs::path data_;
  static Json::Value manifest_;
};

fs::path MonacoOutputsTest::data_;
Json::Value MonacoOutputsTest::manifest_;

// Arguments are west, south, east and north in degrees.
const TileBox kMonacoBox = mercatorBox(7.349, 43.71, 7.491, 43.77);

TEST_F(MonacoOutputsTest, MonacoPackageHoldsEveryTileMeetingItsBoxInServiceForm) {
  PackageBodies monaco;
  // Checks the package's bodies against the local version and the manifest.
  checkPackage("monaco", kMonacoBox, monaco);
  EXPECT_FALSE(monaco.sections[1].empty());
  EXPECT_FALSE(monaco.sections[2].empty());
  EXPECT_FALSE(monaco.sections[3].empty());
  // The package folder files must be byte-identical to their copies in the service tree.
  EXPECT_EQ(readAll(packageFolder("monaco") / "monaco.tsm"),
            readAll(servedVersion() / "package" / "monaco.tsm"));
  EXPECT_EQ(readAll(packageFolder("monaco") / "monaco.txg"),
            readAll(servedVersion() / "package" / "textures" / "monaco.txg"));
}

TEST_F(MonacoOutputsTest, TenStripsTogetherHoldTheMonacoPackage) {
  PackageBodies monaco;
  ASSERT_NO_FATAL_FAILURE(checkPackage("monaco", kMonacoBox, monaco));
  std::set<std::pair<int, uint32_t>> fromStrips;
  std::set<uint64_t> sizes;
  for (int strip = 0; strip < 10; ++strip) {
    // Ten strips of 0.0142 degrees span 0.142 degrees, so strip 9 ends at 7.491, the Monaco box's
    // east edge; strip 3, for example, runs from 7.3916 to 7.4058.
    const double west = 7.349 + 0.0142 * strip;
    const std::string name = "strip" + std::to_string(strip);
    PackageBodies bodies;
    ASSERT_NO_FATAL_FAILURE(
        checkPackage(name, mercatorBox(west, 43.71, west + 0.0142, 43.77), bodies));
    // Collects the .tsm file sizes, which are compared after the loop.
    sizes.insert(fs::file_size(packageFolder(name) / (name + ".tsm")));
    for (int s = 1; s < 4; ++s) {
      for (const auto& [id, bytes] : bodies.sections[s]) {
        fromStrips.emplace(s, id);
      }
    }
  }
  std::set<std::pair<int, uint32_t>> whole;
  for (int s = 1; s < 4; ++s) {
    for (const auto& [id, bytes] : monaco.sections[s]) {
      whole.emplace(s, id);
    }
  }
  // The union of the strips' tiles must equal the whole package's tiles.
  EXPECT_EQ(fromStrips, whole);
  // At least two different .tsm sizes show that the strips are not all the same package.
  EXPECT_GT(sizes.size(), 1u) << "the strips hold different tiles";
}

TEST_F(MonacoOutputsTest, TexturePackageIndexesTheLevelFourToSevenTilesOverItsBox) {
  const std::string file = readAll(packageFolder("monaco") / "monaco.txg");
  TileBox region;
  std::vector<TextureEntry> entries;
  ASSERT_NO_FATAL_FAILURE(walkTexturePackage(file, region, entries));
  EXPECT_EQ(region, kMonacoBox);
  std::set<uint32_t> levels;
  size_t singleFiles = 0;
  // Counts every .txp under the package folder, including the level and row subfolders.
  for (const auto& entry : fs::recursive_directory_iterator(packageFolder("monaco"))) {
    singleFiles += entry.is_regular_file() && entry.path().extension() == ".txp";
  }
  EXPECT_EQ(singleFiles, entries.size());
  for (const TextureEntry& entry : entries) {
    levels.insert(entry.level);
    // The side of a level's square: level 4 gives 2^18 = 262,144 units and level 7 gives 2^15 =
    // 32,768.
    const int64_t side = int64_t{1} << (22 - entry.level);
    // Columns and rows count from 1, so column 1 covers x from 0 to side.
    const TileBox square{static_cast<int32_t>((entry.column - 1) * side),
                         static_cast<int32_t>((entry.row - 1) * side),
                         static_cast<int32_t>(entry.column * side),
                         static_cast<int32_t>(entry.row * side)};
    EXPECT_TRUE(square.meets(region));
    const std::string name = textureFileName(entry.level, entry.row, entry.column);
    EXPECT_EQ(entry.bytes, readAll(packageFolder("monaco") / name)) << name;
    EXPECT_EQ(entry.bytes, readAll(data_ / "mapservice" / "v1" / "textures" / "v1" / name)) << name;
    std::vector<uint8_t> payload;
    inflateBuffer(reinterpret_cast<const uint8_t*>(entry.bytes.data()), entry.bytes.size(), payload,
                  DecodeLimits::kTileBucketBytes);
    // 65,536 bytes is 512 rows of 128 bytes, four 2-bit pixels per byte: a 512 by 512 image.
    ASSERT_EQ(payload.size(), 65536u) << name;
    // Land at the middle of Monaco; outside the box the world's land of the shoreline data:
    // France north of Èze, the open sea south of Monaco.
    const auto pixel = [&](double x, double y) {
      // Scales the offset inside the square to pixels 0 to 511; px / 4 picks the byte and px % 4
      // the 2-bit slot, lowest bits first, so px 6 reads byte 1 at shift 4.
      const int px = static_cast<int>((x - square.x0) * 512 / side);
      const int py = static_cast<int>((y - square.y0) * 512 / side);
      return (payload[py * 128 + px / 4] >> (2 * (px % 4))) & 3;
    };
    const struct {
      double longitude;
      double latitude;
      int land;
    } places[] = {{7.42, 43.74, 1}, {7.35, 43.80, 1}, {7.42, 43.69, 0}};
    for (const auto& place : places) {
      const vec2<double> at = gpsToMercator(place.longitude, place.latitude);
      // A one-point box tests whether this square covers the place; places outside the square are
      // skipped.
      if (square.meets({static_cast<int32_t>(at.x), static_cast<int32_t>(at.y),
                        static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)})) {
        EXPECT_EQ(pixel(at.x, at.y), place.land) << name << " at " << place.latitude;
      }
    }
  }
  // The package must hold at least one tile of each of levels 4 to 7 and none of any other level.
  EXPECT_EQ(levels, (std::set<uint32_t>{4, 5, 6, 7}));
}

TEST_F(MonacoOutputsTest, PackagesCarryAnEmptySearchIndexInTheirFolderAndTheServiceTree) {
  // The expected 18-byte index file; the length is given explicitly because the literal contains
  // NUL bytes.
  const std::string header(
      "\0\0"
      "\0\0\0\0"
      "\0\0\0\0"
      "\x12\0\0\0"
      "\0\0\0\0",
      18);
  // The package folder and the service tree must hold the same index file and an empty data file.
  for (const fs::path& folder :
       {data_ / "packages" / "monaco", servedVersion() / "package" / "nb_files"}) {
    EXPECT_EQ(readAll(folder / "monaco.vxi"), header) << folder;
    EXPECT_TRUE(fs::exists(folder / "monaco.vxi.dat")) << folder;
    EXPECT_EQ(fs::file_size(folder / "monaco.vxi.dat"), 0u) << folder;
  }
  // Strip packages get an index file too; only its existence is checked.
  EXPECT_TRUE(fs::exists(data_ / "packages" / "strip3" / "strip3.vxi"));
}

TEST_F(MonacoOutputsTest, ServiceTreeHoldsTheLocalFilesInTheirWireForms) {
  // The kit asks for the list under a name of its own; both names hold the same list.
  EXPECT_EQ(readAll(data_ / "mapservice" / "v1" / "version3_public_sdk_iOS_2_5_1.txt"),
            readAll(data_ / "mapservice" / "v1" / "version.txt"));
  std::vector<MapVersionRecord> records =
      parseMapVersionList(readAll(data_ / "mapservice" / "v1" / "version.txt"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].version, 20150413u);
  EXPECT_EQ(records[0].minimumRevision, 23000u);
  // rfind with position 0 returns 0 only when the base URL starts with the given prefix.
  EXPECT_EQ(records[0].baseURL.rfind("http://127.0.0.1", 0), 0u);

  for (const char* name :
       {"roads", "shapes", "pois", "attributes", "elevations", "bikeAttributes"}) {
    // Each meta file is gzipped in the service tree and must unpack to the local meta file.
    const std::string gz = readAll(servedVersion() / "meta" / (std::string(name) + ".gz"));
    MemoryStream plain(0);
    ASSERT_TRUE(gunzipBuffer(gz.data(), gz.size(), plain)) << name;
    EXPECT_EQ(asString(plain), readAll(localVersion() / "meta" / name)) << name;
  }
  EXPECT_EQ(readAll(servedVersion() / "meta" / "version.txt"), "20150413\n");
  // The service tree's meta version file is plain text, with no gzipped copy.
  EXPECT_FALSE(fs::exists(servedVersion() / "meta" / "version.txt.gz"));

  std::set<std::string> localNames;
  for (const auto& entry : fs::directory_iterator(localVersion() / "cache")) {
    localNames.insert(entry.path().filename().string());
  }
  std::set<std::string> servedNames;
  for (const auto& entry : fs::directory_iterator(servedVersion() / "cache")) {
    servedNames.insert(entry.path().filename().string());
  }
  // The service cache must hold exactly the local cache's file names.
  EXPECT_EQ(servedNames, localNames);
  for (const std::string& name : localNames) {
    const std::string served = readAll(servedVersion() / "cache" / name);
    const std::string extension = fs::path(name).extension().string();
    std::string body;
    // Text buckets are copied unchanged, so they are compared raw.
    if (extension == ".tstext") {
      EXPECT_EQ(served, readAll(localVersion() / "cache" / name));
      continue;
    }
    if (extension == ".rng") {
      const bool raw = name == std::to_string(kRawRoadTile) + ".rng";
      ASSERT_FALSE(served.empty());
      EXPECT_EQ(served[0], raw ? '\0' : '\1') << name;
      ASSERT_TRUE(decodeStored(served, body)) << name;
    } else {
      ASSERT_TRUE(decodeBareLzma(served, body)) << name;
    }
    // Served bodies must decode to the same bodies as the local cache files.
    EXPECT_EQ(body, localBody(name)) << name;
  }
}

}  // namespace
