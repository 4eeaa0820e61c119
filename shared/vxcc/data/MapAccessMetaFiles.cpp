// The search trees and attribute tables of the loaded map versions, loaded on first use.

#include <unistd.h>

#include "shared/vxcc/base/DecodeLimits.h"
#include "shared/vxcc/base/EngineLog.h"
#include "shared/vxcc/base/FileUtils.h"
#include "shared/vxcc/base/ReadWholeFile.h"
#include "shared/vxcc/data/MapAccess.h"
#include "shared/vxcc/data/MapVersionRegistry.h"

namespace {

// Says which downloader call fetches an item. Every kCore item comes with the single call that
// requests the whole core set.
enum class MetaRequest { kCore, kShapes, kPois };

struct MetaItemFile {
  const char* name;
  const char* label;  // as the load line names it
  MetaRequest request;
};

// Indexed by the numeric value of SlotMetaItem, so its rows must follow that enum's order.
constexpr MetaItemFile kMetaItemFiles[kSlotMetaItemCount] = {
    {"roads", "roads tree", MetaRequest::kCore},
    {"shapes", "shapes tree", MetaRequest::kShapes},
    {"pois", "pois tree", MetaRequest::kPois},
    {"attributes", "attributes", MetaRequest::kCore},
    {"bikeAttributes", "bike attributes", MetaRequest::kCore},
};

const MetaItemFile& fileOf(SlotMetaItem item) {
  return kMetaItemFiles[static_cast<std::size_t>(item)];
}

// Stands in for the tree of a slot that is empty, unloaded or out of range, so that a
// reader never sees a slot's tree while another thread fills it.
const TileIndexTree& emptyTree() {
  // Allocated and never freed, so the reference stays valid even while statics are destroyed at
  // exit.
  static const TileIndexTree* const tree = new TileIndexTree();
  return *tree;
}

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

// Whole 8-byte records of the file; false for a file under one record or over the meta
// file limit.
bool loadAttributeRecords(const std::string& path, std::vector<uint8_t>& records) {
  // The size is checked before reading, so an oversized file is never read in. E.g. a 20-byte file
  // passes, and the resize keeps 16 bytes, which is two records.
  const int64_t size = fileSize(path);
  if (size < static_cast<int64_t>(RoadAttributeTable::kRecordBytes) ||
      static_cast<uint64_t>(size) > DecodeLimits::kMetaFileBytes) {
    return false;
  }
  std::vector<uint8_t> bytes;
  // Checked again because the file may change between fileSize and the read.
  if (!readWholeFile(path, bytes) || bytes.size() < RoadAttributeTable::kRecordBytes) {
    return false;
  }
  bytes.resize(bytes.size() - bytes.size() % RoadAttributeTable::kRecordBytes);
  records = std::move(bytes);
  return true;
}

}  // namespace

// An out-of-range index or an empty slot answers false. A loaded item answers true from its flag
// without taking the slot's lock. Otherwise the flag is checked again under loadMutex, so two
// threads never load the same item. A failed load asks the downloader for the file.
bool MapAccess::loadMetaItem(std::size_t index, SlotMetaItem item) {
  if (index >= kSlotCount) {
    return false;
  }
  MapVersionSlot& slot = slots_[index];
  if (slot.isLoaded(item)) {
    return true;
  }
  bool loaded = false;
  bool missing = false;
  {
    std::lock_guard guard(slot.loadMutex);
    // Version 0 names no map version, so nothing is loaded or requested.
    if (slot.version == 0) {
      return false;
    }
    if (slot.isLoaded(item)) {
      return true;
    }
    loaded = loadMetaItemLocked(slot, item);
    missing = !loaded;
  }
  // The downloader is asked outside the slot's lock: it may call the host.
  if (missing) {
    requestMetaFile(tileDownloader_, slot.version, item);
  }
  return loaded;
}

// Must run with the slot's loadMutex held. The path is the version's meta folder plus the file
// name. An absent file fails at once, and a present file that does not load is deleted.
bool MapAccess::loadMetaItemLocked(MapVersionSlot& slot, SlotMetaItem item) {
  const MetaItemFile& file = fileOf(item);
  const std::string path = registry_.getMetaPath(slot.version) + file.name;
  if (!isRegularFile(path)) {
    return false;
  }
  bool loaded = false;
  switch (item) {
    case SlotMetaItem::kRoadsTree:
      loaded = slot.roadsTree.loadFromFile(path);
      break;
    case SlotMetaItem::kShapesTree:
      loaded = slot.shapesTree.loadFromFile(path);
      break;
    case SlotMetaItem::kPoisTree:
      loaded = slot.poisTree.loadFromFile(path);
      break;
    case SlotMetaItem::kAttributes:
      loaded = loadAttributeRecords(path, slot.attributes);
      break;
    case SlotMetaItem::kBikeAttributes:
      loaded = loadAttributeRecords(path, slot.bikeAttributes);
      break;
  }
  if (!loaded) {
    // Left in place it would never be fetched again and be re-read on every call.
    engineLogError(EngineLogModule::MapAccess, "Meta file does not load, deleted: %s",
                   path.c_str());
    unlink(path.c_str());
    return false;
  }
  // Set only after the data is filled, with release ordering, so a thread that sees the flag also
  // sees the loaded data.
  slot.loaded[static_cast<std::size_t>(item)].store(true, std::memory_order_release);
  engineLog(EngineLogModule::MapAccess, "Load %s from : %s", file.label, path.c_str());
  // Reached only after a successful load, so only files that loaded are copied.
  registry_.copyMetaFileToDataFolders(slot.version, file.name);
  return true;
}

// Falls back to the shared empty tree whenever loadMetaItem fails. The three getters pass only
// tree items, and any other item would land on the roads tree.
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

// Returns an empty table when the item is not loaded. Otherwise the record count is the byte size
// divided by kRecordBytes, e.g. 16 bytes give 2 records.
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

// Only reads the flags and never loads or requests anything, unlike the getters.
bool MapAccess::hasSearchTrees(std::size_t index) const {
  if (index >= kSlotCount) {
    return false;
  }
  const MapVersionSlot& slot = slots_[index];
  return slot.isLoaded(SlotMetaItem::kRoadsTree) && slot.isLoaded(SlotMetaItem::kShapesTree) &&
         slot.isLoaded(SlotMetaItem::kPoisTree);
}
