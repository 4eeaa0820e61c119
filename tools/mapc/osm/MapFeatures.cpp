/*
 * Reads an OSM extract into MapFeatures. readMapFeatures first takes the box from the file header.
 * It then runs readWithAssembledAreas, where FeatureCollector gathers tagged nodes, ways and
 * selected relations, and AreaCollector gathers assembled areas, both writing into the same
 * MapFeatures. The problem collector records the assembler's complaints. Only after the read does
 * countUnassembled tally, from those complaints, the multipolygon relations that produced no area.
 */
#include "tools/mapc/osm/MapFeatures.h"

#include <osmium/handler.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/io/xml_input.hpp>
#include <osmium/visitor.hpp>

#include <cstring>
#include <unordered_set>

#include "tools/mapc/osm/AreaProblemCollector.h"
#include "tools/mapc/osm/AssembledAreaPass.h"

namespace mapc {

namespace {

// Copies into owned strings so the result does not point into osmium's buffers.
OsmTags copyTags(const osmium::TagList& tags) {
  OsmTags out;
  out.entries.reserve(tags.size());
  for (const osmium::Tag& tag : tags) {
    out.entries.emplace_back(tag.key(), tag.value());
  }
  return out;
}

OsmLocation toLocation(const osmium::Location& location) {
  // Keeps osmium's fixed-point integers unchanged.
  return {location.x(), location.y()};
}

class FeatureCollector : public osmium::handler::Handler {
 public:
  explicit FeatureCollector(MapFeatures& features) : features_(features) {}

  void node(const osmium::Node& node) {
    // Untagged nodes and nodes without a location are skipped and are not counted as dropped.
    if (node.tags().empty() || !node.location().valid()) {
      return;
    }
    features_.nodes.push_back({node.id(), toLocation(node.location()), copyTags(node.tags())});
  }

  void way(const osmium::Way& way) {
    if (way.tags().empty()) {
      return;
    }
    MapWay out;
    out.id = way.id();
    out.nodeIds.reserve(way.nodes().size());
    out.locations.reserve(way.nodes().size());
    for (const osmium::NodeRef& node : way.nodes()) {
      // Nodes with no location are left out of both vectors together, so nodeIds and locations
      // stay parallel.
      if (node.location().valid()) {
        out.nodeIds.push_back(node.ref());
        out.locations.push_back(toLocation(node.location()));
      }
    }
    // Counted only here; untagged ways are skipped without a count.
    if (out.nodeIds.size() < 2) {
      ++features_.dropped["ways with fewer than two present nodes"];
      return;
    }
    out.tags = copyTags(way.tags());
    features_.ways.push_back(std::move(out));
  }

  void relation(const osmium::Relation& relation) {
    // nullptr when the relation has no "type" tag.
    const char* type = relation.tags()["type"];
    if (type == nullptr ||
        (std::strcmp(type, "restriction") != 0 && std::strcmp(type, "route") != 0 &&
         std::strcmp(type, "associatedStreet") != 0)) {
      return;
    }
    MapRelation out;
    out.id = relation.id();
    out.tags = copyTags(relation.tags());
    for (const osmium::RelationMember& member : relation.members()) {
      // Any member type other than node or way is stored as 'r'.
      const char kind = member.type() == osmium::item_type::node  ? 'n'
                        : member.type() == osmium::item_type::way ? 'w'
                                                                  : 'r';
      out.members.push_back({kind, member.ref(), member.role()});
    }
    features_.relations.push_back(std::move(out));
  }

 private:
  MapFeatures& features_;
};

class AreaCollector : public osmium::handler::Handler {
 public:
  explicit AreaCollector(MapFeatures& features) : features_(features) {}

  // Multipolygon relations the assembler reported a fault for and built no area of.
  void countUnassembled(const AreaProblemCollector& problems) const {
    for (const auto& [type, id] : problems.objects()) {
      // Way objects are skipped, as are relations that still produced an area despite a complaint.
      if (type != osmium::item_type::relation || assembledRelations_.count(id) != 0) {
        continue;
      }
      // A relation with both an open ring and crossings counts once, under open rings.
      ++features_
            .dropped[problems.hasOpenRing(type, id) ? "multipolygons whose rings do not close"
                                                    : "multipolygons whose rings cross or touch"];
    }
  }

  void area(const osmium::Area& area) {
    // Recorded before the tag check, so a relation whose area has no tags is not counted as
    // unassembled.
    if (!area.from_way()) {
      assembledRelations_.insert(area.orig_id());
    }
    if (area.tags().empty()) {
      return;
    }
    MapArea out;
    out.id = area.orig_id();
    out.fromWay = area.from_way();
    out.tags = copyTags(area.tags());
    // Rings are flattened: each outer ring is followed by its inner rings, with `outer` marking
    // which is which.
    for (const osmium::OuterRing& outer : area.outer_rings()) {
      appendRing(out, outer, true);
      for (const osmium::InnerRing& inner : area.inner_rings(outer)) {
        appendRing(out, inner, false);
      }
    }
    if (!out.rings.empty()) {
      features_.areas.push_back(std::move(out));
    }
  }

 private:
  template <typename Ring>
  void appendRing(MapArea& area, const Ring& ring, bool outer) {
    std::vector<OsmLocation> points;
    points.reserve(ring.size());
    for (const osmium::NodeRef& node : ring) {
      if (node.location().valid()) {
        points.push_back(toLocation(node.location()));
      }
    }
    // Stores rings open: A,B,C,A becomes A,B,C.
    if (points.size() > 1 && points.front() == points.back()) {
      points.pop_back();
    }
    if (points.size() < 3) {
      ++features_.dropped["rings with fewer than three points"];
      return;
    }
    area.rings.push_back(std::move(points));
    area.outer.push_back(outer);
  }

  MapFeatures& features_;
  // Relation ids that produced an area; only complete after the whole read.
  std::unordered_set<osmium::object_id_type> assembledRelations_;
};

}  // namespace

MapFeatures readMapFeatures(const std::string& path, unsigned threads) {
  MapFeatures features;
  const osmium::io::File file(path);
  // osmium takes 0 for its own default, a thread per core less two.
  osmium::thread::Pool pool(static_cast<int>(threads));
  // An invalid header box leaves hasBox false and the corners at zero.
  if (const osmium::Box box = readHeaderBox(file, pool); box.valid()) {
    features.hasBox = true;
    features.boxMin = toLocation(box.bottom_left());
    features.boxMax = toLocation(box.top_right());
  }
  AreaProblemCollector problems;
  FeatureCollector collector(features);
  AreaCollector areas(features);
  readWithAssembledAreas(file, pool, problems, collector, areas);
  // Must follow the read, because it needs every assembled relation id.
  areas.countUnassembled(problems);
  return features;
}

}  // namespace mapc
