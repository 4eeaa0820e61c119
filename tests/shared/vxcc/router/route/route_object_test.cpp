/*
 * Checks the route object on its own, with no router running: the scratch folder its constructor
 * makes and its destructor removes, the defaults after construction and after reset, how setInput
 * feeds the box and preallocate, the street summary built from element text ids, the
 * segment-overlap similarity behind checkAlternative, and how addPage lists cross pages and
 * terrain tiles. Routes are filled by hand through addElements, which writes cumulative distances,
 * so an element's length is the difference from the one before it. Texts come from textsOf, a
 * lookup that reports an unknown id as not available yet.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"

namespace {

namespace fs = std::filesystem;

// Sphere radius in metres that inputMetresApart uses to turn a distance into a latitude
// difference.
constexpr double kEarthRadius = 6372564.0;
constexpr double kDegreesPerRadian = 57.29577951308232;

// Makes a unique empty directory under the system temp folder for one test and deletes it, with
// everything inside, when it goes out of scope, so route folders made there do not outlive the
// test.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "route_object_XXXXXX").string();
    // mkdtemp replaces the six X's in place and creates the directory; the returned pointer refers
    // to pattern's buffer, so it is copied into path_ before pattern is destroyed.
    path_ = ::mkdtemp(pattern.data());
  }
  // remove_all also clears any folders the routes under it left behind.
  ~ScratchFolder() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A route whose elements follow each other along the given lengths (metres), each on its
// own segment of tile 1 unless an id is given.
void addElements(CRoute& route,
                 const std::vector<std::pair<int32_t, int32_t>>& segmentsAndLengths) {
  // Distances are cumulative and continue from the last element, so repeated calls (as addNamed
  // makes) extend one route; e.g. lengths 100 then 250 give distances 100 and 350 and a
  // routeLength of 350.
  int32_t distance = route.elements.empty() ? 0 : route.elements.back().distance;
  for (const auto& [segDir, length] : segmentsAndLengths) {
    distance += length;
    RouteElement element;
    element.segDir = segDir;
    element.tileId = 1;
    element.distance = distance;
    route.elements.push_back(element);
  }
  // routeLength is overwritten with the last cumulative distance.
  route.routeLength = static_cast<float>(distance);
}

// A route with a non-zero id and a usable root owns root/<id>: the constructor creates it, making
// missing parents and accepting a trailing slash, and the destructor removes just that folder and
// leaves the root.
TEST(RouteObjectTest, OwnFolderGoesWithTheRoute) {
  ScratchFolder scratch;
  {
    auto route = std::make_shared<CRoute>(123, scratch.path());
    EXPECT_EQ(route->tempFolder, scratch.path() + "/123");
    EXPECT_TRUE(fs::is_directory(scratch.path() + "/123"));
    auto nested = std::make_shared<CRoute>(7, scratch.path() + "/deeper/root/");
    EXPECT_TRUE(fs::is_directory(scratch.path() + "/deeper/root/7"));
  }
  // Both shared_ptrs are gone here, so both id folders must be removed while deeper/root stays.
  EXPECT_FALSE(fs::exists(scratch.path() + "/123"));
  EXPECT_FALSE(fs::exists(scratch.path() + "/deeper/root/7"));
  EXPECT_TRUE(fs::is_directory(scratch.path() + "/deeper/root"));

  // Id 0 or an empty root gives no folder, so tempFolder stays empty.
  EXPECT_TRUE(CRoute(0, scratch.path()).tempFolder.empty());
  EXPECT_TRUE(CRoute(5, "").tempFolder.empty());
  // A root below a file cannot be made: the route has no folder and removes nothing.
  const std::string file = scratch.path() + "/file";
  { std::ofstream(file) << "x"; }
  // The file is checked afterwards to show that the failed route removed nothing in its place.
  EXPECT_TRUE(CRoute(5, file).tempFolder.empty());
  EXPECT_TRUE(fs::is_regular_file(file));
}

// The box starts inverted, minimum at INT32_MAX and maximum at INT32_MIN, so it is invalid until a
// point is added, and the first add sets both corners to that point.
TEST(RouteObjectTest, FreshRouteIsEmptyAndUnset) {
  const CRoute route(9, "");
  EXPECT_EQ(route.getOutputType(), 1);
  EXPECT_EQ(route.status, -1);
  EXPECT_EQ(route.apiCode, 690);
  EXPECT_FALSE(route.mercBBox.valid());
  EXPECT_EQ(route.mercBBox.minimum.x, 0x7FFFFFFF);
  EXPECT_EQ(route.mercBBox.maximum.y, -2147483647 - 1);
  EXPECT_EQ(route.startMatch.tileId, -1);
  EXPECT_EQ(route.startMatch.direction, 3);
  EXPECT_EQ(route.destinationMatch.heading, -1);
  EXPECT_EQ(route.countryBits.size(), 248u);
  EXPECT_TRUE(route.advisorJson.isNull());
}

// setInput adds both mercator points to the box: start (100,900) and destination (700,300) give
// minimum (100,300) and maximum (700,900), written as BBox2(minX, minY, maxX, maxY). It also
// copies the destination into destinationX/Y and drops currentItem, which is set beforehand to
// show that.
TEST(RouteObjectTest, SetInputWidensTheBoxAndTakesTheDestination) {
  CRoute route(1, "");
  route.currentItem = std::make_shared<RouteItem>(1, 2);
  SRouteSolverInput input;
  input.startMercator = {100, 900};
  input.destinationMercator = {700, 300};
  input.language = "fr";
  EXPECT_EQ(route.setInput(input), 0);
  EXPECT_TRUE(route.hasInput);
  EXPECT_EQ(route.input.language, "fr");
  EXPECT_EQ(route.mercBBox, BBox2<MercatorPosition>(100, 300, 700, 900));
  EXPECT_EQ(route.destinationX, 700);
  EXPECT_EQ(route.destinationY, 300);
  EXPECT_EQ(route.currentItem, nullptr);
}

// The geo box reads as west, south, east, north. 17406000 gives about 6.75° longitude, matching
// 17406000 / 33554432 × 360 − 180 with the scale the via-point test checks for mercatorX. Adding a
// point with greater x and smaller y makes both spans positive, so latitude grows as mercator y
// shrinks.
TEST(RouteObjectTest, GeoBoxOfOneCornerIsAPointAndNorthIsTheSmallerY) {
  CRoute route(1, "");
  route.mercBBox.add({17406000, 12075000});
  auto box = route.getGeoBoundingBox();
  EXPECT_EQ(box[0], box[2]);
  EXPECT_EQ(box[1], box[3]);
  EXPECT_NEAR(box[0], 6.75, 0.01);
  route.mercBBox.add({17407000, 12074000});
  box = route.getGeoBoundingBox();
  EXPECT_LT(box[0], box[2]);
  EXPECT_LT(box[1], box[3]);
}

// Start and destination on one meridian, the given number of metres apart.
SRouteSolverInput inputMetresApart(double metres) {
  SRouteSolverInput input;
  input.startGeo = {7.42f, 43.0f};
  // The latitude step is metres / radius radians converted to degrees; e.g. 10020 m is 0.0015724
  // rad, about 0.0901° added to 43.0.
  input.destinationGeo = {7.42f,
                          static_cast<float>(43.0 + metres / kEarthRadius * kDegreesPerRadian)};
  return input;
}

// Capacities are compared exactly, so preallocate must reserve these counts itself rather than
// leave growth to the vectors. From 10 km to 40 km the point vectors double from 400 to 800 while
// elements and items stay at 100; at 80 km both grow, to 1602 and 200. countryCodes gets 30 in all
// three cases.
TEST(RouteObjectTest, ReservesFromTheStraightDistance) {
  const struct {
    double metres;
    std::size_t values;
    std::size_t pieces;
  } cases[] = {{10020.0, 400, 100}, {40025.0, 800, 100}, {80120.0, 1602, 200}};
  for (const auto& c : cases) {
    CRoute route(1, "");
    route.setInput(inputMetresApart(c.metres));
    // With these flags all five vectors are reserved; with 0x1 alone the point vectors stay at
    // capacity 0, so what gets reserved follows the flags.
    route.contentFlags = 0x1 | 0x2 | 0x10 | 0x100 | 0x200;
    EXPECT_EQ(route.preallocate(), eSUCCESS);
    EXPECT_EQ(route.mercatorPoints.capacity(), c.values) << c.metres;
    EXPECT_EQ(route.gpsPoints.capacity(), c.values) << c.metres;
    EXPECT_EQ(route.elements.capacity(), c.pieces) << c.metres;
    EXPECT_EQ(route.items.capacity(), c.pieces) << c.metres;
    EXPECT_EQ(route.countryCodes.capacity(), 30u);
  }
  CRoute onlyElements(1, "");
  onlyElements.setInput(inputMetresApart(10020.0));
  onlyElements.contentFlags = 0x1;
  EXPECT_EQ(onlyElements.preallocate(), eSUCCESS);
  EXPECT_EQ(onlyElements.mercatorPoints.capacity(), 0u);

  // preallocate refuses with eINVALID_PARAMS when the flags are zero or when setInput was never
  // called.
  CRoute withoutFlags(1, "");
  withoutFlags.setInput(inputMetresApart(10020.0));
  EXPECT_EQ(withoutFlags.preallocate(), eINVALID_PARAMS);
  CRoute withoutInput(1, "");
  withoutInput.contentFlags = 0x1;
  EXPECT_EQ(withoutInput.preallocate(), eINVALID_PARAMS);
}

// Mode 0 keeps input, content flags and map version; mode 1 clears them too, and the input's
// language falls back to "en". Both modes clear results such as status, apiCode, the box,
// elements, items, via info, pageSet and the advisor JSON, while startMatch and penaltyPolylines
// survive either mode.
TEST(RouteObjectTest, ResetKeepsInputAndFlagsOnlyInModeZero) {
  for (const int32_t mode : {0, 1}) {
    CRoute route(1, "");
    SRouteSolverInput input;
    input.language = "it";
    route.setInput(input);
    route.contentFlags = 0x13;
    route.mapVersion = 20131115;
    route.status = eSUCCESS;
    route.apiCode = 600;
    route.signalSuppressed = true;
    route.routeLength = 10.0f;
    route.startMatch.tileId = 4;
    route.penaltyPolylines = {{1, 2}};
    route.items.push_back(std::make_shared<RouteItem>(1, 2));
    route.currentItem = route.items.back();
    route.viaInfo.resize(2);
    route.countryBits.set(3);
    route.pageSet.insert(8);
    route.advisorJson = Json::Value(3);
    addElements(route, {{2, 100}});

    route.reset(mode);
    EXPECT_EQ(route.hasInput, mode == 0) << mode;
    EXPECT_EQ(route.input.language, mode == 0 ? "it" : "en") << mode;
    EXPECT_EQ(route.contentFlags, mode == 0 ? 0x13u : 0u) << mode;
    EXPECT_EQ(route.mapVersion, mode == 0 ? 20131115 : 0) << mode;
    EXPECT_EQ(route.status, -1);
    EXPECT_EQ(route.apiCode, 690);
    EXPECT_FALSE(route.mercBBox.valid());
    EXPECT_FALSE(route.signalSuppressed);
    EXPECT_EQ(route.routeLength, 0.0f);
    EXPECT_TRUE(route.elements.empty() && route.items.empty() && route.viaInfo.empty());
    EXPECT_EQ(route.currentItem, nullptr);
    EXPECT_TRUE(route.countryBits.none() && route.pageSet.empty());
    EXPECT_TRUE(route.advisorJson.isNull());
    EXPECT_EQ(route.startMatch.tileId, 4);
    EXPECT_EQ(route.penaltyPolylines.size(), 1u);
  }
}

// finalize on a route without items still sets completed. offsetItemTotals adds the given amounts
// to the items: 300 + 50 = 350 metres for the first, 10 + 5 = 15 for the last one's time. finalize
// then flags the last item as destination and leg end and leaves the one before it unflagged.
TEST(RouteObjectTest, OffsetsAndFinalizeMarkTheLastItem) {
  CRoute route(1, "");
  route.finalize();
  EXPECT_TRUE(route.completed);
  for (int i = 0; i < 3; ++i) {
    route.items.push_back(std::make_shared<RouteItem>(1, i));
    route.items.back()->distanceToDestination = 100 * (3 - i);
    route.items.back()->timeToDestination = 10 * (3 - i);
  }
  route.offsetItemTotals(50, 5);
  EXPECT_EQ(route.items[0]->distanceToDestination, 350);
  EXPECT_EQ(route.items[2]->timeToDestination, 15);
  route.finalize();
  EXPECT_TRUE(route.items[2]->isDestination() && route.items[2]->isLegEnd());
  EXPECT_FALSE(route.items[1]->isDestination() || route.items[1]->isLegEnd());
}

// Texts by id; ids missing from the map are not available yet.
CRoute::TextSource textsOf(std::map<int32_t, std::string> texts) {
  // The map is moved into the lambda so it lives as long as the source; returning false without
  // touching text stands for a text that is not loaded yet.
  return [texts = std::move(texts)](int32_t id, std::string& text) {
    const auto found = texts.find(id);
    if (found == texts.end()) {
      return false;
    }
    text = found->second;
    return true;
  };
}

void addNamed(CRoute& route, int32_t nameId, int32_t refId, int32_t metres) {
  // segDir is twice the element index, so the named elements get distinct even values and never
  // share a segment.
  addElements(route, {{static_cast<int32_t>(route.elements.size() * 2), metres}});
  route.elements.back().nameTextId = nameId;
  route.elements.back().refTextId = refId;
}

// Lengths D 2 km, A 5 km, C 3 km, B 4 km: the three longest are A, B and C, and the summary lists
// them in the order they occur along the route, A, C, B, leaving out D. All four texts were found,
// so summaryComplete is 1.
TEST(RouteSummaryTest, ThreeLongestStreetsInRouteOrder) {
  CRoute route(1, "");
  for (const auto& [id, metres] :
       std::vector<std::pair<int32_t, int32_t>>{{4, 2000}, {1, 5000}, {3, 3000}, {2, 4000}}) {
    addNamed(route, id, 0, metres);
  }
  EXPECT_TRUE(route.getSummary(textsOf({{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}})));
  EXPECT_EQ(route.summary, (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(route.summaryComplete, 1);
}

TEST(RouteSummaryTest, EqualTextsCountAsOneStreet) {
  CRoute route(1, "");
  // Main comes twice under two ids (2 + 2 km) and outweighs Far (3.5 km).
  for (const auto& [id, metres] : std::vector<std::pair<int32_t, int32_t>>{
           {1, 2000}, {2, 3000}, {3, 2000}, {4, 2500}, {5, 3500}}) {
    addNamed(route, id, 0, metres);
  }
  // Only the part before '|' is compared and shown, so "Main|Haupt" and "Main" add up to 4 km.
  // Ranking Main 4, Far 3.5, Side 3 leaves out Back at 2.5, and route order gives Main, Side, Far.
  route.getSummary(textsOf({{1, "Main|Haupt"}, {2, "Side"}, {3, "Main"}, {4, "Back"}, {5, "Far"}}));
  EXPECT_EQ(route.summary, (std::vector<std::string>{"Main", "Side", "Far"}));
}

// Names cover 2 km (Quai and Boulevard; the middle element has name id 0) while road numbers cover
// 10 km (A8 over 9 km, D6007 over 1 km), so the summary uses the numbers, cut at '|' like names.
// With two distinct numbers the summary has two entries.
TEST(RouteSummaryTest, RoadNumbersWhenTheyCoverMore) {
  CRoute route(1, "");
  addNamed(route, 1, 0x100001, 1000);
  addNamed(route, 0, 0x100001, 8000);
  addNamed(route, 2, 0x100002, 1000);
  route.getSummary(
      textsOf({{1, "Quai"}, {2, "Boulevard"}, {0x100001, "A8|E80"}, {0x100002, "D6007"}}));
  EXPECT_EQ(route.summary, (std::vector<std::string>{"A8", "D6007"}));
}

// A missing text does not fail the call: the summary holds what could be read and summaryComplete
// is 0.
TEST(RouteSummaryTest, UnreadTextsLeaveTheSummaryIncomplete) {
  CRoute route(1, "");
  addNamed(route, 1, 0, 1000);
  addNamed(route, 2, 0, 1000);
  EXPECT_TRUE(route.getSummary(textsOf({{1, "Quai"}})));
  EXPECT_EQ(route.summary, (std::vector<std::string>{"Quai"}));
  EXPECT_EQ(route.summaryComplete, 0);
}

TEST(RouteSummaryTest, NoTextIdsGiveAnEmptyCompleteSummary) {
  CRoute route(1, "");
  // Ids whose low 20 bits are zero name no text.
  addNamed(route, 0, 0x300000, 1000);
  addNamed(route, 0, 0, 1000);
  // With no text to fetch, getSummary returns false yet marks the empty summary complete, as
  // nothing is outstanding.
  EXPECT_FALSE(route.getSummary(textsOf({})));
  EXPECT_TRUE(route.summary.empty());
  EXPECT_EQ(route.summaryComplete, 1);
}

// Similarity is the shared length, counted on both routes, over their combined length: straight
// 400 m, loop 800 m, shared segments 2, 4, 6 and 8 give 2 × 400 / 1200 ≈ 0.667. Driving 20 and 22
// twice only lengthens the loop.
TEST(RouteSimilarityTest, ALoopCountsOnlyTheSharedSegments) {
  CRoute straight(1, "");
  addElements(straight, {{2, 100}, {4, 100}, {6, 100}, {8, 100}});
  // The loop drives segments 20 and 22 twice; the straight route has neither.
  CRoute loop(2, "");
  addElements(loop,
              {{2, 100}, {4, 100}, {20, 100}, {22, 100}, {20, 100}, {22, 100}, {6, 100}, {8, 100}});
  float similarity = -1.0f;
  EXPECT_EQ(loop.similarityTo(&straight, similarity), 0);
  EXPECT_FLOAT_EQ(similarity, 2.0f * 400.0f / 1200.0f);
  // A candidate route with no elements makes checkAlternative return eINVALID_PARAMS; an equal
  // route, similarity 1, gives eTOO_SIMILAR_ALTERNATIVE, while the loop's 0.667 is accepted.
  EXPECT_EQ(loop.checkAlternative({std::make_shared<CRoute>(3, "")}), eINVALID_PARAMS);

  auto straightHandle = std::make_shared<CRoute>(4, "");
  addElements(*straightHandle, {{2, 100}, {4, 100}, {6, 100}, {8, 100}});
  EXPECT_EQ(loop.checkAlternative({straightHandle}), 0);
  EXPECT_EQ(straight.checkAlternative({straightHandle}), eTOO_SIMILAR_ALTERNATIVE);

  // The other direction of a segment, or the same segment of another tile, is not shared.
  CRoute reversed(5, "");
  // segDir 3 differs from 2 and the second element moves to tile 2, so only segments 6 and 8
  // match: 2 × 200 / 800 = 0.5.
  addElements(reversed, {{3, 100}, {4, 100}, {6, 100}, {8, 100}});
  reversed.elements[1].tileId = 2;
  EXPECT_EQ(reversed.similarityTo(&straight, similarity), 0);
  EXPECT_FLOAT_EQ(similarity, 0.5f);
}

// A null other route, or an empty element list on either side, returns eINVALID_PARAMS before
// similarity is written, so the caller's 0.25 survives.
TEST(RouteSimilarityTest, MissingOrEmptyRoutesLeaveTheValue) {
  CRoute route(1, "");
  addElements(route, {{2, 100}});
  const CRoute empty(2, "");
  float similarity = 0.25f;
  EXPECT_EQ(route.similarityTo(nullptr, similarity), eINVALID_PARAMS);
  EXPECT_EQ(route.similarityTo(&empty, similarity), eINVALID_PARAMS);
  EXPECT_EQ(empty.similarityTo(&route, similarity), eINVALID_PARAMS);
  EXPECT_EQ(similarity, 0.25f);
}

RoadPage pageOf(int32_t tile, std::set<int32_t> cross, std::set<int32_t> terrain) {
  RoadPage page;
  page.page = tile;
  page.crossPages = std::move(cross);
  page.terrain = std::move(terrain);
  return page;
}

// With filtering on, a page's list drops its own number, any page or cross page already listed and
// any terrain tile already in pageSet: page 5 keeps {7, 9}, page 6 loses 5, 7 and terrain 100,
// page 8 keeps {11}. pageSet gathers the terrain tiles, not the page numbers.
TEST(RoadPageTest, AddPageListsEachCrossPageAndTerrainTileOnce) {
  CRoute route(1, "");
  route.addPage(pageOf(5, {5, 7, 9}, {100}), true);
  route.addPage(pageOf(6, {5, 7}, {100, 101}), true);
  route.addPage(pageOf(8, {8, 11}, {}), true);
  ASSERT_EQ(route.pages.size(), 3u);
  EXPECT_EQ(route.pages[0].crossPages, (std::set<int32_t>{7, 9}));
  EXPECT_TRUE(route.pages[1].crossPages.empty());
  EXPECT_EQ(route.pages[1].terrain, (std::set<int32_t>{101}));
  EXPECT_EQ(route.pages[2].crossPages, (std::set<int32_t>{11}));
  EXPECT_EQ(route.pageSet, (std::set<int32_t>{100, 101}));

  // With false the page is appended as given, keeping cross pages and terrain that are already
  // listed.
  route.addPage(pageOf(6, {5, 7}, {100}), false);
  EXPECT_EQ(route.pages[3].crossPages, (std::set<int32_t>{5, 7}));
  EXPECT_EQ(route.pages[3].terrain, (std::set<int32_t>{100}));
}

// Page, inSegDir and outSegDir start at -1, and segDirs and segTimes already have room for two
// entries.
TEST(RoadPageTest, FreshPageIsUnsetWithRoomForTwo) {
  const RoadPage page;
  EXPECT_EQ(page.page, -1);
  EXPECT_EQ(page.inSegDir, -1);
  EXPECT_EQ(page.outSegDir, -1);
  EXPECT_GE(page.segDirs.capacity(), 2u);
  EXPECT_GE(page.segTimes.capacity(), 2u);
}

}  // namespace
