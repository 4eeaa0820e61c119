// Tiles and map texts through the fetch order: tiles from the disk cache, then the
// installed packages, then a queued download; texts from the packages, then the cache.

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/downloads/TextBucketRequests.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"
#include "shared/vxcc/data/formats/TextId.h"

namespace {

// The kind sits in the key's two low bits, and the tile id sits above them.
constexpr uint32_t kPOIKeyKind = 0;
constexpr uint32_t kRoadKeyKind = 1;
constexpr uint32_t kShapeKeyKind = 2;
constexpr uint8_t kAnyComponent = 255;

// Example: shape tile id 5 gives 5 << 2 | 2 = 22.
uint32_t tileKey(uint32_t tileId, uint32_t kind) {
  return tileId << 2 | kind;
}

}  // namespace

// Returns empty for an empty slot or a key already queued for these components. It tries the disk
// cache, then the packages. A miss queues a download and returns empty, so callers retry later.
DecodedTile MapAccess::fetchTile(std::size_t slot, uint32_t key, uint8_t components,
                                 uint32_t options) {
  const uint32_t version = slotVersion(slot);
  if (version == 0 || isTileDownloadQueued(tileDownloader_, version, key, components)) {
    return {};
  }
  if (DecodedTile tile = tileCache_.getTile(version, key, options)) {
    return tile;
  }
  if (DecodedTile tile = packageManager_.getTile(version, key, options)) {
    return tile;
  }
  downloadTile(tileDownloader_, version, key, 0, components, 0);
  return {};
}

std::shared_ptr<RoadTile> MapAccess::getRoadTile(std::size_t slot, uint32_t tileId,
                                                 uint8_t components, uint32_t options) {
  // Once loaded, the attributes test is one atomic load, so it may come before the
  // queued test without slowing the answer for a queued tile.
  const RoadAttributeTable attributes = getAttributes(slot);
  // An empty table means the attributes are not loaded yet. No road tile is returned then, though
  // getAttributes may have requested the file.
  if (attributes.count == 0) {
    return nullptr;
  }
  std::shared_ptr<RoadTile> tile =
      fetchTile(slot, tileKey(tileId, kRoadKeyKind), components, options).road;
  // A tile whose attributes cannot be bound is reported as absent, the same as a tile that is not
  // available.
  if (tile && !tile->bindAttributes(attributes)) {
    return nullptr;
  }
  return tile;
}

std::shared_ptr<POITile> MapAccess::getPOITile(std::size_t slot, uint32_t tileId,
                                               uint8_t components, uint32_t options) {
  return fetchTile(slot, tileKey(tileId, kPOIKeyKind), components, options).poi;
}

std::shared_ptr<ShapeTile> MapAccess::getShapeTile(std::size_t slot, uint32_t tileId,
                                                   uint8_t components) {
  return fetchTile(slot, tileKey(tileId, kShapeKeyKind), components, 0).shape;
}

void MapAccess::cancelTileDownloads(uint32_t tileKind, const std::vector<uint32_t>& entries,
                                    uint8_t components) {
  if (entries.empty()) {
    return;
  }
  // The version comes from the slot named by the low three bits of the first entry, so one call
  // covers the entries of one slot.
  const uint32_t version = slotVersion(entries.front() & 7);
  if (version != 0) {
    tileDownloader_.cancelTileRequests(version, tileKind, entries, components);
  }
}

// The test goes by the bucket's download name, for the given component mask.
bool MapAccess::isTextBucketPending(uint32_t version, uint32_t bucket, uint8_t componentMask) {
  return tileDownloader_.isPending(textBucketDownloadName(version, bucket), componentMask);
}

// Returns true only when the text was copied into `buffer`. `started` is true when a download is
// already pending or was just requested. Packages are read before the disk cache.
bool MapAccess::readTextBucket(std::size_t slot, uint32_t textId, uint8_t components, char* buffer,
                               std::size_t bufferSize, bool& started) {
  started = false;
  const TextId text(textId);
  const uint32_t version = slotVersion(slot);
  if (!text.namesText() || version == 0) {
    return false;
  }
  const auto bucket = static_cast<uint32_t>(text.bucket);
  if (isTextBucketPending(version, bucket, kAnyComponent)) {
    started = true;
    return false;
  }
  if (packageManager_.readText(version, text.bucket, text.number, buffer, bufferSize) ||
      tileCache_.getText(version, text.bucket, text.number, buffer, bufferSize)) {
    return true;
  }
  engineLog(EngineLogModule::MapAccess,
            "TextBucket not in cache, starting DOWNLOAD : bucketid = %d \n", text.bucket);
  downloadTextBucket(tileDownloader_, version, bucket, components);
  started = true;
  return false;
}

// An id that names no text counts as ready and leaves `out` untouched. Otherwise it follows
// readTextBucket, but writes into a string and logs nothing.
bool MapAccess::isTextBucketReady(std::size_t slot, uint32_t textId, uint8_t components,
                                  std::string& out) {
  const TextId text(textId);
  if (!text.namesText()) {
    return true;
  }
  const uint32_t version = slotVersion(slot);
  if (version == 0) {
    return false;
  }
  const auto bucket = static_cast<uint32_t>(text.bucket);
  if (isTextBucketPending(version, bucket, kAnyComponent)) {
    return false;
  }
  if (packageManager_.readText(version, text.bucket, text.number, out) ||
      tileCache_.getText(version, text.bucket, text.number, out)) {
    return true;
  }
  downloadTextBucket(tileDownloader_, version, bucket, components);
  return false;
}
