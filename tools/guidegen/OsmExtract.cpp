/*
 * Reads an OpenStreetMap file in two passes into an Extract holding named places, buildings,
 * highways, activity candidates and administrative boundaries. In the first pass the osmium
 * multipolygon manager notes the relations it will assemble. The second pass streams every object
 * through a node-location index, the Collector and the manager, and the manager's finished areas
 * go back into the same Collector. Candidates are named nodes and closed ways whose tags classify
 * to at least one activity; a way is placed at the centroid of its outer ring. Boundaries and
 * their bounding boxes come only from assembled relations.
 */
#include "tools/guidegen/OsmExtract.h"

// g++ 12 takes the size of a relation from its class, not from the buffer its user name
// lies in past it, and so warns of a read past its end when an area copies that name.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <osmium/area/assembler.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/header.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/io/xml_input.hpp>
#include <osmium/osm/timestamp.hpp>
#include <osmium/relations/relations_manager.hpp>
#include <osmium/tags/tags_filter.hpp>
#include <osmium/visitor.hpp>

#include <algorithm>
#include <stdexcept>

#include "tools/guidegen/SpotClassifier.h"

namespace guidegen {
namespace {

// A map keeps one value per key; if a key repeats, emplace keeps the first value.
Tags tagsOf(const osmium::TagList& list) {
  Tags tags;
  for (const auto& tag : list) {
    tags.emplace(tag.key(), tag.value());
  }
  return tags;
}

// Nodes whose location the index could not resolve are dropped, so a ring can come out shorter
// than its node list, or empty.
std::vector<LonLat> ringPoints(const osmium::NodeRefList& ring) {
  std::vector<LonLat> points;
  for (const auto& node : ring) {
    if (node.location().valid()) {
      points.push_back({node.location().lon(), node.location().lat()});
    }
  }
  return points;
}

// The area centroid of a ring, or the mean of its points when it has no area.
LonLat centroid(const std::vector<LonLat>& ring) {
  double area = 0;
  double cx = 0;
  double cy = 0;
  // Shoelace sums over consecutive pairs, so the ring must repeat its first point at its end, as
  // closed ways and assembled rings do; `area` ends as twice the signed area. Example: the unit
  // square (0,0),(1,0),(1,1),(0,1),(0,0) gives area 2 and cx = cy = 3, so the centroid is 3/(3·2)
  // = 0.5 each way.
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    const double cross = ring[i].lon * ring[i + 1].lat - ring[i + 1].lon * ring[i].lat;
    area += cross;
    cx += (ring[i].lon + ring[i + 1].lon) * cross;
    cy += (ring[i].lat + ring[i + 1].lat) * cross;
  }
  // A degenerate ring, with collinear points or fewer than three, falls back to the plain mean. An
  // empty ring yields (0, 0).
  if (std::abs(area) < 1e-18) {
    LonLat mean;
    for (const auto& point : ring) {
      mean.lon += point.lon / static_cast<double>(ring.size());
      mean.lat += point.lat / static_cast<double>(ring.size());
    }
    return mean;
  }
  return {cx / (3 * area), cy / (3 * area)};
}

// Returns 0 both when the header lacks the key and when its text does not parse as a timestamp.
std::int64_t replicationTime(const osmium::io::Header& header) {
  const std::string text = header.get("osmosis_replication_timestamp");
  if (text.empty()) {
    return 0;
  }
  try {
    return osmium::Timestamp(text).seconds_since_epoch();
  } catch (const std::exception&) {
    return 0;
  }
}

class Collector : public osmium::handler::Handler {
 public:
  explicit Collector(Extract& extract) : extract_(extract) {}

  // A node can be kept twice: a named place node whose tags also classify is both a place and a
  // candidate.
  void node(const osmium::Node& node) {
    const char* place = node.tags().get_value_by_key("place");
    const char* name = node.tags().get_value_by_key("name");
    if (place != nullptr && name != nullptr && node.location().valid()) {
      extract_.places.push_back(
          {node.id(), name, place, {node.location().lon(), node.location().lat()}});
    }
    if (node.tags().has_key("name") && !classify(tagsOf(node.tags())).empty() &&
        node.location().valid()) {
      extract_.candidates.push_back(
          {node.id(), false, {node.location().lon(), node.location().lat()}, tagsOf(node.tags())});
    }
  }

  void way(const osmium::Way& way) {
    const char* building = way.tags().get_value_by_key("building");
    const char* highway = way.tags().get_value_by_key("highway");
    // A closed ring needs at least four node references, three corners plus the repeated first.
    // The building test comes first, so a way tagged both building and highway becomes only a
    // building.
    if (building != nullptr && way.is_closed() && way.nodes().size() >= 4) {
      extract_.buildings.push_back(ringPoints(way.nodes()));
    } else if (highway != nullptr && way.nodes().size() >= 2) {
      extract_.highways.push_back({highway, ringPoints(way.nodes())});
    }
  }

  void area(const osmium::Area& area) {
    const Tags tags = tagsOf(area.tags());
    const auto level = tags.find("admin_level");
    // Only named relations, not closed ways, at levels 6, 7, 8 or 10 become boundaries. std::stoi
    // cannot fail here because the level is one of those strings.
    if (!area.from_way() && tags.count("boundary") && tags.at("boundary") == "administrative" &&
        level != tags.end() &&
        (level->second == "6" || level->second == "7" || level->second == "8" ||
         level->second == "10") &&
        tags.count("name")) {
      addBoundary(area, tags.at("name"), std::stoi(level->second));
    } else if (area.from_way() && tags.count("name") && !classify(tags).empty()) {
      const auto outer = area.outer_rings();
      if (outer.begin() != outer.end()) {
        extract_.candidates.push_back(
            {area.orig_id(), true, centroid(ringPoints(*outer.begin())), tags});
      }
    }
  }

 private:
  void addBoundary(const osmium::Area& area, const std::string& name, int level) {
    // The box starts inverted, with south-west at the world's north-east corner and the reverse,
    // so the first point sets both corners.
    Boundary boundary{name, level, {}, {180, 90}, {-180, -90}};
    for (const auto& outer : area.outer_rings()) {
      boundary.rings.push_back(ringPoints(outer));
      // Holes share one list with outer rings. contains() needs no tag for them, because even-odd
      // counting over all rings already treats a hole's crossings as leaving the area.
      for (const auto& inner : area.inner_rings(outer)) {
        boundary.rings.push_back(ringPoints(inner));
      }
    }
    for (const auto& ring : boundary.rings) {
      for (const auto& point : ring) {
        boundary.southWest.lon = std::min(boundary.southWest.lon, point.lon);
        boundary.southWest.lat = std::min(boundary.southWest.lat, point.lat);
        boundary.northEast.lon = std::max(boundary.northEast.lon, point.lon);
        boundary.northEast.lat = std::max(boundary.northEast.lat, point.lat);
      }
    }
    // A relation whose assembly gave no rings is dropped.
    if (!boundary.rings.empty()) {
      extract_.boundaries.push_back(std::move(boundary));
    }
  }

  Extract& extract_;
};

}  // namespace

bool Boundary::contains(const LonLat& point) const {
  bool inside = false;
  for (const auto& ring : rings) {
    // Casts a ray east from the point and flips `inside` at each edge it crosses; j trails i, so
    // the closing pair (last, first) is checked too. An edge whose ends lie on the same side of
    // the point's latitude is skipped, which also keeps the division from being by zero. Example:
    // a point inside an outer ring and inside its hole flips once per ring, so it ends outside.
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      if ((ring[i].lat > point.lat) != (ring[j].lat > point.lat) &&
          point.lon < (ring[j].lon - ring[i].lon) * (point.lat - ring[i].lat) /
                              (ring[j].lat - ring[i].lat) +
                          ring[i].lon) {
        inside = !inside;
      }
    }
  }
  return inside;
}

Extract readExtract(const std::filesystem::path& file) {
  const osmium::io::File input(file.string());
  osmium::area::Assembler::config_type config;
  // Areas are assembled only for closed ways and relations with a tag passing this filter:
  // boundary=administrative, or any value of the listed activity keys.
  osmium::TagsFilter filter(false);
  filter.add_rule(true, osmium::TagMatcher("boundary", "administrative"));
  for (const char* key : {"amenity", "tourism", "historic", "shop", "leisure", "natural"}) {
    filter.add_rule(true, osmium::TagMatcher(key));
  }
  osmium::area::MultipolygonManager<osmium::area::Assembler> manager(config, filter);
  // First pass: the manager reads all relations so it knows which member ways to keep for
  // assembly.
  osmium::relations::read_relations(input, manager);

  using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
  Index index;
  osmium::handler::NodeLocationsForWays<Index> locations(index);
  // A way that refers to nodes missing from the file gets invalid locations instead of an
  // exception; ringPoints later drops those points.
  locations.ignore_errors();
  Extract extract;
  Collector collector(extract);
  osmium::io::Reader reader(input, osmium::io::read_meta::no);
  extract.timestamp = replicationTime(reader.header());
  // Order matters here. The location handler must fill in way node locations before the Collector
  // reads ways and before the manager builds areas from them. Areas the manager completes arrive
  // in buffers and pass through the Collector's area().
  osmium::apply(reader, locations, collector,
                manager.handler([&collector](osmium::memory::Buffer&& buffer) {
                  osmium::apply(buffer, collector);
                }));
  reader.close();
  return extract;
}

}  // namespace guidegen
