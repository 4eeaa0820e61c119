/*
 * Turns display viewports and navigated positions into lists of wanted traffic tiles and keeps the
 * download queue in step with them. Each request function rebuilds its own list under
 * requestsMutex_ and then calls updateRequestedTiles. That function merges the display and
 * navigation lists, sorts and deduplicates them, and diffs the result against the previous
 * requested set. Tiles that dropped out are taken off the download queue, and new ones go to
 * addToDq. addToDq skips tiles that are queued, being downloaded, or still fresh; otherwise it
 * queues them and wakes the consumer.
 */
#include "shared/vxcc/traffic/TrafficRequests.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficTileTimes.h"

namespace {

// The polar radius sets the north-south band and the equatorial radius the east-west band.
constexpr double kPolarRadiusMetres = 6356752.0;
constexpr double kEquatorialRadiusMetres = 6378137.0;
// Clamping short of ±90° keeps the cosine of the latitude above 0, so the longitude band stays
// finite.
constexpr double kLatitudeLimitDegrees = 89.999;
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

TrafficTileEntry requestFor(int32_t fc, uint32_t tileId) {
  TrafficTileEntry request;
  request.fc = fc;
  // The uint32 road tile id is stored in the signed field without change of bits.
  request.tileId = static_cast<int32_t>(tileId);
  return request;
}

// Traffic tiles are road tiles of every level; a tree level has five bits.
constexpr int32_t kEveryRoadLevel = 31;

// The road tiles of the current map version that meet the box; none without map access.
std::vector<uint32_t> roadTilesIn(const TileBox& box) {
  std::vector<uint32_t> ids;
  // Without map access the list stays empty, and the callers then request no tiles of that kind.
  if (MapAccess* access = MapAccess::getInstance()) {
    access->getRoadsTree(0).queryMode1(box, kEveryRoadLevel, ids);
  }
  return ids;
}

// Both lists must already be sorted by requestOrder; two entries count as equal when neither
// orders before the other.
bool listed(const std::vector<TrafficTileEntry>& sorted, const TrafficTileEntry& entry) {
  return std::binary_search(sorted.begin(), sorted.end(), entry,
                            [](const TrafficTileEntry& a, const TrafficTileEntry& b) {
                              return a.requestOrder() < b.requestOrder();
                            });
}

}  // namespace

std::optional<TileBox> navigationRect(double longitude, double latitude, double radiusMetres) {
  if (!std::isfinite(longitude) || !std::isfinite(latitude) || !std::isfinite(radiusMetres)) {
    return std::nullopt;
  }
  // Example: a 100000 m radius gives 100000 / 6356752 ≈ 0.01573 rad ≈ 0.901°; at latitude 48°, cos
  // ≈ 0.669, so the longitude band is 100000 / (6378137 × 0.669) ≈ 0.0234 rad ≈ 1.343°.
  const double latitudeBand = radiusMetres / kPolarRadiusMetres * kDegreesPerRadian;
  const double north =
      std::clamp(latitude + latitudeBand, -kLatitudeLimitDegrees, kLatitudeLimitDegrees);
  const double south =
      std::clamp(latitude - latitudeBand, -kLatitudeLimitDegrees, kLatitudeLimitDegrees);
  const double clampedLatitude =
      std::clamp(latitude, -kLatitudeLimitDegrees, kLatitudeLimitDegrees);
  const double longitudeBand =
      radiusMetres / (kEquatorialRadiusMetres * std::cos(clampedLatitude / kDegreesPerRadian)) *
      kDegreesPerRadian;
  const double west = std::clamp(longitude - longitudeBand, -180.0, 180.0);
  const double east = std::clamp(longitude + longitudeBand, -180.0, 180.0);
  // The north-west corner gives left and top, the south-east corner right and bottom; the double
  // Mercator values are truncated toward zero.
  const vec2<double> northWest = gpsToMercator(west, north);
  const vec2<double> southEast = gpsToMercator(east, south);
  return TileBox{static_cast<int32_t>(northWest.x), static_cast<int32_t>(northWest.y),
                 static_cast<int32_t>(southEast.x), static_cast<int32_t>(southEast.y)};
}

void TrafficManager::requestTrafficForDisplay(int32_t left, int32_t top, int32_t right,
                                              int32_t bottom, float zoom) {
  int32_t state = 0;
  bool flow = false;
  bool incidents = false;
  float fc1Threshold = 0.0f;
  float fc3Threshold = 0.0f;
  float incidentsThreshold = 0.0f;
  {
    std::lock_guard lock(settingsMutex_);
    state = serviceState_;
    flow = flowEnabled_;
    incidents = incidentsEnabled_;
    fc1Threshold = fc1ZoomThreshold_;
    fc3Threshold = fc3ZoomThreshold_;
    incidentsThreshold = incidentsZoomThreshold_;
  }
  // A zoom that is not a number reaches no threshold: the requests made before stay.
  if (state == 4 || !(zoom >= fc1Threshold) || !loadTileMap()) {
    return;
  }
  // The road tree is queried before requestsMutex_ is taken, so the lookup runs outside the
  // requests lock.
  const std::vector<uint32_t> tileIds = roadTilesIn(TileBox{left, top, right, bottom});
  std::lock_guard lock(requestsMutex_);
  displayRequests_.clear();
  for (uint32_t tileId : tileIds) {
    // Example: at zoom 12 with thresholds fc1 6, fc3 11 and incidents 11, and both kinds on, each
    // tile gets three requests (major flow, minor flow, incidents); at zoom 8 it gets only major
    // flow.
    if (flow) {
      displayRequests_.push_back(requestFor(kTrafficFlowMajor, tileId));
      if (fc3Threshold <= zoom) {
        displayRequests_.push_back(requestFor(kTrafficFlowMinor, tileId));
      }
    }
    if (incidents && incidentsThreshold <= zoom) {
      displayRequests_.push_back(requestFor(kTrafficIncidents, tileId));
    }
  }
  updateRequestedTiles();
}

void TrafficManager::requestTrafficForNavigation(double longitude, double latitude) {
  // Major flow and incidents are requested within navigationRadius_ (100 km at start), minor flow
  // within navigationFc3Radius_ (50 km); a position that is not finite keeps the previous
  // navigation requests.
  const std::optional<TileBox> wide = navigationRect(longitude, latitude, navigationRadius_);
  const std::optional<TileBox> narrow = navigationRect(longitude, latitude, navigationFc3Radius_);
  // Unlike display, navigation ignores the flow and incident flags and the zoom thresholds; only
  // the outside-provider state or a missing tile map stops it.
  if (!wide || !narrow || getServiceState() == 4 || !loadTileMap()) {
    return;
  }
  const std::vector<uint32_t> wideTiles = roadTilesIn(*wide);
  const std::vector<uint32_t> narrowTiles = roadTilesIn(*narrow);
  std::lock_guard lock(requestsMutex_);
  navigationRequests_.clear();
  for (uint32_t tileId : wideTiles) {
    navigationRequests_.push_back(requestFor(kTrafficFlowMajor, tileId));
    navigationRequests_.push_back(requestFor(kTrafficIncidents, tileId));
  }
  for (uint32_t tileId : narrowTiles) {
    navigationRequests_.push_back(requestFor(kTrafficFlowMinor, tileId));
  }
  updateRequestedTiles();
}

void TrafficManager::clearTrafficRequestDisplay() {
  {
    std::lock_guard lock(requestsMutex_);
    displayRequests_.clear();
    updateRequestedTiles();
  }
  // The display observers get an empty tile list only after requestsMutex_ is released.
  cleanUpDisplayObservers({});
}

void TrafficManager::clearTrafficRequestNavigation() {
  std::lock_guard lock(requestsMutex_);
  navigationRequests_.clear();
  updateRequestedTiles();
}

void TrafficManager::updateRequestedTiles() {
  // The caller holds requestsMutex_, so both request lists are read directly.
  std::vector<TrafficTileEntry> merged = displayRequests_;
  merged.insert(merged.end(), navigationRequests_.begin(), navigationRequests_.end());
  // stable_sort keeps display entries ahead of navigation entries of equal order, and unique then
  // drops each entry that has the same tile as the one before it.
  std::stable_sort(merged.begin(), merged.end(),
                   [](const TrafficTileEntry& a, const TrafficTileEntry& b) {
                     return a.requestOrder() < b.requestOrder();
                   });
  merged.erase(std::unique(merged.begin(), merged.end(),
                           [](const TrafficTileEntry& a, const TrafficTileEntry& b) {
                             return a.sameTile(b);
                           }),
               merged.end());
  std::vector<TrafficTileEntry> previous;
  {
    std::lock_guard lock(requestedTilesMutex_);
    // The previous set is copied so that the diff runs without requestedTilesMutex_; removeFromDq
    // and addToDq take the queue mutex themselves.
    previous = requestedTiles_;
  }
  // Example: previous {A, B} and merged {B, C}: A leaves the queue, C is offered to addToDq, and B
  // is left as it is, whether queued or not.
  for (const TrafficTileEntry& entry : previous) {
    if (!listed(merged, entry)) {
      removeFromDq(entry);
    }
  }
  for (const TrafficTileEntry& entry : merged) {
    if (!listed(previous, entry)) {
      addToDq(entry);
    }
  }
  std::lock_guard lock(requestedTilesMutex_);
  requestedTiles_ = std::move(merged);
}

void TrafficManager::addToDq(TrafficTileEntry request) {
  {
    // One hold for every look and the append, so that the producer and a requester never
    // queue a tile twice, nor one whose download ends meanwhile: the consumer records the
    // known entry before it takes its next tile under this mutex. The known tiles are taken
    // inside it, and nowhere the other way round.
    std::lock_guard lock(downloadQueueMutex_);
    if (request.sameTile(currentDownload_) ||
        std::any_of(downloadQueue_.begin(), downloadQueue_.end(),
                    [&](const TrafficTileEntry& queued) { return queued.sameTile(request); })) {
      return;
    }
    {
      std::lock_guard knownLock(knownTilesMutex_);
      const auto known = knownEntry(request);
      if (known != knownTiles_.end()) {
        // A known tile downloaded no more than kTrafficTileFreshSeconds ago is not queued; a stale
        // one is queued carrying the known entry's timestamp.
        if (now() - known->downloadTime <= kTrafficTileFreshSeconds) {
          return;
        }
        request.timestamp = known->timestamp;
      }
    }
    engineLog(EngineLogModule::TrafficManager, "addToDq: %d %d pushed back\n", request.tileId,
              request.fc);
    downloadQueue_.push_back(request);
  }
  // The consumer is woken only after the queue mutex is released.
  wakeConsumer();
}

void TrafficManager::removeFromDq(const TrafficTileEntry& tile) {
  engineLog(EngineLogModule::TrafficManager, "removeFromDq: %d %d removed\n", tile.tileId, tile.fc);
  std::lock_guard lock(downloadQueueMutex_);
  // Every queued entry of the tile is removed; a tile already in currentDownload_ is not touched.
  std::erase_if(downloadQueue_,
                [&](const TrafficTileEntry& queued) { return queued.sameTile(tile); });
}
