/*
 * Builds a directed graph of the car segments in compiled road tiles and finds the nearest road
 * place to a point. load gathers every segment, keeps only car-allowed ones, and indexes each by
 * its position in segments_. It also records, for each end node, the directions that leave it. The
 * direction helpers map a DirectedSegment back to its segment's nodes. nearestPoint scans every
 * piece of every kept segment and does not use the node index.
 */
#include "tools/drivegen/RoadGraph.h"

#include <algorithm>
#include <limits>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "tools/maptiles/CompiledMapTiles.h"

bool RoadGraph::load(const CompiledMapTiles& tiles, std::string& error) {
  std::vector<CompiledMapTiles::Tile<RoadTile>> roads;
  if (!tiles.roads(CompiledMapTiles::kWorld, kMaximumLevel, roads, error)) {
    return false;
  }
  std::vector<SegmentForMatching> all;
  // The radius is infinite, so no segment of a tile is filtered out by distance.
  for (const CompiledMapTiles::Tile<RoadTile>& tile : roads) {
    // Every segment lies within an unbounded radius of the tile's corner.
    tile.decoded->collectSegmentsForMatching(tiles.attributes(), static_cast<int32_t>(tile.id),
                                             tile.decoded->box.x0, tile.decoded->box.y0,
                                             std::numeric_limits<float>::infinity(), all);
  }
  segments_.clear();
  exits_.clear();
  for (SegmentForMatching& segment : all) {
    if (!segment.carAllowed) {
      continue;
    }
    // The index is taken before push_back, so it is the position the segment is about to get in
    // segments_.
    const auto index = static_cast<uint32_t>(segments_.size());
    // Forward travel leaves from node A. Backward travel is only listed at node B when the segment
    // is two-way, so exits() never offers a direction that allows() rejects.
    exits_[segment.nodeA].push_back({index, true});
    if (!segment.oneWay) {
      exits_[segment.nodeB].push_back({index, false});
    }
    segments_.push_back(std::move(segment));
  }
  return true;
}

const std::vector<DirectedSegment>& RoadGraph::exits(uint64_t node) const {
  // For a node with no exits, the function returns a reference to a static empty vector, so the
  // reference stays valid.
  static const std::vector<DirectedSegment> kNone;
  const auto found = exits_.find(node);
  return found != exits_.end() ? found->second : kNone;
}

uint64_t RoadGraph::entryNode(const DirectedSegment& directed) const {
  const SegmentForMatching& segment = segments_[directed.segment];
  return directed.forward ? segment.nodeA : segment.nodeB;
}

uint64_t RoadGraph::exitNode(const DirectedSegment& directed) const {
  const SegmentForMatching& segment = segments_[directed.segment];
  return directed.forward ? segment.nodeB : segment.nodeA;
}

bool RoadGraph::allows(const DirectedSegment& directed) const {
  return directed.forward || !segments_[directed.segment].oneWay;
}

bool RoadGraph::nearestPoint(double x, double y, RoadPoint& point) const {
  bool found = false;
  for (std::size_t s = 0; s < segments_.size(); ++s) {
    const std::vector<MercatorPosition>& points = segments_[s].points;
    double along = 0.0;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      // foot.along is scaled by the piece's length, so it is a fraction of the piece. For example,
      // with 120 m of earlier pieces, a 50 m piece and a fraction of 0.4, the place is 140 m from
      // node A.
      const PieceFoot foot = footOnPiece(x, y, points[k], points[k + 1]);
      const double distance = greatCircleMetres(x, y, foot.x, foot.y);
      const double pieceLength =
          greatCircleMetres(points[k].x, points[k].y, points[k + 1].x, points[k + 1].y);
      // The comparison is strict, so on equal distances the earlier piece of the earlier segment
      // is kept.
      if (!found || distance < point.distance) {
        point = {static_cast<uint32_t>(s), along + foot.along * pieceLength, distance};
        found = true;
      }
      along += pieceLength;
    }
  }
  return found;
}
