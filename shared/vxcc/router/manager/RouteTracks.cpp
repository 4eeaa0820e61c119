// Routes that follow a track: the track measured and cut into at most two pieces, the road
// tiles of each piece downloaded, each piece matched onto the roads by the GPX processor
// and routed by the solver, the first piece as soon as it is matched.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/projection/MercatorScale.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/TileIndexTree.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/IGpxProcessor.h"
#include "shared/vxcc/router/route/RouteUniqueId.h"

namespace {

// The first piece ends at the first point beyond this many metres, so that the route can
// be followed while the rest is matched and routed.
constexpr float kPieceMetres = 45000.0f;
// Mercator units around each stretch of the track in which its road tiles are looked for.
constexpr int32_t kTileSearchMargin = 300;
constexpr int32_t kRoadsQueryLevel = 5;
// Every tile of a track is asked for with the top priority.
constexpr int32_t kTrackPriorityFloor = 250;
// A track point farther than this from the road the track joins leaves a stretch off the
// road network.
constexpr double kGapMetres = 100.0;
// The length scale is computed again when the track has moved this far north or south.
constexpr int32_t kScaleRows = 1000;
// Rerouting after the traveller left the route.
constexpr int32_t kContinueRejoin = 2;

// A stretch of the track whose tiles are downloaded, and then matched and routed, together.
struct TrackPiece {
  std::vector<int32_t> tiles;
  int32_t lastPoint = 0;
};

void storeStatus(CRoute& route, RouteStatus status) {
  std::unique_lock writing(route.lock);
  route.setStatus(status);
}

// The point whose y the element's coordinate word names (2 * point + 1); -1 when none.
int32_t elementPoint(const TrackElement& element) {
  const int32_t word = element[TrackElementWord::kCoordinate];
  return word < 0 ? -1 : word / 2;
}

bool isMatchedElement(const TrackElement& element) {
  return element[TrackElementWord::kSegment] >= 0 && element[TrackElementWord::kTile] >= 0;
}

double metresBetween(const GpxTripPoint& a, const GpxTripPoint& b) {
  return greatCircleMetres(a.x, a.y, b.x, b.y);
}

}  // namespace

void RouteManager::computeRouteOnTrack(SRouteManagerInput& input, std::shared_ptr<CRoute>& route,
                                       std::vector<std::shared_ptr<CRoute>>& routes) {
  if (route == nullptr) {
    return;
  }
  if (input.trackMatched) {
    solver_.routeOnTrackOnboard(input, route, true);
    return;
  }
  if (input.trackPoints.empty()) {
    storeStatus(*route, eINVALID_PARAMS);
    return;
  }
  const auto pointCount = static_cast<int32_t>(input.trackPoints.size());

  // Where the track is taken up: at its start, or where the traveller left it.
  if (input.continueWord == kContinueRejoin) {
    if (input.referenceRoute != nullptr) {
      input.trackIndexFromRoute(input.referenceRoute);
    }
    if (input.trackIndex < 0 && !input.trackElements.empty() &&
        !isMatchedElement(input.trackElements.front())) {
      input.trackIndex = 0;
    }
  }
  int32_t firstPoint = 0;
  if (input.trackIndex >= 0 &&
      static_cast<std::size_t>(input.trackIndex) < input.trackElements.size()) {
    const int32_t point =
        elementPoint(input.trackElements[static_cast<std::size_t>(input.trackIndex)]);
    if (point >= 0 && point < pointCount) {
      firstPoint = point;
    }
  }
  input.pieceFirstPoint = firstPoint;
  input.trackElements.clear();
  input.trackIndex = -1;
  input.referenceRoute.reset();

  // The solver reads the track's points as coordinate pairs.
  input.trackCoordinates.clear();
  input.trackCoordinates.reserve(2 * input.trackPoints.size());
  for (const GpxTripPoint& point : input.trackPoints) {
    input.trackCoordinates.push_back(point.x);
    input.trackCoordinates.push_back(point.y);
  }

  // Measure the track and cut it into pieces with the road tiles each needs.
  input.trackValues.assign(input.trackPoints.size(), 0.0f);
  const TileIndexTree* roads = mapAccess_ != nullptr ? &mapAccess_->getRoadsTree(0) : nullptr;
  std::vector<TrackPiece> pieces;
  TrackPiece piece;
  std::unordered_set<int32_t> tilesMet;
  std::size_t tileCount = 0;
  double length = 0.0;
  int32_t scaleRow = input.trackPoints[static_cast<std::size_t>(firstPoint)].y;
  double scale = metresPerUnitAt(scaleRow);
  std::vector<uint32_t> ids;
  for (int32_t i = firstPoint + 1; i < pointCount; ++i) {
    const GpxTripPoint& from = input.trackPoints[static_cast<std::size_t>(i - 1)];
    const GpxTripPoint& to = input.trackPoints[static_cast<std::size_t>(i)];
    if (std::abs(static_cast<int64_t>(to.y) - scaleRow) > kScaleRows) {
      scaleRow = to.y;
      scale = metresPerUnitAt(scaleRow);
    }
    const double dx = static_cast<double>(to.x) - from.x;
    const double dy = static_cast<double>(to.y) - from.y;
    length += std::sqrt(dx * dx + dy * dy) * scale;
    input.trackValues[static_cast<std::size_t>(i)] = static_cast<float>(length);

    if (roads != nullptr) {
      const auto widened = [](int64_t value) {
        return saturatingTruncate(static_cast<double>(value));
      };
      const TileBox box{widened(static_cast<int64_t>(std::min(from.x, to.x)) - kTileSearchMargin),
                        widened(static_cast<int64_t>(std::min(from.y, to.y)) - kTileSearchMargin),
                        widened(static_cast<int64_t>(std::max(from.x, to.x)) + kTileSearchMargin),
                        widened(static_cast<int64_t>(std::max(from.y, to.y)) + kTileSearchMargin)};
      ids.clear();
      roads->queryMode1(box, kRoadsQueryLevel, ids);
      for (const uint32_t id : ids) {
        if (tilesMet.insert(static_cast<int32_t>(id)).second) {
          piece.tiles.push_back(static_cast<int32_t>(id));
          ++tileCount;
        }
      }
    }
    if ((length > kPieceMetres && pieces.empty()) || i == pointCount - 1) {
      piece.lastPoint = i;
      pieces.push_back(std::move(piece));
      piece = TrackPiece{};
    }
  }
  input.trackLength = static_cast<float>(length);
  if (pieces.empty() || tileCount == 0) {
    engineLogError(EngineLogModule::Router,
                   "Routing on tracks: no tiles along track: the map is not initialized. "
                   "Missing the meta files? Stop here.");
    storeStatus(*route, eCOMPUTATION_ERROR);
    return;
  }

  engineLog(EngineLogModule::Router, "Ask the download of the needed track tiles...");
  bool pending = downloadTiles(pieces.front().tiles, TileKind::kRoad, kTrackPriorityFloor);
  input.pieceLastPoint = input.pieceFirstPoint;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const bool lastPiece = k + 1 == pieces.size();
    if (!solver_.keepRunning.load()) {
      engineLog(EngineLogModule::Router, "Routing on track was canceled");
      storeStatus(*route, eCOMPUTATION_CANCELED);
      return;
    }
    if (pending) {
      const int32_t code = waitForTilesDownload(pieces[k].tiles, TileKind::kRoad, true);
      if (code != 0) {
        storeStatus(*route, static_cast<RouteStatus>(code));
        return;
      }
    }
    // The next pieces' tiles come while this one is matched and routed.
    pending = false;
    for (std::size_t next = k + 1; next < pieces.size() && !pending; ++next) {
      pending = downloadTiles(pieces[next].tiles, TileKind::kRoad, kTrackPriorityFloor);
    }

    // Every piece is matched from the point the track is taken up at, so that its route
    // covers the track from there.
    input.trackElements.clear();
    input.pieceLastPoint = pieces[k].lastPoint;
    if (!matchTrackPiece(input)) {
      engineLogError(EngineLogModule::Router, "Matching the track failed! Stop here.");
      storeStatus(*route, eCOMPUTATION_ERROR);
      return;
    }
    input.trackMatched = lastPiece;
    if (k > 0) {
      const std::string folder =
          (input.computeFlags & kComputeFullTiles) != 0 ? routeTempFolder_ : std::string();
      auto next = std::make_shared<CRoute>(generateRouteUniqueId(), folder);
      std::lock_guard guard(mutex_);
      routes.clear();
      routes.push_back(next);
      route = std::move(next);
    }
    solver_.routeOnTrackOnboard(input, route, lastPiece);
    RouteStatus status;
    {
      std::shared_lock reading(route->lock);
      status = route->status;
    }
    if (status != eSUCCESS) {
      return;
    }
  }
}

bool RouteManager::matchTrackPiece(SRouteManagerInput& input) {
  if (const std::shared_ptr<CRoutingMap> map = CRoutingMap::getInstance()) {
    map->loadFunctionalClasses();
  }
  if (gpxProcessor_ == nullptr) {
    gpxProcessor_ = makeGpxProcessor(
        mapAccess_, VxRouterInitParameters{routingFolder_, routingConfigFileName_, routeQuality_});
  }

  const auto pointCount = static_cast<int32_t>(input.trackPoints.size());
  const int32_t first = input.pieceFirstPoint;
  const int32_t last = std::min(input.pieceLastPoint, pointCount - 1);
  GpxTripResult trip;
  const bool matched =
      gpxProcessor_ != nullptr && first >= 0 && first <= last &&
      gpxProcessor_->processTrip(std::vector<GpxTripPoint>(input.trackPoints.begin() + first,
                                                           input.trackPoints.begin() + last + 1),
                                 input.routeProfile.toRouteMode(), trip);
  if (!matched) {
    engineLogError(EngineLogModule::Router,
                   "Routing on tracks: mMatcherProc->processTrip(), aka "
                   "IGpxProcessor::processTrip() failed. Stop here!");
    return false;
  }

  // Every point read goes through an index into the track's own points.
  const auto metresAt = [&](int32_t point) {
    const float value = static_cast<std::size_t>(point) < input.trackValues.size()
                            ? input.trackValues[static_cast<std::size_t>(point)]
                            : 0.0f;
    return static_cast<int32_t>(value);
  };
  const auto pointAt = [&](int32_t point) -> const GpxTripPoint& {
    return input.trackPoints[static_cast<std::size_t>(point)];
  };
  const auto appendGap = [&](int32_t from, int32_t coordinateWord) {
    input.trackElements.push_back({-1, 0, 0, -1, metresAt(from), coordinateWord});
  };

  int32_t previous = first;
  int32_t lastMatched = first;
  bool pointsBefore = false;
  for (const GpxMatchedSegment& segment : trip.matchedSegments) {
    // The processor's indices count from the piece's first point; one outside the piece
    // names no point of the track.
    std::vector<int32_t> points;
    points.reserve(segment.matchedPoints.size());
    for (const GpxMatchedPoint& matchedPoint : segment.matchedPoints) {
      const int64_t index = static_cast<int64_t>(matchedPoint.index) + first;
      if (matchedPoint.index >= 0 && index <= last) {
        points.push_back(static_cast<int32_t>(index));
      }
    }
    const int32_t start = points.empty() ? previous : points.front();
    int32_t elementStart = previous;
    // A first matched point far from where the last element ended leaves the roads between.
    if (segment.connected == 0 && pointsBefore && start > previous &&
        metresBetween(pointAt(previous), pointAt(start)) > kGapMetres) {
      appendGap(previous, 2 * start - 1);
      elementStart = start;
    }
    if (!points.empty()) {
      lastMatched = points.back();
    }
    const int32_t segmentWord =
        ((segment.segmentIndex() << 1) & 0x1FFE) | (segment.direction != 0 ? 1 : 0);
    input.trackElements.push_back(
        {segmentWord, 0, 0, segment.tileId(), metresAt(elementStart), 2 * lastMatched + 1});
    if (!points.empty()) {
      previous = lastMatched;
      pointsBefore = true;
    }
  }
  if (previous < last && metresBetween(pointAt(previous), pointAt(last)) > kGapMetres) {
    appendGap(previous, 2 * last + 1);
  }
  return true;
}
