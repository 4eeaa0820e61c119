#include "shared/vxcc/overlays/heatmap/HeatMapPoints.h"

#include <bitset>
#include <cmath>
#include <memory>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/TileIndexTree.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Place tiles are stored at level 18.
constexpr int32_t kPlaceTileLevel = 18;
constexpr double kStaleFraction = 0.2;
constexpr double kMarginFraction = 0.1;
constexpr std::size_t kCategoryCount = 65536;

// Positions and categories are all the heat map reads of a place.
constexpr uint32_t kDecodeOptions = POITileDecodeOptions::kPositionsOnly;

// True when the box edge lies outside the view edge, but by less than the stale distance:
// `outward` is +1 for a maximum edge and −1 for a minimum one.
bool edgeHolds(double boxEdge, double viewEdge, double staleDistance, double outward) {
  const double beyond = (boxEdge - viewEdge) * outward;
  return beyond > 0.0 && beyond < staleDistance;
}

}  // namespace

bool heatMapBoxChanged(HeatMapBox& box, const MercatorBox& view, double centerX, double centerY) {
  const double hx = std::trunc(centerX - static_cast<double>(view.minX));
  const double hy = std::trunc(centerY - static_cast<double>(view.minY));
  const double staleX = kStaleFraction * hx;
  const double staleY = kStaleFraction * hy;
  const bool holds =
      edgeHolds(box.maxX, view.maxX, staleX, 1.0) && edgeHolds(box.minX, view.minX, staleX, -1.0) &&
      edgeHolds(box.maxY, view.maxY, staleY, 1.0) && edgeHolds(box.minY, view.minY, staleY, -1.0);
  if (holds) {
    return false;
  }
  const double marginX = kMarginFraction * hx;
  const double marginY = kMarginFraction * hy;
  box.minX = saturatingTruncate(static_cast<double>(view.minX) - marginX);
  box.maxX = saturatingTruncate(static_cast<double>(view.maxX) + marginX);
  box.minY = saturatingTruncate(static_cast<double>(view.minY) - marginY);
  box.maxY = saturatingTruncate(static_cast<double>(view.maxY) + marginY);
  return true;
}

bool collectHeatPoints(MapAccess& access, std::size_t slot, const HeatMapBox& box,
                       const std::vector<int>& filter, uint8_t components,
                       std::vector<HeatPoint>& points) {
  // One bit per 16-bit category: a filter of any length costs one lookup per place.
  auto wanted = std::make_unique<std::bitset<kCategoryCount>>();
  for (const int category : filter) {
    if (category >= 0 && static_cast<std::size_t>(category) < kCategoryCount) {
      wanted->set(static_cast<std::size_t>(category));
    }
  }
  if (wanted->none()) {
    return true;
  }
  std::vector<uint32_t> tileIds;
  access.getPoisTree(slot).queryMode1(TileBox{box.minX, box.minY, box.maxX, box.maxY},
                                      kPlaceTileLevel, tileIds);
  bool complete = true;
  for (const uint32_t tileId : tileIds) {
    const std::shared_ptr<POITile> tile =
        access.getPOITile(slot, tileId, components, kDecodeOptions);
    if (tile == nullptr) {
      complete = false;
      continue;
    }
    for (const POIRecord& place : tile->pois) {
      if (place.x >= box.minX && place.x <= box.maxX && place.y >= box.minY &&
          place.y <= box.maxY && wanted->test(place.category)) {
        points.push_back({place.x, place.y, 1});
      }
    }
  }
  return complete;
}
