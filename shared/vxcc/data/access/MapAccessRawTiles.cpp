// Raw tile files for the flat interface: cache file paths of single tiles and of the tiles
// of a box, the fetch, presence and absence tests behind them, and the tile bytes.

#include <string>

#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/base/streams/ReadWholeFile.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/downloads/TextBucketRequests.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"

namespace {

// The kinds are single bits so that getTilesInBoundingBox can take several as one OR-ed mask. A
// text bucket is accepted only by getRawTile.
enum RawTileKind : int32_t {
  kRawPlaces = 1,
  kRawRoads = 2,
  kRawShapes = 4,
  kRawTextBucket = 8,
};

// Name returns the path only. Fetch starts loading and returns the path. Present returns the path
// only when the tile is held. Missing returns the path only when the tile is not held.
enum RawTileMode : int32_t {
  kModeName = 0,
  kModeFetch = 1,
  kModePresent = 2,
  kModeMissing = 3,
};

// Every decoded part a tile can have; the fetch then checks the whole body.
constexpr uint32_t kFullDecode = 0x19F;
// The tree levels covered by a box query, inclusive.
constexpr int32_t kLowestTreeLevel = 1;
constexpr int32_t kHighestTreeLevel = 5;
// Ids share a 32-bit key with two kind bits: a larger id would name another tile.
constexpr int64_t kLargestTileId = (1 << 30) - 1;
constexpr uint8_t kAnyComponent = 255;
constexpr int32_t kFirstTextField = 1;
constexpr std::size_t kCompressedStartCapacity = 65536;
constexpr uint8_t kStoredTileCompressed = 1;

bool isTileKind(int32_t kind) {
  return kind == kRawPlaces || kind == kRawRoads || kind == kRawShapes;
}

// Places map to 0, roads to 1 and every other kind to 2. Callers pass only the three tile kinds.
uint32_t keyKindOf(int32_t kind) {
  return kind == kRawPlaces ? 0 : kind == kRawRoads ? 1 : 2;
}

// Example: road tile id 5 gives 5 << 2 | 1 = 21.
uint32_t tileKey(uint32_t id, int32_t kind) {
  return id << 2 | keyKindOf(kind);
}

// Example: 1073741823 is accepted and 1073741824 is rejected. Negative ids are rejected.
bool isValidId(int64_t id) {
  return id >= 0 && id <= kLargestTileId;
}

// The file's bytes after its flag byte in the engine's LZMA form, behind a byte 1 for a
// road tile; `bytes` is left as it was when the file cannot be read or compressed.
void readRawTileBytes(const std::string& path, int32_t kind, std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> file;
  if (!readWholeFile(path, file)) {
    return;
  }
  if (kind == kRawTextBucket) {
    bytes = std::move(file);
    return;
  }
  MemoryStream compressed(kCompressedStartCapacity);
  // Road tiles get the leading byte 1 in front of the compressed data. Places and shapes get no
  // leading byte.
  if (kind == kRawRoads && !compressed.consume(&kStoredTileCompressed, 1)) {
    return;
  }
  // The first file byte, the flag, is skipped, so only the bytes after it are compressed.
  auto length = static_cast<uint32_t>(file.size() - 1);
  if (!lzmaCompressBuffer(file.data() + 1, length, compressed)) {
    return;
  }
  // `bytes` is replaced only here, after both the read and the compression succeeded.
  bytes.assign(compressed.start(), compressed.dataEnd());
}

// What one slot's raw tile calls share: the version and its file names.
struct RawTileSlot {
  MapVersionRegistry& registry;
  uint32_t version;

  // The tile's cache file path is appended to the version folder path.
  std::string tilePath(uint32_t key) const {
    return registry.getVersionPath(version) + tileCacheFilePath(key);
  }
  std::string bucketPath(uint32_t bucket) const {
    // Example: bucket 12 gives the version's cache path followed by "12.tstext".
    return registry.getCachePath(version) + std::to_string(bucket) + ".tstext";
  }
};

}  // namespace

// `path` is cleared first, so every rejected input ends with an empty path and no bytes read.
void MapAccess::getRawTile(int32_t id, int32_t kindFlag, int32_t mode, std::string& path,
                           std::size_t slot, std::vector<uint8_t>* bytes, uint8_t components) {
  path.clear();
  if (mode < kModeName || mode > kModeMissing ||
      (!isTileKind(kindFlag) && kindFlag != kRawTextBucket) || !isValidId(id) ||
      slot >= kSlotCount || slotVersion(slot) == 0) {
    return;
  }
  const RawTileSlot files{registry_, slotVersion(slot)};
  const auto unsignedId = static_cast<uint32_t>(id);
  const bool textBucket = kindFlag == kRawTextBucket;
  // Text buckets use no tile key. For them the id is the bucket number itself.
  const uint32_t key = textBucket ? 0 : tileKey(unsignedId, kindFlag);
  const std::string filePath = textBucket ? files.bucketPath(unsignedId) : files.tilePath(key);
  // The held test checks the packages and then the disk cache. For a bucket it tries to read the
  // first text field and then discards that text. It runs only in the modes that call it.
  const auto held = [&] {
    if (textBucket) {
      std::string text;
      return packageManager_.readText(files.version, id, kFirstTextField, text) ||
             tileCache_.getText(files.version, id, kFirstTextField, text);
    }
    return packageManager_.hasTile(files.version, key) || tileCache_.hasTile(files.version, key);
  };
  switch (mode) {
    case kModeName:
      path = filePath;
      break;
    case kModeFetch:
      if (textBucket) {
        // A bucket is not requested again while a download for it is pending for any component, or
        // when it is already held.
        if (!isTextBucketPending(files.version, unsignedId, kAnyComponent) && !held()) {
          downloadTextBucket(tileDownloader_, files.version, unsignedId, components);
        }
      } else if (kindFlag == kRawRoads) {
        // Roads go through getRoadTile so that the attribute table is bound. Places are fully
        // decoded and shapes use no options.
        getRoadTile(slot, unsignedId, components, kFullDecode);
      } else {
        fetchTile(slot, key, components, kindFlag == kRawPlaces ? kFullDecode : 0);
      }
      // The path is returned even if the fetch has only been queued. In that case the file may not
      // exist yet and `bytes` stays unchanged.
      path = filePath;
      break;
    case kModePresent:
      if (held()) {
        path = filePath;
      }
      break;
    // This branch is kModeMissing, since the mode range was checked above.
    default:
      if (!held()) {
        path = filePath;
      }
      break;
  }
  if (bytes != nullptr && !path.empty()) {
    readRawTileBytes(path, kindFlag, *bytes);
  }
}

void MapAccess::getTilesInBoundingBox(const TileBox& box, int32_t kindFlags, int32_t mode,
                                      std::vector<std::string>& paths, std::size_t slot,
                                      int32_t roadFilter, uint8_t components) {
  // kindFlags may combine only the three tile bits. A mask of zero passes and lists nothing. Text
  // buckets are not allowed here.
  if (mode < kModeName || mode > kModeMissing ||
      (kindFlags & ~(kRawPlaces | kRawRoads | kRawShapes)) != 0 || box.x0 > box.x1 ||
      box.y0 > box.y1 || slot >= kSlotCount || slotVersion(slot) == 0) {
    return;
  }
  const RawTileSlot files{registry_, slotVersion(slot)};
  std::vector<uint32_t> ids;
  // `paths` is appended to and never cleared, so entries from earlier calls stay.
  for (const int32_t kind : {kRawPlaces, kRawRoads, kRawShapes}) {
    if ((kindFlags & kind) == 0) {
      continue;
    }
    // Getting the tree may load its meta file or request it. An unavailable tree is empty, so its
    // kind adds no paths.
    const TileIndexTree& tree = kind == kRawPlaces  ? getPoisTree(slot)
                                : kind == kRawRoads ? getRoadsTree(slot)
                                                    : getShapesTree(slot);
    ids.clear();
    tree.query(box, kLowestTreeLevel, kHighestTreeLevel, ids);
    for (const uint32_t id : ids) {
      if (!isValidId(id)) {
        continue;
      }
      const uint32_t key = tileKey(id, kind);
      // The held test runs only in the present and missing modes. The short-circuit skips both
      // lookups in the other modes.
      const bool held = mode >= kModePresent && (packageManager_.hasTile(files.version, key) ||
                                                 tileCache_.hasTile(files.version, key));
      bool listed = true;
      if (mode == kModeFetch) {
        if (kind == kRawRoads) {
          getRoadTile(slot, id, components, kFullDecode);
        } else {
          fetchTile(slot, key, components, kind == kRawPlaces ? kFullDecode : 0);
        }
      } else if (mode == kModePresent) {
        listed = held;
        // Road tiles are read from the disk cache first and then from the packages. A tile that
        // neither source can decode is not listed.
        if (held && kind == kRawRoads && roadFilter != 0) {
          // Only the tiles of the wanted format version; nothing is downloaded for this.
          std::shared_ptr<RoadTile> tile = tileCache_.getTile(files.version, key, kFullDecode).road;
          if (!tile) {
            tile = packageManager_.getTile(files.version, key, kFullDecode).road;
          }
          listed = tile && tile->version == roadFilter;
        }
      } else if (mode == kModeMissing) {
        listed = !held;
      }
      if (listed) {
        // In fetch mode every valid id is listed, whatever the fetch returned.
        paths.push_back(files.tilePath(key));
      }
    }
  }
}
