// Places and points of interest: tagged nodes, and the named areas that no place node of
// the same name stands for, tiled by category level (the category's minimum zoom).

#include <cstdlib>
#include <cstring>
#include <map>

#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/compile/NameText.h"
#include "tools/mapc/compile/TilePlanner.h"
#include "tools/mapc/format/POITileWriter.h"

namespace mapc {

namespace {

// Both capacity limits given to planTiles are set to this value.
constexpr uint64_t kMaxPOIsPerTile = 4096;
constexpr int kMaxPOILevel = 31;

struct POIPlan {
  uint16_t category = 0;
  uint8_t level = 0;
  MercatorPoint position;
  POISource source;
  std::vector<std::vector<MercatorPoint>> rings;  // a place's area
  int64_t parent = -1;                            // plan index
  // Example: file position 3 in tile 5 gives 3 << 2 | 5 << 14 = 12 + 81920 = 81932.
  uint32_t link = 0;                              // kind 0 | file position << 2 | tile << 14
};

// "#population" and "$2" / "$4" for capitals, after the multi-name fields.
std::string nameNumbers(const OsmTags& tags) {
  std::string numbers;
  if (const char* population = tags.get("population")) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(population, &end, 10);
    // Only a whole, non-negative decimal that fits in 32 bits is kept. "12000" gives "#12000",
    // while "12,000", "-5" or an empty value add nothing.
    if (end != population && *end == '\0' && population[0] != '-' && value <= 0xFFFFFFFFull) {
      numbers += '#';
      numbers += std::to_string(value);
    }
  }
  if (const char* capital = tags.get("capital")) {
    if (std::strcmp(capital, "yes") == 0 || std::strcmp(capital, "2") == 0) {
      numbers += "$2";
    } else if (std::strcmp(capital, "4") == 0) {
      numbers += "$4";
    }
  }
  return numbers;
}

POISource sourceOf(const OsmTags& tags, MercatorPoint position, uint16_t category) {
  POISource poi;
  poi.x = position.x;
  poi.y = position.y;
  // An unnamed object of category 313 takes its cleaned house number as its name instead of a
  // multi-name text.
  if (category == 313 && tags.get("name") == nullptr) {
    poi.name = cleanNameValue(tags.get("addr:housenumber"));
  } else {
    poi.name = multiNameText(tags, nameNumbers(tags));
  }
  // texts[0] to texts[3] take these four tags in this order. texts[4] below gets "street number"
  // only when both address tags are present.
  const char* keys[] = {"wikipedia", "website", "phone", "opening_hours"};
  for (size_t i = 0; i < 4; ++i) {
    if (const char* value = tags.get(keys[i])) {
      poi.texts[i] = cleanNameValue(value);
    }
  }
  const char* street = tags.get("addr:street");
  const char* number = tags.get("addr:housenumber");
  if (street != nullptr && number != nullptr) {
    poi.texts[4] = cleanNameValue(std::string(street) + " " + number);
  }
  return poi;
}

POIPlan planOf(const MappingRule& rule, const OsmTags& tags, MercatorPoint position) {
  POIPlan plan;
  plan.category = rule.code;
  plan.level = rule.level;
  plan.position = position;
  plan.source = sourceOf(tags, position, rule.code);
  return plan;
}

// Administrative boundaries give their own categories; other areas use the POI rules.
const MappingRule* areaRule(const CompileContext& context, const MapArea& area,
                            MappingRule& boundaryRule) {
  const char* boundary = area.tags.get("boundary");
  const char* adminLevel = area.tags.get("admin_level");
  // Only admin levels 2, 3, 4, 9 and 10 of administrative or land_area boundaries get the fixed
  // category and level pairs below. Any other boundary falls through to the POI rules.
  if (boundary != nullptr && adminLevel != nullptr &&
      (std::strcmp(boundary, "administrative") == 0 || std::strcmp(boundary, "land_area") == 0)) {
    static const std::map<std::string, std::pair<uint16_t, uint8_t>> kAdminLevels = {
        {"2", {82, 3}}, {"3", {418, 5}}, {"4", {193, 6}}, {"9", {197, 13}}, {"10", {197, 13}}};
    const auto found = kAdminLevels.find(adminLevel);
    if (found != kAdminLevels.end()) {
      boundaryRule.code = found->second.first;
      boundaryRule.level = found->second.second;
      // The pointer refers to the caller's `boundaryRule`, which compilePOIs compares against to
      // tell boundaries apart from mapped areas.
      return &boundaryRule;
    }
  }
  const TagLookup tags = [&area](const char* key) { return area.tags.get(key); };
  const MappingRule* rule = context.mapping.poi(tags);
  // Areas never become category 313 POIs.
  return rule != nullptr && rule->code != 313 ? rule : nullptr;
}

}  // namespace

bool compilePOIs(const CompileContext& context, CompiledMap& map, ParentAreas& parents,
                 std::string& error) {
  std::vector<POIPlan> plans;
  // Place nodes by name, so that a place polygon gives its area to the node inside it.
  std::multimap<std::string, uint32_t> placeNodes;
  for (const MapNode& node : context.features.nodes) {
    const TagLookup tags = [&node](const char* key) { return node.tags.get(key); };
    const MappingRule* rule = context.mapping.poi(tags);
    if (rule == nullptr) {
      continue;
    }
    const MercatorPoint position = toMercator(node.location);
    if (node.tags.get("place") != nullptr && node.tags.get("name") != nullptr) {
      // The value stored is the index the node's plan gets on the next line.
      placeNodes.emplace(node.tags.get("name"), static_cast<uint32_t>(plans.size()));
    }
    plans.push_back(planOf(*rule, node.tags, position));
  }
  for (const MapArea& area : context.features.areas) {
    const char* name = area.tags.get("name");
    MappingRule boundaryRule;
    // Only named areas are considered, and a named area without a rule is skipped.
    const MappingRule* rule = name != nullptr ? areaRule(context, area, boundaryRule) : nullptr;
    if (rule == nullptr) {
      continue;
    }
    std::vector<std::vector<MercatorPoint>> rings;
    for (const auto& ring : area.rings) {
      rings.emplace_back();
      for (const OsmLocation& location : ring) {
        rings.back().push_back(toMercator(location));
      }
    }
    bool owned = false;
    // A place area hands its rings to the first place node of the same name that lies inside it
    // and has no rings yet; later same-named nodes are not tried once one is found.
    if (area.tags.get("place") != nullptr) {
      AreaIndex polygon;
      polygon.add(rings, 1);
      const auto [first, last] = placeNodes.equal_range(name);
      for (auto it = first; it != last && !owned; ++it) {
        POIPlan& node = plans[it->second];
        // A one-polygon index with value 1 gives a nonzero result when the node's position falls
        // inside the area's rings.
        if (node.rings.empty() && polygon.smallestContaining(node.position, 0) != 0) {
          node.rings = rings;
          owned = true;
        }
      }
    }
    // An area whose rings went to a node is not added again, except a boundary, which still
    // becomes its own POI.
    if (owned && rule != &boundaryRule) {
      continue;
    }
    const MercatorPoint centroid = ringsCentroid(rings);
    POIPlan plan = planOf(*rule, area.tags, centroid);
    // Only ranked categories keep their rings, because only they are registered as parent areas
    // below.
    if (ParentAreas::rankOf(rule->code) > 0) {
      plan.rings = std::move(rings);
    }
    plans.push_back(std::move(plan));
  }

  // Tiles first: a parent link names its area's tile and file position.
  uint32_t nextId = 1;
  std::vector<std::pair<PlannedTile, uint8_t>> tiles;
  // Each level is tiled separately, with nextId carrying on across levels, so tile ids run from 1
  // in level order. The planTiles argument falls as the level rises: level 3 passes 23 and level
  // 13 passes 13.
  for (int level = 1; level <= kMaxPOILevel; ++level) {
    std::vector<PlannedFeature> features;
    std::vector<uint32_t> source;
    for (uint32_t p = 0; p < plans.size(); ++p) {
      if (plans[p].level != level) {
        continue;
      }
      PlannedFeature feature;
      feature.anchorX = plans[p].position.x;
      feature.anchorY = plans[p].position.y;
      feature.box = {feature.anchorX, feature.anchorY, feature.anchorX, feature.anchorY};
      features.push_back(feature);
      source.push_back(p);
    }
    std::vector<PlannedTile> planned;
    TileCapacity capacity;
    capacity.limit = {kMaxPOIsPerTile, kMaxPOIsPerTile};
    if (!planTiles(features, 26 - level, capacity, nextId, planned, error)) {
      return false;
    }
    // planTiles reports features as indices into this level's list, so they are mapped back to
    // plan indices here.
    for (PlannedTile& tile : planned) {
      for (uint32_t& feature : tile.features) {
        feature = source[feature];
      }
      tiles.emplace_back(std::move(tile), static_cast<uint8_t>(level));
    }
  }
  // Parents by plan index (-1 none), so that the file order does not depend on the links.
  ParentAreas byPlan;
  // Here links are plan index + 1, so that 0 can still mean "no parent" and subtracting 1 below
  // gives -1. Ranked plans with rings become areas; plans of rank 1 or 2 without rings become
  // quarters.
  for (uint32_t p = 0; p < plans.size(); ++p) {
    const int rank = ParentAreas::rankOf(plans[p].category);
    if (!plans[p].rings.empty() && rank > 0) {
      byPlan.addArea(plans[p].rings, p + 1, rank);
    } else if (rank == 1 || rank == 2) {
      byPlan.addQuarter(plans[p].position, p + 1);
    }
  }
  // Passing the plan's own rank restricts the search to areas ranked above it, so a place is never
  // its own parent.
  for (POIPlan& plan : plans) {
    plan.parent =
        static_cast<int64_t>(byPlan.parentOf(plan.position, ParentAreas::rankOf(plan.category))) -
        1;
  }
  // File order: groups by parent, subgroups by category, POIs in input order.
  std::vector<std::map<std::pair<int64_t, uint16_t>, std::vector<uint32_t>>> layouts;
  for (const auto& [plannedTile, level] : tiles) {
    auto& layout = layouts.emplace_back();
    for (const uint32_t p : plannedTile.features) {
      layout[{plans[p].parent, plans[p].category}].push_back(p);
    }
    uint32_t position = 0;
    for (const auto& [key, members] : layout) {
      for (const uint32_t p : members) {
        // Positions count through the whole tile in layout order, so each link is unique within
        // its tile and the tile id sets the high bits.
        plans[p].link = position++ << 2 | plannedTile.id << 14;
      }
    }
  }
  // The same areas and quarters as in byPlan are added again, now with their final links, for the
  // caller's ParentAreas.
  for (uint32_t p = 0; p < plans.size(); ++p) {
    const int rank = ParentAreas::rankOf(plans[p].category);
    if (!plans[p].rings.empty() && rank > 0) {
      parents.addArea(plans[p].rings, plans[p].link, rank);
    } else if (rank == 1 || rank == 2) {
      parents.addQuarter(plans[p].position, plans[p].link);
    }
  }
  for (size_t t = 0; t < tiles.size(); ++t) {
    const auto& [plannedTile, level] = tiles[t];
    POITileSource tileSource;
    tileSource.box = plannedTile.contentBox;
    for (const auto& [key, members] : layouts[t]) {
      const auto& [parent, category] = key;
      const uint32_t parentLink = parent >= 0 ? plans[static_cast<size_t>(parent)].link : 0;
      // Keys are sorted by parent first, so each parent gets a single group per tile, holding one
      // subgroup per category. Members with no parent share link 0.
      if (tileSource.groups.empty() || tileSource.groups.back().parentLink != parentLink) {
        tileSource.groups.push_back({parentLink, {}});
      }
      POISubgroupSource subgroup;
      subgroup.category = category;
      for (const uint32_t p : members) {
        subgroup.pois.push_back(plans[p].source);
      }
      tileSource.groups.back().subgroups.push_back(std::move(subgroup));
    }
    CompiledTile tile;
    tile.kind = TileKind::POI;
    tile.id = plannedTile.id;
    tile.level = level;
    tile.box = plannedTile.contentBox;
    tile.counts.pois = plannedTile.features.size();
    tile.body = writePOITile(tileSource);
    map.tiles.push_back(std::move(tile));
  }
  return true;
}

}  // namespace mapc
