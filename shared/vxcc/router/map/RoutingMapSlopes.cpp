// Slope classes of loaded tiles from the heights at their segments' end nodes.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "shared/vxcc/base/projection/MercatorScale.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/router/map/CRoutingMap.h"

namespace {

// The router's bits in the tile downloader's component mask.
constexpr uint8_t kRouterComponent = 4;
constexpr uint32_t kFlatClass = 15;
constexpr int32_t kMaxSlopePercent = 15;
// Height differences up to this many metres count as flat.
constexpr float kFlatMetres = 5.0f;
// Metres per map unit change slowly with latitude: recomputed after this many units.
constexpr int32_t kLatitudeStep = 10000;

MercatorPosition positionOfKey(uint64_t key) {
  MercatorPosition position;
  BitDeinterleaveTables::deinterleave(key >> 2, position.x, position.y);
  return position;
}

}  // namespace

bool CRoutingMap::resetSlopes() {
  std::lock_guard<std::mutex> tileGuard(tileLock());
  RoutingGraphTables& t = tables();
  if (!t.tileLoaded)
    return false;
  std::fill(t.slopesAttempted.begin(), t.slopesAttempted.end(), false);
  return true;
}

void CRoutingMap::computeTileSlopes(uint32_t tileId, bool download) {
  RoutingGraphTables& t = tables();
  if (!t.isLoaded(tileId) || elevationSource_ == nullptr)
    return;
  std::lock_guard<std::mutex> tileGuard(tileLock());
  if (t.slopesAttempted[tileId] || t.slopesComplete[tileId])
    return;
  t.slopesAttempted[tileId] = true;
  bool complete = true;
  double unitMetres = 0.0;
  int32_t latitudeY = 0;
  bool haveScale = false;
  for (RoutingSegment& segment : t.tileSegments[tileId]) {
    if (segment.length() == 0) {
      segment.setSlopeClass(kFlatClass);
      continue;
    }
    const MercatorPosition start = positionOfKey(t.nodes.key(segment.startNode()));
    const MercatorPosition end = positionOfKey(t.nodes.key(segment.endNode()));
    const float startHeight = elevationSource_->getElevationRaw(
        start.x, start.y, ElevationManager::kQueryLevel, kRouterComponent, download);
    const float endHeight = elevationSource_->getElevationRaw(
        end.x, end.y, ElevationManager::kQueryLevel, kRouterComponent, download);
    if (startHeight == ElevationManager::kMissingHeight ||
        endHeight == ElevationManager::kMissingHeight || std::isnan(startHeight) ||
        std::isnan(endHeight)) {
      complete = false;
      continue;
    }
    if (!haveScale || std::abs(end.y - latitudeY) > kLatitudeStep) {
      unitMetres = metresPerUnitAt(end.y);
      latitudeY = end.y;
      haveScale = true;
    }
    int32_t slope = 0;
    const double climb = static_cast<double>(endHeight) - startHeight;
    if (std::fabs(climb) > kFlatMetres) {
      const double percent = climb * 100.0 / (unitMetres * segment.length());
      // Rounded to the nearest percent, halves upwards, in both directions: truncating
      // after adding 0.5 would take a whole descent one percent flatter. Clamped before the
      // cast so that no height overflows it.
      slope = static_cast<int32_t>(std::floor(std::clamp(percent + 0.5, -15.0, 15.0)));
    }
    segment.setSlopeClass(static_cast<uint32_t>(
        std::clamp(slope, -kMaxSlopePercent, kMaxSlopePercent) + kMaxSlopePercent));
  }
  t.slopesComplete[tileId] = complete;
}
