#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "shared/vxcc/router/route/CRouterOutput.h"
#include "shared/vxcc/router/route/RoadPage.h"
#include "shared/vxcc/router/route/RouteElement.h"
#include "shared/vxcc/router/route/RouteSegment.h"
#include "shared/vxcc/router/route/SSegmentForRoutingMatching.h"

class MapAccess;

// One geographic route point with the height of the ground under it.
struct RouteGpsPoint {
  double longitude = 0.0;
  double latitude = 0.0;
  // Whole metres; -1000 while the elevation tile is missing.
  int16_t elevation = 0;
  // Bit 3 of the road attribute record's fourth byte.
  uint8_t attributeFlag = 0;
  // 1 on roads of type 20.
  uint8_t onRoadType20 = 0;
};

// A computed route: its elements and items, geometry, road pages, via information, totals,
// summary and countries.
//
// The routing thread writes a route while the map, the matcher, the advisor and the flat
// interface read it: readers hold `lock` for reading; a writer holds it for writing while
// it appends to the vectors of a route that others can reach. `reset`, `setInput` and
// `preallocate` take it themselves; every other operation leaves the locking to its caller.
class CRoute : public CRouterOutput {
 public:
  static constexpr std::size_t kCountryBitCount = 248;
  // contentFlags bits: route elements, Mercator points, road pages (either bit; the second
  // with their cross pages), route items, the corridor's tiles, crossroads filled after the
  // walk, country codes and geographic points with elevation.
  static constexpr uint32_t kElementsContent = 0x1;
  static constexpr uint32_t kMercatorPointsContent = 0x2;
  static constexpr uint32_t kPagesContent = 0x4 | 0x8;
  static constexpr uint32_t kCrossPagesContent = 0x8;
  static constexpr uint32_t kItemsContent = 0x10;
  static constexpr uint32_t kCorridorContent = 0x20;
  static constexpr uint32_t kCrossroadsSeparately = 0x80;
  static constexpr uint32_t kCountriesContent = 0x100;
  static constexpr uint32_t kGpsPointsContent = 0x200;

  // The text of a map text id when it can be read now; false while it is not available.
  using TextSource = std::function<bool(int32_t textId, std::string& text)>;

  // With a non-zero id and a temporary root the route gets its own folder, root/id, which
  // goes with the route; when it cannot be made the route has none.
  CRoute(int32_t id, const std::string& tempRoot);
  ~CRoute() override;

  int32_t getOutputType() const override { return kRouteOutput; }
  // Also takes the destination and forgets the current item. Takes the write lock.
  int32_t setInput(const SRouteSolverInput& newInput) override;
  // Empties everything the computation fills; mode 1 also forgets the input and the
  // content flags. The folder, the matches and the penalty polylines stay. Takes the
  // write lock.
  void reset(int32_t mode) override;

  // Reserves the vectors the content flags ask for from the straight distance of the
  // input's ends. eINVALID_PARAMS without flags or input, eNOT_ENOUGH_MEMORY when the
  // memory runs out. Takes the write lock.
  RouteStatus preallocate();
  // Adds the offsets to every item's distance and time to the destination.
  void offsetItemTotals(int32_t distanceOffset, int32_t timeOffset);
  // Marks the route complete; its last item becomes the destination and a leg end.
  void finalize();

  // Rebuilds the summary: the three longest road numbers or street names along the route,
  // in route order. True when the summary is not empty.
  bool getSummary(MapAccess& mapAccess);
  bool getSummary(const TextSource& textOf);

  // The share of both routes' lengths that they have in common: twice the length of this
  // route's elements on directional segments of the other, each segment once, over the
  // sum of the two lengths. eINVALID_PARAMS, similarity unchanged, for a missing other
  // route or when either has no elements.
  int32_t similarityTo(const CRoute* other, float& similarity) const;
  // eTOO_SIMILAR_ALTERNATIVE when the route is more than 0.9 similar to one of the
  // others, the failure of similarityTo, else 0.
  int32_t checkAlternative(const std::vector<std::shared_ptr<CRoute>>& others) const;

  // Appends a copy of the page. With dedupe the copy loses from its cross pages its own
  // tile and the main and cross pages of the pages stored before it, and from its terrain
  // the tiles an earlier page listed.
  void addPage(const RoadPage& page, bool dedupe);

  // The element's own length in metres: its distance less that of the element before it.
  int32_t elementLength(std::size_t elementIndex) const;

  std::string tempFolder;
  mutable std::shared_mutex lock;
  // The input's compute flags with bit 0; see the constants above.
  uint32_t contentFlags = 0;
  // The final notification was sent or must never be.
  bool signalSuppressed = false;
  // The start-navigation notification was sent.
  bool earlySignalled = false;
  bool completed = false;
  uint8_t hasHighWays = 0;
  uint8_t hasTolls = 0;
  uint8_t hasFerries = 0;
  uint8_t summaryComplete = 0;
  std::vector<std::string> summary;
  int32_t destinationX = 0;
  int32_t destinationY = 0;
  SSegmentForRoutingMatching startMatch;
  SSegmentForRoutingMatching destinationMatch;
  float routeLength = 0.0f;
  float duration = 0.0f;
  float durationNoTraffic = 0.0f;
  std::vector<RouteElement> elements;
  std::vector<RoadPage> pages;
  // x, y pairs.
  std::vector<int32_t> mercatorPoints;
  std::vector<RouteGpsPoint> gpsPoints;
  std::vector<std::shared_ptr<RouteItem>> items;
  // The item route following last matched the traveller to.
  std::shared_ptr<RouteItem> currentItem;
  // One entry per via point the route passes, in visiting order.
  std::vector<ViaPointEntry> viaInfo;
  int32_t viaCount = 0;
  // The via point of viaInfo route following waits for next; advanced by it alone.
  int32_t nextViaIndex = 0;
  // The via points the route does not pass.
  std::vector<ViaPointEntry> unreachedVias;
  uint32_t unreachedViaCount = 0;
  // Taken over from a route server answer.
  Json::Value advisorJson;
  Json::Value incidentsJson;
  // One bit per country index of the routing map.
  std::bitset<kCountryBitCount> countryBits;
  std::vector<std::string> countryCodes;
  // Tile keys: tile id * 4 + kind (1 road, 2 shape, 0 POI tile).
  std::vector<int32_t> corridorPages;
  std::set<int32_t> corridorPageSet;
  // Elevation tiles the pages listed so far.
  std::set<int32_t> pageSet;
  std::vector<std::vector<int32_t>> penaltyPolylines;

 private:
  // The main and cross pages of pages[0, listedPagesCount_).
  std::set<int32_t> listedPages_;
  std::size_t listedPagesCount_ = 0;
};
