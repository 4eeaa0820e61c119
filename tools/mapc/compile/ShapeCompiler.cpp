// Shapes: mapped areas become polygons and mapped ways become lines, tiled by the code's
// tree level (its minimum zoom).

#include <cstdlib>
#include <map>

#include "shared/vxcc/data/formats/ShapeTile.h"
#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/compile/NameText.h"
#include "tools/mapc/compile/SeaPolygon.h"
#include "tools/mapc/compile/TilePlanner.h"
#include "tools/mapc/format/ShapeTileWriter.h"

namespace mapc {

namespace {

// Both capacity slots, lines in slot 0 and polygons in slot 1, are capped at this count per tile
// when the planner cuts a level into tiles.
constexpr uint64_t kMaxPerTile = 32767;
// Upper bound on the points of one ring or line; thin halves longer ones until they fit.
constexpr size_t kMaxRingPoints = 32767;
constexpr int kMaxShapeLevel = 31;
constexpr uint16_t kSeaCode = 1012;
constexpr uint8_t kSeaLevel = 5;

// One area, the sea or one way waiting to be tiled: a polygon keeps every surviving ring, while a
// line has exactly one ring and, for named codes, its name text.
struct ShapePlan {
  uint16_t code = 0;
  uint8_t level = 0;
  bool polygon = false;
  std::string name;
  std::vector<std::vector<ShapePoint>> rings;  // one for a line
};

// Projects to Mercator and collapses consecutive locations that land on the same point, so later
// counts see only distinct steps; a way with all points equal ends with one point.
std::vector<ShapePoint> pointsOf(const std::vector<OsmLocation>& locations) {
  std::vector<ShapePoint> points;
  for (const OsmLocation& location : locations) {
    const MercatorPoint p = toMercator(location);
    if (points.empty() || points.back().x != p.x || points.back().y != p.y) {
      points.push_back({p.x, p.y});
    }
  }
  return points;
}

// Rings too long for the format are thinned by dropping every second point.
size_t thin(std::vector<ShapePoint>& points) {
  // Each round keeps indexes 0, 2, 4 and so on, so the first point always survives. For example,
  // 70,000 points become 35,000 and then 17,500, which is two rounds. The count of rounds is
  // returned only so that callers can count thinned rings.
  size_t rounds = 0;
  while (points.size() > kMaxRingPoints) {
    std::vector<ShapePoint> kept;
    for (size_t i = 0; i < points.size(); i += 2) {
      kept.push_back(points[i]);
    }
    points = std::move(kept);
    ++rounds;
  }
  return rounds;
}

std::string lineName(const OsmTags& tags, const MappingRule& rule) {
  std::string numbers;
  if (!rule.number.empty()) {
    // The number comes from the tag that the rule names. It is parsed as decimal and is accepted
    // when at least one digit was read, there is no leading minus and it fits 32 bits; "12a" gives
    // "#12", while "abc" or "-4" give no number.
    if (const char* value = tags.get(rule.number.c_str())) {
      char* end = nullptr;
      const unsigned long long number = std::strtoull(value, &end, 10);
      if (end != value && value[0] != '-' && number <= 0xFFFFFFFFull) {
        numbers = '#';
        numbers += std::to_string(number);
      }
    }
  }
  // A nameless line's number travels as a name record of the number alone: readers take the
  // number after '#' and show no name before it.
  if (tags.get("name") == nullptr) {
    return numbers;
  }
  return multiNameText(tags, numbers);
}

}  // namespace

// Builds one plan per mapped area, per sea ring set and per mapped way, then tiles them level by
// level. The shared nextId makes tile ids unique across all shape levels.
bool compileShapes(const CompileContext& context, CompiledMap& map, std::string& error) {
  std::vector<ShapePlan> plans;
  for (const MapArea& area : context.features.areas) {
    const TagLookup tags = [&area](const char* key) { return area.tags.get(key); };
    const MappingRule* rule = context.mapping.shapeArea(tags);
    if (rule == nullptr) {
      continue;
    }
    ShapePlan plan{rule->code, rule->level, true, {}, {}};
    for (const auto& ring : area.rings) {
      std::vector<ShapePoint> points = pointsOf(ring);
      // The repeated closing point is removed, so a square given as five points keeps four, and a
      // ring left with fewer than three is dropped.
      if (points.size() > 1 && points.front().x == points.back().x &&
          points.front().y == points.back().y) {
        points.pop_back();
      }
      if (thin(points) > 0) {
        ++map.dropped["thinned rings"];
      }
      if (points.size() < 3) {
        ++map.dropped["rings with fewer than three points"];
        continue;
      }
      plan.rings.push_back(std::move(points));
    }
    if (!plan.rings.empty()) {
      plans.push_back(std::move(plan));
    }
  }
  size_t unusableCoastline = 0;
  ShapePlan sea{kSeaCode, kSeaLevel, true, {}, {}};
  // Sea rings are thinned and checked but keep their points as seaRings returns them; seaRings
  // counts coastline chains that do not close into unusableCoastline.
  for (const auto& ring : seaRings(context.features, unusableCoastline)) {
    std::vector<ShapePoint> points = pointsOf(ring);
    if (thin(points) > 0) {
      ++map.dropped["thinned rings"];
    }
    if (points.size() < 3) {
      ++map.dropped["rings with fewer than three points"];
      continue;
    }
    sea.rings.push_back(std::move(points));
  }
  if (!sea.rings.empty()) {
    plans.push_back(std::move(sea));
  }
  if (unusableCoastline > 0) {
    map.dropped["coastline chains that do not close"] = unusableCoastline;
  }
  for (const MapWay& way : context.features.ways) {
    const TagLookup tags = [&way](const char* key) { return way.tags.get(key); };
    const MappingRule* rule = context.mapping.shapeLine(tags);
    if (rule == nullptr) {
      continue;
    }
    std::vector<ShapePoint> points = pointsOf(way.locations);
    if (thin(points) > 0) {
      ++map.dropped["thinned lines"];
    }
    // A line needs two distinct points after duplicate collapsing; a way whose points all project
    // to one point is counted and skipped.
    if (points.size() < 2) {
      ++map.dropped["zero-length lines"];
      continue;
    }
    // Only codes that ShapeTile marks as named carry a name; other lines get the empty name and
    // later name index 0.
    const std::string name = ShapeTile::isNamedCode(rule->code) ? lineName(way.tags, *rule) : "";
    plans.push_back({rule->code, rule->level, false, name, {std::move(points)}});
  }

  uint32_t nextId = 1;
  // Only plans whose level is 1 to 31 are tiled; any other level never matches this loop.
  for (int level = 1; level <= kMaxShapeLevel; ++level) {
    std::vector<PlannedFeature> features;
    std::vector<uint32_t> source;
    for (uint32_t s = 0; s < plans.size(); ++s) {
      const ShapePlan& plan = plans[s];
      if (plan.level != level) {
        continue;
      }
      std::vector<MercatorPoint> all;
      for (const auto& ring : plan.rings) {
        for (const ShapePoint& p : ring) {
          all.push_back({p.x, p.y});
        }
      }
      PlannedFeature feature;
      // The anchor that picks the grid cell is the first point of the first ring; all rings are
      // non-empty because empty plans were never kept.
      feature.anchorX = all.front().x;
      feature.anchorY = all.front().y;
      feature.box = boxOf(all);
      // Cost slot 0 counts lines and slot 1 counts polygons, matching the two limits set below.
      feature.cost = plan.polygon ? std::array<uint32_t, 2>{0, 1} : std::array<uint32_t, 2>{1, 0};
      features.push_back(feature);
      source.push_back(s);
    }
    std::vector<PlannedTile> planned;
    TileCapacity capacity;
    capacity.limit = {kMaxPerTile, kMaxPerTile};
    // The cell side is 2^(26 - level) units: level 1 uses a shift of 25 and level 5 uses 21, so
    // each deeper level halves the cell side.
    if (!planTiles(features, 26 - level, capacity, nextId, planned, error)) {
      return false;
    }
    for (const PlannedTile& plannedTile : planned) {
      ShapeTileSource tileSource;
      tileSource.box = plannedTile.contentBox;
      std::map<std::string, uint32_t> nameIndexes;
      std::map<uint16_t, ShapeGroupSource> groups;
      CompiledTile tile;
      for (const uint32_t feature : plannedTile.features) {
        const ShapePlan& plan = plans[source[feature]];
        // Features are grouped by code, and std::map hands the groups out in ascending code order,
        // whatever order the features came in.
        ShapeGroupSource& group = groups[plan.code];
        group.featureCode = plan.code;
        if (plan.polygon) {
          group.polygons.push_back({plan.rings});
          ++tile.counts.polygons;
        } else {
          uint32_t nameIndex = 0;
          if (!plan.name.empty()) {
            // Name indexes are per tile and start at 1, leaving 0 for no name; a name repeated
            // within the tile reuses its first index.
            const auto [found, added] =
                nameIndexes.emplace(plan.name, static_cast<uint32_t>(tileSource.names.size() + 1));
            if (added) {
              tileSource.names.push_back(plan.name);
            }
            nameIndex = found->second;
          }
          group.lines.push_back({nameIndex, plan.rings.front()});
          ++tile.counts.lines;
        }
        for (const auto& ring : plan.rings) {
          tile.counts.points += ring.size();
        }
      }
      for (auto& [code, group] : groups) {
        tileSource.groups.push_back(std::move(group));
      }
      tile.kind = TileKind::Shape;
      tile.id = plannedTile.id;
      tile.level = static_cast<uint8_t>(level);
      tile.box = plannedTile.contentBox;
      tile.body = writeShapeTile(tileSource);
      map.tiles.push_back(std::move(tile));
    }
  }
  return true;
}

}  // namespace mapc
