/*
 * Reads an OSM file once and turns its assembled areas and highway ways into integer shapes
 * relative to the extract's south-west corner. readExtractShapes takes the origin from the header
 * box first, then streams the file through a problem collector, a road handler and an area handler
 * together. AreaCollector skips every area the problem collector flagged, and those are added to
 * droppedAreas once, after the read. Areas keep only simple rings, oriented so outer rings run
 * counter-clockwise and holes clockwise; roads keep their node order, reversed for backward
 * one-ways.
 */
#include "tools/mapc/osm/OsmShapes.h"

#include <cstring>
#include <limits>
#include <utility>

#include <osmium/handler.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/visitor.hpp>

#include "tools/mapc/osm/AreaProblemCollector.h"
#include "tools/mapc/osm/AssembledAreaPass.h"
#include "tools/mapc/osm/SimpleRing.h"

namespace mapc {

namespace {

// Subtracts the origin in fixed-point units; for example, x 75000000 with originLon 74000000 gives
// 1000000. With no valid header box the origin stays 0 and points stay absolute.
ExtractPoint relativePoint(const osmium::Location& location, const ExtractShapes& shapes) {
  return {location.x() - shapes.originLon, location.y() - shapes.originLat};
}

// Keeps assembled areas that are sound for a scanline fill.
class AreaCollector : public osmium::handler::Handler {
 public:
  AreaCollector(ExtractShapes& shapes, const AreaProblemCollector& problems)
      : shapes_(shapes), problems_(problems) {}

  // One bad ring drops the whole area, so an area is either stored with all its rings or counted
  // once in droppedAreas.
  void area(const osmium::Area& area) {
    const auto type = area.from_way() ? osmium::item_type::way : osmium::item_type::relation;
    if (problems_.hasProblem(type, area.orig_id())) {
      return;  // counted with the problems, assembled or not
    }
    ExtractArea out;
    out.osmId = area.orig_id();
    out.fromWay = area.from_way();
    for (const osmium::OuterRing& outer : area.outer_rings()) {
      if (!appendRing(out, outer, true)) {
        ++shapes_.droppedAreas;
        return;
      }
      for (const osmium::InnerRing& inner : area.inner_rings(outer)) {
        if (!appendRing(out, inner, false)) {
          ++shapes_.droppedAreas;
          return;
        }
      }
    }
    // An area with no outer rings yields no ring sizes and is counted as dropped rather than
    // stored empty.
    if (out.ringSizes.empty()) {
      ++shapes_.droppedAreas;
      return;
    }
    shapes_.areas.push_back(std::move(out));
  }

 private:
  // Copies one ring and rejects it on a missing location, on more than 65535 points (ringSizes
  // holds uint16_t) or when it is not simple. It then orients the ring by the sign of its doubled
  // area: an outer ring with area -8 is reversed to +8, and a hole with a positive area is
  // reversed too.
  template <typename Ring>
  bool appendRing(ExtractArea& area, const Ring& ring, bool outer) {
    std::vector<ExtractPoint> points;
    for (const osmium::NodeRef& node : ring) {
      if (!node.location().valid()) {
        return false;
      }
      points.push_back(relativePoint(node.location(), shapes_));
    }
    // Stored rings are open, so a closing point equal to the first is removed; a one-point ring is
    // left for isSimpleRing to reject.
    if (points.size() > 1 && points.front() == points.back()) {
      points.pop_back();
    }
    if (points.size() > std::numeric_limits<std::uint16_t>::max() || !isSimpleRing(points)) {
      return false;
    }
    if ((doubledSignedArea(points) > 0) != outer) {
      std::reverse(points.begin(), points.end());
    }
    area.ringSizes.push_back(static_cast<std::uint16_t>(points.size()));
    area.points.insert(area.points.end(), points.begin(), points.end());
    return true;
  }

  ExtractShapes& shapes_;
  const AreaProblemCollector& problems_;
};

bool tagIs(const osmium::TagList& tags, const char* key,
           std::initializer_list<const char*> values) {
  const char* value = tags[key];
  if (value == nullptr) {
    return false;
  }
  for (const char* candidate : values) {
    if (std::strcmp(value, candidate) == 0) {
      return true;
    }
  }
  return false;
}

// Keeps every way that has a highway tag and at least two nodes; if any node lacks a location, the
// whole way is counted in droppedRoads.
class RoadCollector : public osmium::handler::Handler {
 public:
  explicit RoadCollector(ExtractShapes& shapes) : shapes_(shapes) {}

  void way(const osmium::Way& way) {
    const osmium::TagList& tags = way.tags();
    if (tags["highway"] == nullptr || way.nodes().size() < 2) {
      return;
    }
    ExtractRoad road;
    road.osmId = way.id();
    for (const osmium::NodeRef& node : way.nodes()) {
      if (!node.location().valid()) {
        ++shapes_.droppedRoads;
        return;
      }
      road.points.push_back(relativePoint(node.location(), shapes_));
    }
    // oneway -1 or reverse makes the road one-way and reverses its points, so point order is the
    // direction of travel. Otherwise yes, true or 1 sets oneway, and roundabouts and motorways are
    // one-way unless oneway says no, false or 0.
    const bool reversed = tagIs(tags, "oneway", {"-1", "reverse"});
    road.oneway =
        reversed || tagIs(tags, "oneway", {"yes", "true", "1"}) ||
        (!tagIs(tags, "oneway", {"no", "false", "0"}) &&
         (tagIs(tags, "junction", {"roundabout"}) || tagIs(tags, "highway", {"motorway"})));
    if (reversed) {
      std::reverse(road.points.begin(), road.points.end());
    }
    shapes_.roads.push_back(std::move(road));
  }

 private:
  ExtractShapes& shapes_;
};

}  // namespace

ExtractShapes readExtractShapes(const std::string& path) {
  ExtractShapes shapes;
  const osmium::io::File file(path);
  if (const osmium::Box box = readHeaderBox(file, osmium::thread::Pool::default_instance());
      box.valid()) {
    shapes.originLon = box.bottom_left().x();
    shapes.originLat = box.bottom_left().y();
  }

  AreaProblemCollector problems;
  AreaCollector areas(shapes, problems);
  RoadCollector roads(shapes);
  readWithAssembledAreas(file, osmium::thread::Pool::default_instance(), problems, roads, areas);
  // droppedAreas ends as the areas AreaCollector rejected plus every area the problem collector
  // recorded.
  shapes.droppedAreas += problems.problemCount();
  return shapes;
}

}  // namespace mapc
