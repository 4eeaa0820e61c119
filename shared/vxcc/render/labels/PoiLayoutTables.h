#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/items/texts/MapLabel.h"
#include "shared/vxcc/items/labels/IconRecord.h"
#include "shared/vxcc/items/labels/PoiLabelBatch.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/items/tiles/PlaceIconLayout.h"
#include "shared/vxcc/style/VXStyle.h"

class StyleCollection;
struct StyleContent;

// A place tile the layout job holds locked, with the handle that keeps it alive while a
// cache evicts it. The lock is released before the handle.
struct LockedPoiTile {
  std::shared_ptr<POIRenderTile> tile;
  std::unique_lock<std::mutex> lock;
};

// The working tables of one run of the POI layout job, indexed directly by category code.
// They are emptied at the start and the end of every run and keep their storage in between,
// so a frame allocates nothing for them once warm.
struct PoiLayoutTables {
  static constexpr std::size_t kCodes = PoiLabelBatch::kCategoryCodes;
  static constexpr std::size_t kCandidateReserve = 2000;

  PoiLayoutTables();

  // Every table empty, the storage kept.
  void clear();

  // The style of the run, read once at its start.
  const StyleCollection* style = nullptr;
  std::shared_ptr<const StyleContent> content;
  // The codes some locked tile holds.
  std::array<bool, kCodes> present{};
  // The codes laid out in this run, in the style's order, each once.
  std::vector<int32_t> codes;
  std::array<bool, kCodes> laidOut{};
  std::array<std::shared_ptr<const VXStyle>, kCodes> styles;
  // The drawn height of each code's icon in pixels, 0 without an icon.
  std::vector<int32_t> iconValues;
  std::array<std::vector<IconRecord>, kCodes> records;
  std::unordered_map<int32_t, PlaceIcon> icons;
  // Names of the tiles in the query rectangle; the scratch list of one tile's query; the
  // list one name layout walks.
  std::vector<MapLabel*> candidates;
  std::vector<MapLabel*> scratch;
  std::vector<MapLabel*> laidOutNames;
  PoiLabelBatch::AnchorSet retainedAnchors;
  std::vector<std::pair<double, double>> customPlaces;
  std::vector<vec2<double>> customPositions;
  std::vector<LockedPoiTile> tiles;
};
