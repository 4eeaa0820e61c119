// The search trees and attribute tables of the loaded map versions, loaded on first use.

#include <unistd.h>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/streams/ReadWholeFile.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"

namespace {

// Selects which downloader call fetches a missing meta file. The roads tree and both attribute
// tables share the core request.
enum class MetaRequest { kCore, kShapes, kPois };

// One row per meta item: the file name appended to the version's meta path, the label used in the
// load log line, and the download request that fetches it.
struct MetaItemFile {
  const char* name;
  const char* label;  // as the load line names it
  MetaRequest request;
};

// Rows are found by the numeric value of SlotMetaItem, so their order must follow that enum.
constexpr MetaItemFile kMetaItemFiles[kSlotMetaItemCount] = {
    {"roads", "roads tree", MetaRequest::kCore},
    {"shapes", "shapes tree", MetaRequest::kShapes},
    {"pois", "pois tree", MetaRequest::kPois},
    {"attributes", "attributes", MetaRequest::kCore},
    {"bikeAttributes", "bike attributes", MetaRequest::kCore},
};

// Precondition: item is one of the enum's listed values, since the value is used directly as the
// row index.
const MetaItemFile& fileOf(SlotMetaItem item) {
  return kMetaItemFiles[static_cast<std::size_t>(item)];
}

// Stands in for the tree of a slot that is empty, unloaded or out of range, so that a
// reader never sees a slot's tree while another thread fills it.
const TileIndexTree& emptyTree() {
  // It is allocated once and never freed, so references handed out stay valid even while statics
  // are being destroyed at exit.
  static const TileIndexTree* const tree = new TileIndexTree();
  return *tree;
}

// Only starts a request. Whether the file arrives later is seen by the next loadMetaItem call
// finding it on disk.
void requestMetaFile(TileDownloader& downloader, uint32_t version, SlotMetaItem item) {
  switch (fileOf(item).request) {
    case MetaRequest::kCore:
      downloader.downloadMetadata(version);
      break;
    case MetaRequest::kShapes:
      downloader.downloadShapeMetadata(version);
      break;
    case MetaRequest::kPois:
      downloader.downloadPOIMetadata(version);
      break;
  }
}

// Whole 8-byte records of the file; damaged when it holds less than one record or more
// than the meta file limit.
FileLoadResult loadAttributeRecords(const std::string& path, std::vector<uint8_t>& records) {
  // A negative size means the size could not be read, which is treated like a failed read rather
  // than as damage.
  const int64_t size = fileSize(path);
  if (size < 0) {
    return FileLoadResult::kUnreadable;
  }
  // With 8-byte records, a 5-byte file is damaged. A 20-byte file passes this check.
  if (size < static_cast<int64_t>(RoadAttributeTable::kRecordBytes) ||
      static_cast<uint64_t>(size) > DecodeLimits::kMetaFileBytes) {
    return FileLoadResult::kDamaged;
  }
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes)) {
    return FileLoadResult::kUnreadable;
  }
  // The file can change between the size check and the read, so the read length is checked again.
  if (bytes.size() < RoadAttributeTable::kRecordBytes) {
    return FileLoadResult::kDamaged;
  }
  // A trailing partial record is dropped. For example, 20 bytes become 16 bytes, which is two
  // records.
  bytes.resize(bytes.size() - bytes.size() % RoadAttributeTable::kRecordBytes);
  // `records` is replaced only on success. On every failure path the caller's vector is left as it
  // was.
  records = std::move(bytes);
  return FileLoadResult::kLoaded;
}

}  // namespace

// Returns true only when the item is loaded. The first isLoaded test skips the lock for items that
// are already loaded. The test is repeated under the lock because another thread may have finished
// the load in between.
bool MapAccess::loadMetaItem(std::size_t index, SlotMetaItem item) {
  if (index >= kSlotCount) {
    return false;
  }
  MapVersionSlot& slot = slots_[index];
  if (slot.isLoaded(item)) {
    return true;
  }
  MetaLoad load = MetaLoad::kMissing;
  {
    std::lock_guard guard(slot.loadMutex);
    // Version 0 marks an empty slot. It gets no load and no download request.
    if (slot.version == 0) {
      return false;
    }
    if (slot.isLoaded(item)) {
      return true;
    }
    // Must run with slot.loadMutex held, so that only one thread fills this slot's tree or
    // records.
    load = loadMetaItemLocked(slot, item);
  }
  // The downloader is asked outside the slot's lock: it may call the host.
  if (load == MetaLoad::kMissing) {
    // Reached both when the file was absent and when a damaged file was just deleted. An
    // unreadable file gets no new request.
    requestMetaFile(tileDownloader_, slot.version, item);
  }
  return load == MetaLoad::kLoaded;
}

// Returns kMissing when the file is absent or damaged (and then deleted), kUnreadable when it
// exists but cannot be read, and kLoaded otherwise.
MapAccess::MetaLoad MapAccess::loadMetaItemLocked(MapVersionSlot& slot, SlotMetaItem item) {
  const MetaItemFile& file = fileOf(item);
  const std::string path = registry_.getMetaPath(slot.version) + file.name;
  if (!isRegularFile(path)) {
    return MetaLoad::kMissing;
  }
  // Each case overwrites this value. The tree loaders report through the pointer, and the
  // attribute loader reports through its return value.
  FileLoadResult result = FileLoadResult::kUnreadable;
  switch (item) {
    case SlotMetaItem::kRoadsTree:
      slot.roadsTree.loadFromFile(path, &result);
      break;
    case SlotMetaItem::kShapesTree:
      slot.shapesTree.loadFromFile(path, &result);
      break;
    case SlotMetaItem::kPoisTree:
      slot.poisTree.loadFromFile(path, &result);
      break;
    case SlotMetaItem::kAttributes:
      result = loadAttributeRecords(path, slot.attributes);
      break;
    case SlotMetaItem::kBikeAttributes:
      result = loadAttributeRecords(path, slot.bikeAttributes);
      break;
  }
  if (result == FileLoadResult::kUnreadable) {
    // Not shown to be damaged: the file stays, and the next access reads it again.
    engineLogError(EngineLogModule::MapAccess, "Meta file cannot be read, kept: %s",
                   path.c_str());
    return MetaLoad::kUnreadable;
  }
  if (result == FileLoadResult::kDamaged) {
    // Left in place it would never be fetched again and be re-read on every call.
    engineLogError(EngineLogModule::MapAccess, "Meta file does not load, deleted: %s",
                   path.c_str());
    unlink(path.c_str());
    return MetaLoad::kMissing;
  }
  // The flag is set only after the tree or records are filled, and it is stored with release
  // order. Readers that see it set also see the loaded data.
  slot.loaded[static_cast<std::size_t>(item)].store(true, std::memory_order_release);
  engineLog(EngineLogModule::MapAccess, "Load %s from : %s", file.label, path.c_str());
  // Runs only after a successful load, so only files that loaded are copied.
  registry_.copyMetaFileToDataFolders(slot.version, file.name);
  return MetaLoad::kLoaded;
}

// Any item other than shapes or pois gets the roads tree. The getters below pass only the three
// tree items.
const TileIndexTree& MapAccess::searchTree(std::size_t index, SlotMetaItem item) {
  if (!loadMetaItem(index, item)) {
    return emptyTree();
  }
  const MapVersionSlot& slot = slots_[index];
  switch (item) {
    case SlotMetaItem::kShapesTree:
      return slot.shapesTree;
    case SlotMetaItem::kPoisTree:
      return slot.poisTree;
    default:
      return slot.roadsTree;
  }
}

// The record count is the byte length divided by kRecordBytes. For example, 16 bytes give 2
// records. An empty table is returned while the file is not loaded.
RoadAttributeTable MapAccess::attributeTable(std::size_t index, SlotMetaItem item) {
  if (!loadMetaItem(index, item)) {
    return {};
  }
  const std::vector<uint8_t>& records = item == SlotMetaItem::kBikeAttributes
                                            ? slots_[index].bikeAttributes
                                            : slots_[index].attributes;
  return {records.data(), records.size() / RoadAttributeTable::kRecordBytes};
}

const TileIndexTree& MapAccess::getRoadsTree(std::size_t slot) {
  return searchTree(slot, SlotMetaItem::kRoadsTree);
}

const TileIndexTree& MapAccess::getShapesTree(std::size_t slot) {
  return searchTree(slot, SlotMetaItem::kShapesTree);
}

const TileIndexTree& MapAccess::getPoisTree(std::size_t slot) {
  return searchTree(slot, SlotMetaItem::kPoisTree);
}

RoadAttributeTable MapAccess::getAttributes(std::size_t slot) {
  return attributeTable(slot, SlotMetaItem::kAttributes);
}

RoadAttributeTable MapAccess::getBikeAttributes(std::size_t slot) {
  return attributeTable(slot, SlotMetaItem::kBikeAttributes);
}

// Only reports what is already loaded. It never triggers a load or a download, and it takes no
// lock.
bool MapAccess::hasSearchTrees(std::size_t index) const {
  if (index >= kSlotCount) {
    return false;
  }
  const MapVersionSlot& slot = slots_[index];
  return slot.isLoaded(SlotMetaItem::kRoadsTree) && slot.isLoaded(SlotMetaItem::kShapesTree) &&
         slot.isLoaded(SlotMetaItem::kPoisTree);
}
