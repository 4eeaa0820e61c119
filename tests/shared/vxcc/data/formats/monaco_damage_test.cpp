// The decoders over damaged copies of the compiled Monaco data: every answer is allowed,
// a crash or a read past the data is not (the sanitizers watch).

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/data/formats/StoredTileFile.h"
#include "shared/vxcc/data/access/TileIndexTree.h"

namespace {

namespace fs = std::filesystem;

// The data root comes from YPK_DATA_DIR. When the variable is unset, the empty prefix leaves a
// path relative to the working directory.
fs::path versionFolder() {
  const char* dataDir = std::getenv("YPK_DATA_DIR");
  return fs::path(dataDir != nullptr ? dataDir : "") / "maps" / "v1" / "20150413";
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which the
// tree test asserts against.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first, a middle and the last tile of a kind.
std::vector<fs::path> sampleTiles(const char* extension) {
  // File stems are numeric tile ids. They are sorted as numbers, so the middle pick is the middle
  // id and not the middle name.
  std::vector<uint32_t> ids;
  for (const auto& entry : fs::directory_iterator(versionFolder() / "cache")) {
    if (entry.path().extension() == extension) {
      ids.push_back(static_cast<uint32_t>(std::stoul(entry.path().stem().string())));
    }
  }
  std::sort(ids.begin(), ids.end());
  std::vector<fs::path> paths;
  if (!ids.empty()) {
    // With one or two tiles the indices repeat; a single id gives index 0 three times, so that
    // file is tested three times.
    for (const size_t i : {size_t{0}, ids.size() / 2, ids.size() - 1}) {
      paths.push_back(versionFolder() / "cache" / (std::to_string(ids[i]) + extension));
    }
  }
  return paths;
}

// The decode result is ignored; the test fails only on a crash or on a read that the sanitizers
// catch. Road tiles get option mask 0x19F, and any extension other than .rng and .sng goes to the
// POI decoder.
void decodeBody(const std::string& extension, const std::string& bytes) {
  // The stream is built over a uint8_t copy of the string's bytes.
  std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  MemoryStream stream(copy.data(), copy.size());
  if (extension == ".rng") {
    RoadTile tile;
    tile.decode(stream, 1, 0x19F);
  } else if (extension == ".sng") {
    ShapeTile tile;
    tile.decode(stream, 1);
  } else {
    POITile tile;
    tile.decode(stream, 1, 0);
  }
}

void decodeStored(const std::string& extension, const std::string& bytes) {
  MemoryStream body(0);
  // Only a container that unpacks is handed on to the body decoders.
  if (decodeStoredTile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), body)) {
    decodeBody(extension, std::string(reinterpret_cast<const char*>(body.start()), body.size()));
  }
}

// Every prefix up to 1 KiB, then about 300 spread over the rest.
std::vector<size_t> prefixLengths(size_t size) {
  std::vector<size_t> lengths;
  // For a size of 3000 this gives 0 through 1023, then steps of 3000 / 300 = 10 from 1024 to 2994.
  // A body under 300 bytes gets step max(1, 0) = 1. The full length itself is never among the
  // lengths.
  for (size_t n = 0; n < size; n += n < 1024 ? 1 : std::max<size_t>(1, size / 300)) {
    lengths.push_back(n);
  }
  return lengths;
}

std::string mutated(const std::string& bytes, std::mt19937& random) {
  std::string out = bytes;
  std::uniform_int_distribution<int> kind(0, 2);
  std::uniform_int_distribution<int> byte(0, 255);
  // Makes one to four edits, each a single bit flip, an inserted random byte or a removed byte.
  // The loop stops early if deletions empty the string.
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && !out.empty(); ++e) {
    const size_t at = random() % out.size();
    switch (kind(random)) {
      case 0:
        out[at] = static_cast<char>(out[at] ^ (1 << (random() % 8)));
        break;
      case 1:
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(byte(random)));
        break;
      default:
        out.erase(at, 1);
        break;
    }
  }
  return out;
}

class MonacoDamageTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MonacoDamageTest, TruncatedAndMutatedTilesDecodeSafely) {
  const std::string extension = GetParam();
  const std::vector<fs::path> samples = sampleTiles(GetParam());
  ASSERT_FALSE(samples.empty()) << "run the monaco_maps target first";
  // A fixed seed brings back the same damaged inputs on every run with the same standard library.
  std::mt19937 random(20150413);
  for (const fs::path& path : samples) {
    SCOPED_TRACE(path.string());
    const std::string stored = readAll(path);
    MemoryStream body(0);
    ASSERT_TRUE(readStoredTileFile(path.string(), body));
    // raw is the unpacked body; the stored bytes are kept for the container cuts below.
    const std::string raw(reinterpret_cast<const char*>(body.start()), body.size());
    for (const size_t n : prefixLengths(raw.size())) {
      decodeBody(extension, raw.substr(0, n));
    }
    // Each LZMA start sets up a 16 MiB dictionary: a few cuts of the container suffice.
    for (const size_t n : {size_t{0}, size_t{1}, size_t{5}, size_t{6}, size_t{14},
                           stored.size() / 2, stored.size() - 1}) {
      decodeStored(extension, stored.substr(0, n));
    }
    // Bodies get 300 mutations but containers only 5, for the same dictionary cost noted above.
    for (int round = 0; round < 300; ++round) {
      decodeBody(extension, mutated(raw, random));
    }
    for (int round = 0; round < 5; ++round) {
      decodeStored(extension, mutated(stored, random));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, MonacoDamageTest, ::testing::Values(".rng", ".sng", ".spt"));

TEST(MonacoTreeDamage, MutatedTreesAnswerQueriesSafely) {
  const fs::path scratch =
      fs::temp_directory_path() / ("monaco_tree_damage_" + std::to_string(::getpid()));
  std::mt19937 random(20150413);
  for (const char* name : {"roads", "shapes", "pois"}) {
    const std::string tree = readAll(versionFolder() / "meta" / name);
    ASSERT_FALSE(tree.empty()) << name;
    for (int round = 0; round < 300; ++round) {
      // The first 100 rounds cut the tree at a random length below its size, possibly zero; the
      // remaining rounds mutate it.
      const std::string damaged =
          round < 100 ? tree.substr(0, random() % tree.size()) : mutated(tree, random);
      // The temporary stream closes at the end of this statement, so the file is complete before
      // loadFromFile reads it.
      std::ofstream(scratch, std::ios::binary | std::ios::trunc) << damaged;
      TileIndexTree index;
      index.loadFromFile(scratch.string());
      std::vector<uint32_t> ids;
      // Both queries span the whole int32 plane so that every surviving entry is visited; their
      // answers are not checked.
      index.query({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 1, 31, ids);
      std::map<uint32_t, uint32_t> entries;
      index.queryEntries({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 31, entries);
    }
  }
  fs::remove(scratch);
}

}  // namespace
