// Roads: ways of the mapped highway and route types become road elements, cut into
// segments at junctions, barriers, traffic signals of car roads and restriction via nodes,
// and tiled per functional class (the roads tree level).

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "shared/vxcc/base/projection/Mercator.h"
#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/compile/NameText.h"
#include "tools/mapc/compile/RoadAttributes.h"
#include "tools/mapc/compile/RoutingTags.h"
#include "tools/mapc/compile/TextBucketBuilder.h"
#include "tools/mapc/compile/TilePlanner.h"
#include "tools/mapc/format/RoadTileWriter.h"

namespace mapc {

namespace {

// When a way reaches this many segments, addRoad closes the element and starts another on the same
// way.
constexpr size_t kMaxSegmentsPerElement = 4096;
// Levels run from 1 to this value, and each is planned at zoom 21 - level, so level 1 is planned
// at 20 and level 5 at 16.
constexpr int kFinestRoadLevel = 5;
// Once an element holds this many house-number records, further ones are dropped and counted.
constexpr size_t kMaxLinkRecordsPerElement = 255;

// One road element: a stretch of one way, copied out of a shared plan in addRoad. planAndWrite
// later fills tile and index, and linkStreets fills link.
struct ElementPlan {
  int64_t wayId = 0;
  uint8_t level = 0;
  uint32_t attributeIndex = 0;
  uint32_t bikeIndex = 0;
  // The id of the country area holding the element's first point, or the settings' default country
  // when no area holds it.
  uint32_t groupWord = 0;
  uint32_t parentLink = 0;
  bool carRoad = false;
  std::string name;
  std::string localName;
  std::string ref;
  std::string exit;
  std::vector<int64_t> nodeIds;
  std::vector<MercatorPoint> points;
  // These indexes are relative to the element's own points after cutting. The last one is always
  // the element's last point, and point 0 starts the first segment.
  std::vector<size_t> segmentEnds;  // point indexes where segments end
  uint32_t tile = 0;
  uint32_t index = 0;
  // The next element of the same name, as tile << 12 | index; 0 when there is none.
  uint32_t link = 0;
};

// Barrier values not in the table get class 11.
uint8_t barrierClassOf(const std::string& barrier) {
  static const std::map<std::string, uint8_t> kClasses = {
      {"gate", 1},  {"lift_gate", 2},    {"bollard", 3},    {"cycle_barrier", 4},
      {"stile", 5}, {"kissing_gate", 6}, {"swing_gate", 7}, {"toll_booth", 8},
      {"block", 9}, {"chain", 10}};
  const auto found = kClasses.find(barrier);
  return found != kClasses.end() ? found->second : 11;
}

// Only elements of these types take an exit ref from a motorway_junction node at their first node.
bool isLinkType(uint16_t type) {
  return type == 10 || type == 14 || type == 18 || type == 22 || type == 25;
}

// Deduplicates records. Each new record gets the next index and its bytes are appended to the
// table, so index i sits at byte offset i * record size. A repeated record returns its earlier
// index and adds nothing.
template <typename Record>
uint32_t internRecord(std::map<Record, uint32_t>& known, std::string& table, const Record& record) {
  const auto [found, added] = known.emplace(record, static_cast<uint32_t>(known.size()));
  if (added) {
    table.append(reinterpret_cast<const char*>(record.data()), record.size());
  }
  return found->second;
}

class RoadBuilder {
 public:
  RoadBuilder(const CompileContext& context, const ParentAreas& parents, CompiledMap& map)
      : context_(context), parents_(parents), map_(map) {}

  // The order matters. Special nodes and node-use counts must be complete before addRoad cuts
  // ways, assignKeys needs every element, and planAndWrite reads the keys.
  bool run(std::string& error) {
    collectSpecialNodes();
    std::vector<const MapWay*> roads;
    std::vector<const MappingRule*> rules;
    for (const MapWay& way : context_.features.ways) {
      const TagLookup tags = [&way](const char* key) { return way.tags.get(key); };
      if (const MappingRule* rule = context_.mapping.road(tags)) {
        roads.push_back(&way);
        rules.push_back(rule);
        for (const int64_t id : way.nodeIds) {
          // Every occurrence counts, so a closed way that repeats its first node also counts it
          // twice and gets cut there.
          ++nodeUses_[id];
        }
      }
    }
    // The bike-attribute record 0 stays all zero: value D 0 means none.
    internRecord(bikeKnown_, map_.bikeAttributes, std::array<uint8_t, 8>{});
    for (size_t i = 0; i < roads.size(); ++i) {
      addRoad(*roads[i], *rules[i]);
    }
    assignKeys();
    if (!planAndWrite(error)) {
      return false;
    }
    return true;
  }

 private:
  // Fills the node and way sets that addRoad and the record placement read: cut points, barrier
  // classes, car barriers, traffic signals, junction refs and bicycle-route ways.
  void collectSpecialNodes() {
    for (const MapNode& node : context_.features.nodes) {
      if (const char* barrier = node.tags.get("barrier")) {
        splitNodes_.insert(node.id);
        barrierClasses_[node.id] = barrierClassOf(barrier);
        if (barrierStopsCars(node.tags)) {
          carBarriers_.insert(node.id);
        }
      }
      if (isTrafficSignal(node.tags)) {
        trafficSignals_.insert(node.id);
      }
      const char* highway = node.tags.get("highway");
      const char* ref = node.tags.get("ref");
      if (highway != nullptr && ref != nullptr && std::string(highway) == "motorway_junction") {
        junctionRefs_[node.id] = cleanNameValue(ref);
      }
    }
    for (const MapRelation& relation : context_.features.relations) {
      const char* type = relation.tags.get("type");
      const char* route = relation.tags.get("route");
      for (const MapRelationMember& member : relation.members) {
        // Restriction via nodes become cut points, so the from and to segments end exactly at the
        // via node, which segmentsAt depends on.
        if (std::string(type) == "restriction" && member.type == 'n' && member.role == "via") {
          splitNodes_.insert(member.ref);
        }
        if (route != nullptr && std::string(route) == "bicycle" && member.type == 'w') {
          bicycleRouteWays_.insert(member.ref);
        }
      }
    }
  }

  void addRoad(const MapWay& way, const MappingRule& rule) {
    RoadContext roadContext;
    roadContext.type = rule.code;
    std::vector<int64_t> ids;
    std::vector<MercatorPoint> points;
    for (size_t i = 0; i < way.nodeIds.size(); ++i) {
      // way.locations runs parallel to way.nodeIds.
      const MercatorPoint point = toMercator(way.locations[i]);
      // Example: nodes A(0,0), B(0,0), C(1,0) keep only ids A and C; B's id is dropped with its
      // point.
      if (!points.empty() && points.back() == point) {
        continue;  // consecutive duplicates add nothing
      }
      ids.push_back(way.nodeIds[i]);
      points.push_back(point);
    }
    if (points.size() < 2) {
      ++map_.dropped["zero-length roads"];
      return;
    }
    // A non-zero area id means the first point lies in some urban area.
    roadContext.urban = context_.urbanAreas.smallestContaining(points.front(), 0) != 0;
    roadContext.bicycleRoute = bicycleRouteWays_.contains(way.id);
    const RoadAttributes attributes = roadAttributesOf(way.tags, roadContext);
    // Reversal happens before cutting, so node order, segment ends and the element's starting node
    // all follow the one-way direction.
    if (attributes.reversed) {
      std::reverse(ids.begin(), ids.end());
      std::reverse(points.begin(), points.end());
    }
    ElementPlan plan;
    plan.wayId = way.id;
    plan.level = rule.level;
    plan.carRoad = attributes.carsAllowed;
    plan.attributeIndex = internRecord(attributeKnown_, map_.attributes, attributes.record);
    plan.bikeIndex = internRecord(bikeKnown_, map_.bikeAttributes, attributes.bikeRecord);
    plan.name = multiNameText(way.tags);
    if (const char* local = way.tags.get("name")) {
      plan.localName = cleanNameValue(local);
    }
    if (const char* ref = way.tags.get("ref")) {
      plan.ref = cleanNameValue(ref);
    }
    if (isLinkType(rule.code)) {
      if (const auto found = junctionRefs_.find(ids.front()); found != junctionRefs_.end()) {
        plan.exit = found->second;
      }
    }
    const int64_t country = context_.countries.smallestContaining(points.front(), 0);
    const bool defaultCountry = country == 0;
    // State 0 outside the US states.
    plan.groupWord =
        static_cast<uint32_t>(defaultCountry ? context_.settings.defaultCountry : country);
    plan.parentLink = parents_.parentOf(points.front(), 0);
    // Cut at every node another written road shares, at barriers, via nodes and the
    // traffic signals of car roads; an element never passes the segment limit.
    size_t start = 0;
    // Example: with 10 points and only node 4 shared, segmentEnds becomes {4, 9} and one element
    // is emitted at the last point. The limit is checked right after a push, so a stretch always
    // ends on a segment end, and the next stretch starts at that same point.
    for (size_t i = 1; i < points.size(); ++i) {
      const bool last = i + 1 == points.size();
      if (last || nodeUses_[ids[i]] > 1 || splitNodes_.contains(ids[i]) ||
          (plan.carRoad && trafficSignals_.contains(ids[i]))) {
        plan.segmentEnds.push_back(i);
      }
      if (plan.segmentEnds.size() == kMaxSegmentsPerElement || last) {
        ElementPlan stretch = plan;
        stretch.nodeIds.assign(ids.begin() + static_cast<std::ptrdiff_t>(start),
                               ids.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        stretch.points.assign(points.begin() + static_cast<std::ptrdiff_t>(start),
                              points.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        for (size_t& end : stretch.segmentEnds) {
          // Rebase to the stretch: with start 100, an end of 150 becomes 50.
          end -= start;
        }
        elements_.push_back(std::move(stretch));
        map_.roadElementsInDefaultCountry += defaultCountry ? 1 : 0;
        plan.segmentEnds.clear();
        start = i;
      }
    }
  }

  // Distinct nodes on one Mercator position are told apart by the key's low bits.
  void assignKeys() {
    // Each node is collected once per element point, then sorted and deduplicated so that nodes at
    // one position sit side by side in id order. The first node at a position gets key 0 and the
    // next ones 1 and 2; the fourth and later all share 3. Ids 7 and 9 at one point thus get keys
    // 0 and 1.
    std::vector<std::tuple<int32_t, int32_t, int64_t>> nodes;  // x, y, node id
    for (const ElementPlan& element : elements_) {
      for (size_t i = 0; i < element.points.size(); ++i) {
        nodes.emplace_back(element.points[i].x, element.points[i].y, element.nodeIds[i]);
      }
    }
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    keys_.reserve(nodes.size());
    uint8_t key = 0;
    for (size_t n = 0; n < nodes.size(); ++n) {
      const bool samePosition = n > 0 && std::get<0>(nodes[n]) == std::get<0>(nodes[n - 1]) &&
                                std::get<1>(nodes[n]) == std::get<1>(nodes[n - 1]);
      key = samePosition ? static_cast<uint8_t>(std::min(key + 1, 3)) : 0;
      keys_[std::get<2>(nodes[n])] = key;
    }
  }

  RoadNode nodeOf(const ElementPlan& element, size_t i) const {
    // at() relies on assignKeys having seen every element node.
    return {element.points[i].x, element.points[i].y, keys_.at(element.nodeIds[i])};
  }

  // Tile ids come from one counter shared across all levels, so no two road tiles share an id.
  // Each level's planner sees only its own features, whose indexes are then mapped back to element
  // indexes.
  bool planAndWrite(std::string& error) {
    uint32_t nextId = 1;
    std::vector<std::pair<PlannedTile, uint8_t>> tiles;
    for (int level = 1; level <= kFinestRoadLevel; ++level) {
      std::vector<PlannedFeature> features;
      std::vector<uint32_t> source;
      for (uint32_t e = 0; e < elements_.size(); ++e) {
        if (elements_[e].level != level) {
          continue;
        }
        PlannedFeature feature;
        feature.anchorX = elements_[e].points.front().x;
        feature.anchorY = elements_[e].points.front().y;
        feature.box = boxOf(elements_[e].points);
        // The cost pair is the element's segment count and 1.
        feature.cost = {static_cast<uint32_t>(elements_[e].segmentEnds.size()), 1};
        features.push_back(feature);
        source.push_back(e);
      }
      std::vector<PlannedTile> planned;
      if (!planTiles(features, 21 - level, TileCapacity{}, nextId, planned, error)) {
        return false;
      }
      for (PlannedTile& tile : planned) {
        for (uint32_t& feature : tile.features) {
          feature = source[feature];
        }
        tiles.emplace_back(std::move(tile), static_cast<uint8_t>(level));
      }
    }
    // Each road tile gets a text bucket keyed by its tile id, so the ids handed out must stay
    // within kMaxBucketId.
    if (nextId - 1 > TextBucketBuilder::kMaxBucketId) {
      error = "more road tiles than text buckets (4,095)";
      return false;
    }
    // Elements are numbered in file order: groups by group word, then input order.
    std::vector<std::vector<uint32_t>> order(tiles.size());
    for (size_t t = 0; t < tiles.size(); ++t) {
      std::vector<uint32_t>& elements = order[t];
      elements = tiles[t].first.features;
      // A stable sort keeps the planner's order among equal keys. Sorting by group word and then
      // parent link makes equal keys consecutive, and writeTile opens a new group or subgroup only
      // when a key changes.
      std::stable_sort(elements.begin(), elements.end(), [this](uint32_t a, uint32_t b) {
        return std::pair{elements_[a].groupWord, elements_[a].parentLink} <
               std::pair{elements_[b].groupWord, elements_[b].parentLink};
      });
      for (uint32_t i = 0; i < elements.size(); ++i) {
        elements_[elements[i]].tile = tiles[t].first.id;
        elements_[elements[i]].index = i;
      }
    }
    // These steps read each element's tile and index, so they must follow numbering. All record
    // tables are filled before any tile is written.
    linkStreets();
    placeRestrictions();
    placeNodeRecords();
    placeHouseNumbers();
    for (size_t t = 0; t < tiles.size(); ++t) {
      if (!writeTile(tiles[t].first, tiles[t].second, order[t], error)) {
        return false;
      }
    }
    return true;
  }

  // The segments of `wayId` that touch `via`, as (element, far end) in way order: one where
  // the way ends at `via`, two where it passes through.
  std::vector<std::pair<uint32_t, size_t>> segmentsAt(int64_t wayId, int64_t via) const {
    std::vector<std::pair<uint32_t, size_t>> found;
    const auto [first, last] = elementsOfWay_.equal_range(wayId);
    for (auto it = first; it != last; ++it) {
      const ElementPlan& plan = elements_[it->second];
      size_t start = 0;
      for (const size_t end : plan.segmentEnds) {
        if (plan.nodeIds[start] == via || plan.nodeIds[end] == via) {
          found.emplace_back(it->second, plan.nodeIds[start] == via ? end : start);
        }
        start = end;
      }
    }
    return found;
  }

  // One record into each of `tiles` of the table, listed once in the manifest.
  void placeRecord(RoutingRecord entry, const RoadPointRecordSource& record,
                   const std::set<uint32_t>& tiles,
                   std::map<uint32_t, std::vector<RoadPointRecordSource>>& table) {
    // `entry` is taken by value, so callers can reuse one entry for several kinds.
    for (const uint32_t tile : tiles) {
      table[tile].push_back(record);
    }
    entry.tiles.assign(tiles.begin(), tiles.end());
    entry.kind = record.bytes[0];
    entry.classByte = record.bytes[1];
    entry.viaX = record.nodes[0].x;
    entry.viaY = record.nodes[0].y;
    entry.viaKey = record.nodes[0].key;
    map_.routingRecords.push_back(std::move(entry));
  }

  // Turn restrictions with a via node: via, from and to are the via node and the far ends
  // of the from and to segments, in the tiles of both segments, since a backward search
  // scans the to segment's tile. One record per kind the relation's tags give.
  void placeRestrictions() {
    for (uint32_t e = 0; e < elements_.size(); ++e) {
      elementsOfWay_.emplace(elements_[e].wayId, e);
    }
    for (const MapRelation& relation : context_.features.relations) {
      const char* type = relation.tags.get("type");
      if (type == nullptr || std::string(type) != "restriction") {
        continue;
      }
      int64_t from = 0, via = 0, to = 0;
      bool viaWay = false;
      for (const MapRelationMember& member : relation.members) {
        if (member.role == "from" && member.type == 'w') {
          from = member.ref;
        } else if (member.role == "via" && member.type == 'n') {
          via = member.ref;
        } else if (member.role == "via" && member.type == 'w') {
          viaWay = true;
        } else if (member.role == "to" && member.type == 'w') {
          to = member.ref;
        }
      }
      std::string dropReason;
      // The kind bytes come with a reason to drop. A via way overrides it, and missing members are
      // checked only when some kind exists; with no kinds and no reason, the relation places
      // nothing.
      const std::vector<uint8_t> kindBytes = restrictionKindBytes(relation.tags, dropReason);
      const auto fromSegments = segmentsAt(from, via);
      const auto toSegments = segmentsAt(to, via);
      if (viaWay) {
        dropReason = "restrictions with a via way";
      } else if (!kindBytes.empty() && (via == 0 || fromSegments.empty() || toSegments.empty())) {
        dropReason = "restrictions with missing members";
      }
      if (!dropReason.empty()) {
        ++map_.routingDropped[dropReason];
        continue;
      }
      // On one way through the via node the turn leads on along its other side, except for a
      // U-turn ban, which leads back along the segment it came by (from = to).
      const auto [fromElement, fromEnd] = fromSegments.front();
      auto [toElement, toEnd] = toSegments.front();
      const char* value = relation.tags.get("restriction");
      const bool uTurn = value != nullptr && std::string(value) == "no_u_turn";
      // When from and to are the same way passing through the via node, both lists start with the
      // same segment, so a plain turn takes the other side, toSegments[1].
      if (from == to && !uTurn && toSegments.size() > 1) {
        std::tie(toElement, toEnd) = toSegments[1];
      }
      const ElementPlan& fromPlan = elements_[fromElement];
      const ElementPlan& toPlan = elements_[toElement];
      // The from segment touches the via node, so this search finds it within the from element.
      const auto viaAt = std::find(fromPlan.nodeIds.begin(), fromPlan.nodeIds.end(), via);
      RoadPointRecordSource record;
      record.nodes[0] = nodeOf(fromPlan, static_cast<size_t>(viaAt - fromPlan.nodeIds.begin()));
      record.nodes[1] = nodeOf(fromPlan, fromEnd);
      record.nodes[2] = nodeOf(toPlan, toEnd);
      RoutingRecord entry;
      entry.fromRelation = true;
      entry.sourceId = relation.id;
      for (const uint8_t kindByte : kindBytes) {
        record.bytes[0] = kindByte;
        // The set merges both tiles when they are equal, so the record is stored once.
        placeRecord(entry, record, {fromPlan.tile, toPlan.tile}, recordsA_);
      }
    }
  }

  // Barrier and traffic-signal nodes on roads, by node id, once in every tile that holds
  // them. Table B: every barrier for bicycles (kind 0) with its class. Table A, in the tiles
  // of the node's car roads: a car barrier (kind 0) where the barrier keeps cars out, a car
  // node cost (kind 3) at a traffic signal.
  void placeNodeRecords() {
    struct NodeTiles {
      RoadNode node;
      std::set<uint32_t> all;
      std::set<uint32_t> carRoads;
    };
    std::map<int64_t, NodeTiles> nodes;
    for (const ElementPlan& plan : elements_) {
      for (size_t i = 0; i < plan.nodeIds.size(); ++i) {
        const int64_t id = plan.nodeIds[i];
        if (!barrierClasses_.contains(id) && !trafficSignals_.contains(id)) {
          continue;
        }
        NodeTiles& tiles = nodes[id];
        tiles.node = nodeOf(plan, i);
        tiles.all.insert(plan.tile);
        if (plan.carRoad) {
          tiles.carRoads.insert(plan.tile);
        }
      }
    }
    for (const auto& [id, tiles] : nodes) {
      RoutingRecord entry;
      entry.sourceId = id;
      RoadPointRecordSource record;
      // A node record repeats the node in all three slots.
      record.nodes[0] = record.nodes[1] = record.nodes[2] = tiles.node;
      if (const auto found = barrierClasses_.find(id); found != barrierClasses_.end()) {
        // Table B takes every barrier, whether or not it lies on a car road.
        record.bytes[0] = kRoutingBicycles | kRoutingBarrier;
        record.bytes[1] = found->second;
        entry.table = 'B';
        placeRecord(entry, record, tiles.all, recordsB_);
      }
      // The class byte is cleared because table A records carry none.
      record.bytes[1] = 0;
      entry.table = 'A';
      // A car barrier takes precedence over a traffic signal on the same node. Nodes that lie only
      // on non-car roads get nothing in table A.
      if (carBarriers_.contains(id) && !tiles.carRoads.empty()) {
        record.bytes[0] = kRoutingCars | kRoutingBarrier;
        placeRecord(entry, record, tiles.carRoads, recordsA_);
      } else if (trafficSignals_.contains(id) && !tiles.carRoads.empty()) {
        record.bytes[0] = kRoutingCars | kRoutingNodeCost;
        placeRecord(entry, record, tiles.carRoads, recordsA_);
      }
    }
  }

  // House numbers of a street on its nearest element within 150 m: W = number << 1 |
  // side (1 left of the element's direction), Y = the number's letter in both bytes, V =
  // the position along the element in percent, twice.
  void placeHouseNumbers() {
    // emplace keeps the street of the first relation that lists a node.
    std::map<int64_t, std::string> associatedStreets;
    for (const MapRelation& relation : context_.features.relations) {
      const char* type = relation.tags.get("type");
      if (type == nullptr || std::string(type) != "associatedStreet") {
        continue;
      }
      std::string street;
      if (const char* name = relation.tags.get("name")) {
        street = cleanNameValue(name);
      }
      for (const MapRelationMember& member : relation.members) {
        if (member.role == "house" && member.type == 'n' && !street.empty()) {
          associatedStreets.emplace(member.ref, street);
        }
      }
    }
    // Streets are matched by the plain name tag (localName), not the multi-language name text.
    std::multimap<std::string, uint32_t> elementsByName;
    for (uint32_t e = 0; e < elements_.size(); ++e) {
      if (!elements_[e].localName.empty()) {
        elementsByName.emplace(elements_[e].localName, e);
      }
    }
    // Precedence: the node's own addr:street, then the interpolation way's, then an
    // associatedStreet relation.
    const auto streetOf = [&associatedStreets](const MapNode& node, const OsmTags* wayTags) {
      if (const char* tagged = node.tags.get("addr:street")) {
        return cleanNameValue(tagged);
      }
      if (wayTags != nullptr && wayTags->get("addr:street") != nullptr) {
        return cleanNameValue(wayTags->get("addr:street"));
      }
      const auto found = associatedStreets.find(node.id);
      return found != associatedStreets.end() ? found->second : std::string();
    };
    // The nearest element of the street within reach; false when there is none.
    const auto nearestOn = [&](const std::string& street, MercatorPoint point, Placement& best,
                               uint32_t& bestElement) {
      const auto [first, last] = elementsByName.equal_range(street);
      for (auto it = first; it != last; ++it) {
        const Placement placement = placeOn(elements_[it->second], point);
        if (placement.metres < best.metres) {
          best = placement;
          bestElement = it->second;
        }
      }
      constexpr float kReachMetres = 150.0f;
      return best.metres <= kReachMetres;
    };
    std::map<uint32_t, std::vector<LinkRecordSource>> recordsOfElement;
    const auto addRecord = [this, &recordsOfElement](uint32_t element,
                                                     const LinkRecordSource& record) {
      std::vector<LinkRecordSource>& records = recordsOfElement[element];
      if (records.size() < kMaxLinkRecordsPerElement) {
        records.push_back(record);
      } else {
        ++map_.dropped["house numbers beyond 255 on one element"];
      }
    };
    constexpr const char* kNoStreet = "house numbers without a street";
    constexpr const char* kNotNumber = "house numbers that are not numbers";
    constexpr const char* kOutOfReach =
        "house numbers with no element of their street within 150 m";
    std::unordered_map<int64_t, const MapNode*> numberedNodes;
    for (const MapNode& node : context_.features.nodes) {
      const char* number = node.tags.get("addr:housenumber");
      if (number == nullptr) {
        continue;
      }
      numberedNodes[node.id] = &node;
      const std::string street = streetOf(node, nullptr);
      char* letters = nullptr;
      // "12a" gives 12 with letters pointing at "a"; "a12" leaves letters at the start and is
      // rejected below.
      const unsigned long value = std::strtoul(number, &letters, 10);
      if (street.empty()) {
        ++map_.dropped[kNoStreet];
        continue;
      }
      // The upper bound keeps value << 1 within 32 bits.
      if (letters == number || value == 0 || value > 0x7FFFFFFF) {
        ++map_.dropped[kNotNumber];
        continue;
      }
      const MercatorPoint point = toMercator(node.location);
      Placement best;
      uint32_t bestElement = 0;
      if (!nearestOn(street, point, best, bestElement)) {
        ++map_.dropped[kOutOfReach];
        continue;
      }
      // Only the character right after the digits is used, so "12 b" gets no letter.
      const uint8_t letter =
          std::isalpha(static_cast<unsigned char>(*letters)) ? static_cast<uint8_t>(*letters) : 0;
      LinkRecordSource record;
      // Example: 12a on the left at 40% gives W = 25, Y = 0x6161, and V = 40 | 40 << 7 = 5160.
      record.w = static_cast<uint32_t>(value) << 1 | (best.left ? 1 : 0);
      record.y = static_cast<uint32_t>(letter) << 8 | letter;
      record.v = static_cast<uint16_t>(best.percent | best.percent << 7);
      addRecord(bestElement, record);
    }
    // Interpolation ways between two numbered nodes become ranges on the element nearest to
    // their first end: W = first number << 1 | side, Y = last - first, V = positions of the
    // last and first numbers | step << 14.
    for (const MapWay& way : context_.features.ways) {
      const char* interpolation = way.tags.get("addr:interpolation");
      if (interpolation == nullptr) {
        continue;
      }
      const std::string kind = interpolation;
      // An unknown kind gives step 0 and is dropped just below.
      const uint32_t step = kind == "even" || kind == "odd" ? 2 : kind == "all" ? 1 : 0;
      const auto firstNode = numberedNodes.find(way.nodeIds.front());
      const auto lastNode = numberedNodes.find(way.nodeIds.back());
      if (step == 0) {
        ++map_.dropped["house number interpolations of an unknown kind"];
        continue;
      }
      if (firstNode == numberedNodes.end() || lastNode == numberedNodes.end()) {
        ++map_.dropped["house number interpolations without numbered ends"];
        continue;
      }
      // A non-numeric end parses as 0 and is then dropped as not a number.
      const unsigned long a =
          std::strtoul(firstNode->second->tags.get("addr:housenumber"), nullptr, 10);
      const unsigned long b =
          std::strtoul(lastNode->second->tags.get("addr:housenumber"), nullptr, 10);
      const std::string street = streetOf(*firstNode->second, &way.tags);
      if (street.empty()) {
        ++map_.dropped[kNoStreet];
        continue;
      }
      if (a == 0 || b == 0 || a == b || a > 0x7FFFFFFF || b > 0x7FFFFFFF) {
        ++map_.dropped[kNotNumber];
        continue;
      }
      Placement start;
      uint32_t element = 0;
      if (!nearestOn(street, toMercator(firstNode->second->location), start, element)) {
        ++map_.dropped[kOutOfReach];
        continue;
      }
      // The last end is placed on the element chosen for the first end, however far away it lies.
      const Placement end = placeOn(elements_[element], toMercator(lastNode->second->location));
      const bool ascending = a < b;
      LinkRecordSource record;
      // Example: 10 at 20% and 20 at 80% on an even way give Y = 10 and V = 80 | 20 << 7 | 2 << 14
      // = 35408. When numbers descend, the positions swap so the lower number's position stays in
      // the upper slot.
      record.w = static_cast<uint32_t>(std::min(a, b)) << 1 | (start.left ? 1 : 0);
      record.y = static_cast<uint32_t>(ascending ? b - a : a - b);
      const uint32_t firstPercent = ascending ? start.percent : end.percent;
      const uint32_t lastPercent = ascending ? end.percent : start.percent;
      record.v = static_cast<uint16_t>(lastPercent | firstPercent << 7 | step << 14);
      addRecord(element, record);
    }
    // Records are grouped per element, one entry each, then sorted by element index within each
    // tile.
    for (const auto& [e, records] : recordsOfElement) {
      linkEntries_[elements_[e].tile].push_back({elements_[e].index, records});
    }
    for (auto& [tile, entries] : linkEntries_) {
      std::sort(entries.begin(), entries.end(),
                [](const LinkEntrySource& a, const LinkEntrySource& b) {
                  return a.elementIndex < b.elementIndex;
                });
    }
  }

  // The maximum float as the default distance means any real distance beats it.
  struct Placement {
    float metres = std::numeric_limits<float>::max();
    bool left = false;
    uint32_t percent = 0;
  };

  // The point's distance to the element, its side and where along the element it falls.
  static Placement placeOn(const ElementPlan& element, MercatorPoint p) {
    // Positions are ratios of Mercator lengths, while the distance uses geoDistanceMeters in
    // metres.
    double total = 0;
    for (size_t i = 1; i < element.points.size(); ++i) {
      total += std::hypot(element.points[i].x - element.points[i - 1].x,
                          element.points[i].y - element.points[i - 1].y);
    }
    Placement best;
    double along = 0;
    for (size_t i = 1; i < element.points.size(); ++i) {
      const MercatorPoint a = element.points[i - 1];
      const MercatorPoint b = element.points[i];
      const double dx = b.x - a.x;
      const double dy = b.y - a.y;
      const double length = std::hypot(dx, dy);
      // Zero-length pieces are skipped so t never divides by zero.
      if (length == 0) {
        continue;
      }
      // t is the projection of p onto the piece, clamped to its ends.
      const double t =
          std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (length * length), 0.0, 1.0);
      const MercatorPosition nearest{static_cast<int>(std::lround(a.x + t * dx)),
                                     static_cast<int>(std::lround(a.y + t * dy))};
      const float metres = geoDistanceMeters({p.x, p.y}, nearest);
      if (metres < best.metres) {
        best.metres = metres;
        // Mercator y grows southward, so a negative cross product is the left side.
        best.left = dx * (p.y - a.y) - dy * (p.x - a.x) < 0;
        // Example: 30 units along before the piece, t * length of 10 and a total of 80 give 50%.
        // min() caps rounding at 100.
        best.percent = total > 0 ? static_cast<uint32_t>(std::lround(
                                       std::min(100.0, 100 * (along + t * length) / total)))
                                 : 0;
      }
      along += length;
    }
    return best;
  }

  // The next element of the same street: same name, starting where this one ends.
  void linkStreets() {
    // emplace keeps the first element per (name, start node). Unnamed elements neither link nor
    // get linked.
    std::map<std::pair<std::string, int64_t>, uint32_t> starts;
    for (uint32_t e = 0; e < elements_.size(); ++e) {
      if (!elements_[e].name.empty()) {
        starts.emplace(std::pair{elements_[e].name, elements_[e].nodeIds.front()}, e);
      }
    }
    for (uint32_t e = 0; e < elements_.size(); ++e) {
      ElementPlan& element = elements_[e];
      if (element.name.empty()) {
        continue;
      }
      const auto found = starts.find({element.name, element.nodeIds.back()});
      // An element that starts where it ends is not linked to itself.
      if (found != starts.end() && found->second != e) {
        const ElementPlan& next = elements_[found->second];
        // Example: tile 3, index 5 gives 3 << 12 | 5 = 12293.
        element.link = next.tile << 12 | next.index;
      }
    }
  }

  bool writeTile(const PlannedTile& planned, uint8_t level, const std::vector<uint32_t>& order,
                 std::string& error) {
    // All texts must be added before finish(), and textId is read only after it.
    TextBucketBuilder texts(planned.id);
    for (const uint32_t e : order) {
      texts.add(elements_[e].name);
      texts.add(elements_[e].ref);
      texts.add(elements_[e].exit);
    }
    if (!texts.finish()) {
      error = "road tile " + std::to_string(planned.id) + ": texts cannot be written";
      return false;
    }
    // Text ids are masked to their low 20 bits for the element's value fields.
    const auto number = [&texts](const std::string& text) { return texts.textId(text) & 0xFFFFF; };
    RoadTileSource source;
    source.box = planned.contentBox;
    source.highIdPart = planned.id;
    CompiledTile tile;
    tile.kind = TileKind::Road;
    tile.id = planned.id;
    tile.level = level;
    tile.box = planned.contentBox;
    for (const uint32_t e : order) {
      const ElementPlan& plan = elements_[e];
      // Elements arrive sorted, so a change of group word opens a group, and a change of parent
      // link opens a subgroup.
      if (source.groups.empty() || source.groups.back().groupWord != plan.groupWord) {
        source.groups.push_back({plan.groupWord, {RoadSubgroupSource{plan.parentLink, {}}}});
      } else if (source.groups.back().subgroups.back().parentLink != plan.parentLink) {
        source.groups.back().subgroups.push_back({plan.parentLink, {}});
      }
      RoadElementSource element;
      element.attributeIndex = plan.attributeIndex;
      element.valueA = number(plan.name);
      element.valueB = number(plan.ref);
      element.valueC = number(plan.exit);
      element.valueD = plan.bikeIndex;
      element.elementLink = plan.link;
      // The first node is stored once; each segment then adds its inner points and its end, so
      // shared segment ends are never repeated.
      element.first = nodeOf(plan, 0);
      size_t start = 0;
      for (const size_t end : plan.segmentEnds) {
        RoadSegmentSource segment;
        for (size_t i = start + 1; i < end; ++i) {
          segment.innerPoints.push_back(nodeOf(plan, i));
        }
        segment.end = nodeOf(plan, end);
        element.segments.push_back(std::move(segment));
        start = end;
      }
      tile.counts.elements += 1;
      tile.counts.segments += plan.segmentEnds.size();
      tile.counts.points += plan.points.size();
      source.groups.back().subgroups.back().elements.push_back(std::move(element));
    }
    // operator[] yields empty tables for tiles that have no records.
    source.recordsA = recordsA_[planned.id];
    source.recordsB = recordsB_[planned.id];
    source.linkEntries = linkEntries_[planned.id];
    for (const LinkEntrySource& entry : source.linkEntries) {
      tile.counts.linkRecords += entry.records.size();
    }
    tile.counts.recordsA = source.recordsA.size();
    tile.counts.recordsB = source.recordsB.size();
    tile.body = writeRoadTile(source);
    map_.tiles.push_back(std::move(tile));
    map_.buckets.push_back({planned.id, texts.blob()});
    return true;
  }

  const CompileContext& context_;
  const ParentAreas& parents_;
  CompiledMap& map_;
  std::unordered_map<int64_t, int> nodeUses_;
  std::unordered_set<int64_t> splitNodes_;
  std::unordered_set<int64_t> bicycleRouteWays_;
  std::unordered_map<int64_t, std::string> junctionRefs_;
  std::unordered_map<int64_t, uint8_t> keys_;
  std::map<int64_t, uint8_t> barrierClasses_;
  std::unordered_set<int64_t> carBarriers_;
  std::unordered_set<int64_t> trafficSignals_;
  std::multimap<int64_t, uint32_t> elementsOfWay_;
  std::map<uint32_t, std::vector<RoadPointRecordSource>> recordsA_;
  std::map<uint32_t, std::vector<RoadPointRecordSource>> recordsB_;
  std::map<uint32_t, std::vector<LinkEntrySource>> linkEntries_;
  std::map<std::array<uint8_t, 8>, uint32_t> attributeKnown_;
  std::map<std::array<uint8_t, 8>, uint32_t> bikeKnown_;
  std::vector<ElementPlan> elements_;
};

}  // namespace

// Runs one single-use builder. It fills the map with road tiles, text buckets, attribute tables,
// routing records and drop counts, and returns false with the reason on failure.
bool compileRoads(const CompileContext& context, const ParentAreas& parents, CompiledMap& map,
                  std::string& error) {
  return RoadBuilder(context, parents, map).run(error);
}

}  // namespace mapc
