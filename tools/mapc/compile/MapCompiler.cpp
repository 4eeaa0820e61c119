/*
 * Converts OSM locations, held in 1e-7 degrees, to integer Mercator points and boxes, finds the
 * parent area that encloses a point, and indexes the extract's countries and urban areas into the
 * compile context. ParentAreas keeps three parallel lists, filled by addArea and read by parentOf:
 * the polygon index, the links and the ranks. Quarters are a separate list of points, searched
 * only as a fallback.
 */
#include "tools/mapc/compile/MapCompiler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"

namespace mapc {

MercatorPoint toMercator(const OsmLocation& location) {
  const vec2<double> p = gpsToMercator(location.lon * 1e-7, location.lat * 1e-7);
  // Rounded to the nearest unit, so nearby locations can share a point.
  return {static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
}

TileBox mercatorBoxOf(double west, double south, double east, double north) {
  // Mercator y grows southward: the northern edge is the minimum.
  const vec2<double> northWest = gpsToMercator(west, north);
  const vec2<double> southEast = gpsToMercator(east, south);
  // floor on the minimum and ceil on the maximum make the integer box cover the whole degree box.
  return {
      static_cast<int32_t>(std::floor(northWest.x)), static_cast<int32_t>(std::floor(northWest.y)),
      static_cast<int32_t>(std::ceil(southEast.x)), static_cast<int32_t>(std::ceil(southEast.y))};
}

TileBox boxOf(const std::vector<MercatorPoint>& points) {
  // An empty list returns this inverted box, which leaves any box unchanged when passed to
  // extendBox as other.
  TileBox box{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
              std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
  for (const MercatorPoint& p : points) {
    box.x0 = std::min(box.x0, p.x);
    box.y0 = std::min(box.y0, p.y);
    box.x1 = std::max(box.x1, p.x);
    box.y1 = std::max(box.y1, p.y);
  }
  return box;
}

void extendBox(TileBox& box, const TileBox& other) {
  box.x0 = std::min(box.x0, other.x0);
  box.y0 = std::min(box.y0, other.y0);
  box.x1 = std::max(box.x1, other.x1);
  box.y1 = std::max(box.y1, other.y1);
}

// A few category codes map to ranks 1 to 5; any other code is rank 0.
int ParentAreas::rankOf(uint16_t category) {
  switch (category) {
    case 82:
      return 5;
    case 418:
    case 193:
      return 4;
    case 69:
    case 211:
    case 223:
      return 3;
    case 197:
      return 2;
    case 394:
      return 1;
    default:
      return 0;
  }
}

void ParentAreas::addArea(std::vector<std::vector<MercatorPoint>> rings, uint32_t link, int rank) {
  // An area's id is the index of its entries in links_ and ranks_, so the three lists must grow
  // together.
  polygons_.add(std::move(rings), static_cast<int64_t>(links_.size()), rank);
  links_.push_back(link);
  ranks_.push_back(rank);
}

void ParentAreas::addQuarter(MercatorPoint position, uint32_t link) {
  quarters_.emplace_back(position, link);
}

uint32_t ParentAreas::parentOf(MercatorPoint point, int rank) const {
  // Only areas of a higher rank than the given one can be the parent; -1 means none contains the
  // point.
  const int64_t found = polygons_.smallestContaining(
      point, -1, [this, rank](int64_t area) { return ranks_[static_cast<size_t>(area)] > rank; });
  if (found >= 0) {
    return links_[static_cast<size_t>(found)];
  }
  // Only rank-0 points fall back to the quarters: the nearest one within 1000 m by
  // geoDistanceMeters wins, a tie goes to the later one, and none in reach gives 0.
  if (rank > 0) {
    return 0;
  }
  constexpr float kQuarterReachMetres = 1000.0f;
  float best = kQuarterReachMetres;
  uint32_t link = 0;
  for (const auto& [position, quarterLink] : quarters_) {
    const float metres = geoDistanceMeters({point.x, point.y}, {position.x, position.y});
    if (metres <= best) {
      best = metres;
      link = quarterLink;
    }
  }
  return link;
}

namespace {

// A missing tag matches no value.
bool tagIn(const OsmTags& tags, const char* key, std::initializer_list<const char*> values) {
  const char* value = tags.get(key);
  return value != nullptr && std::any_of(values.begin(), values.end(), [value](const char* v) {
           return std::strcmp(value, v) == 0;
         });
}

std::vector<std::vector<MercatorPoint>> mercatorRings(const MapArea& area) {
  std::vector<std::vector<MercatorPoint>> rings;
  for (const auto& ring : area.rings) {
    rings.emplace_back();
    for (const OsmLocation& location : ring) {
      rings.back().push_back(toMercator(location));
    }
  }
  return rings;
}

}  // namespace

void indexAreas(CompileContext& context) {
  for (const MapArea& area : context.features.areas) {
    if (tagIn(area.tags, "admin_level", {"2"}) &&
        tagIn(area.tags, "boundary", {"administrative", "land_area"})) {
      // ISO3166-1 is preferred over ISO3166-1:alpha2; a code that CountryCodeTable numbers 0 or
      // less leaves the area out of the countries.
      const char* code = area.tags.get("ISO3166-1");
      if (code == nullptr) {
        code = area.tags.get("ISO3166-1:alpha2");
      }
      const int32_t number = code != nullptr ? CountryCodeTable::numberOf(code) : 0;
      if (number > 0) {
        context.countries.add(mercatorRings(area), number);
      }
    }
    // Every city, town or village area joins urbanAreas under id 1, whether or not it is also a
    // country.
    if (tagIn(area.tags, "place", {"city", "town", "village"})) {
      context.urbanAreas.add(mercatorRings(area), 1);
    }
  }
}

}  // namespace mapc
