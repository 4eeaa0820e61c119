/*
 * Implements a route's lifetime and the data derived from its elements. The constructor may create
 * a per-route temporary folder, and the destructor removes it. setInput, reset and preallocate
 * take the write lock, then reset or reserve the storage the computation fills. getSummary runs
 * summarise once over road number ids and once over street name ids, then keeps one of the two
 * results. similarityTo and checkAlternative compare segment sets to reject near-duplicate
 * alternatives. addPage trims each new page's cross pages and terrain against the earlier pages,
 * using a cache of listed tiles that grows incrementally.
 */
#include "shared/vxcc/router/route/CRoute.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"

namespace {

// Map access component bits of the router's requests.
constexpr uint8_t kRouterComponent = 4;
// A text id names a text when its low 20 bits are not all zero.
constexpr int32_t kTextNumberMask = 0xFFFFF;
constexpr std::size_t kSummaryTextCount = 3;
constexpr float kTooSimilar = 0.9f;

// Storage reserved before a computation, from the straight distance of the ends.
constexpr int64_t kMinimumPointValues = 400;
// A straight distance of 100 km reserves 100000/50 = 2000 point values and 100000/400 = 250
// pieces; at 10 km the quotients 200 and 25 fall below the minimums, so 400 and 100 are reserved.
constexpr int64_t kMetresPerPointValue = 50;
constexpr int64_t kMinimumPieces = 100;
constexpr int64_t kMetresPerPiece = 400;
constexpr std::size_t kCountryCodeRoom = 30;

// The sum is taken in 64 bits and then clamped, so INT32_MAX + 1 stays INT32_MAX instead of
// wrapping.
int32_t clampedSum(int32_t value, int32_t offset) {
  return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(value) + offset,
                                                  std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// One summary pass, over the road numbers or over the street names of the elements.
struct SummaryPass {
  std::vector<std::string> texts;
  // Length of the chosen texts, and of every element that carries a text id.
  int64_t chosen = 0;
  int64_t named = 0;
  // Every text asked for could be read.
  bool complete = true;
};

// Groups elements by text id and sums their lengths, reading each id's text once. An unreadable or
// empty text leaves no group, so a later element with the same id asks for it again. Its length
// still counts in named.
SummaryPass summarise(const CRoute& route, int32_t RouteElement::*textIdOf,
                      const CRoute::TextSource& textOf) {
  struct Group {
    int64_t length = 0;
    // The group's position in first-seen order, used to put the chosen texts back into route
    // order.
    std::size_t creation = 0;
    std::string text;
  };
  SummaryPass pass;
  std::vector<Group> groups;
  std::unordered_map<int32_t, std::size_t> groupOfId;
  for (std::size_t i = 0; i < route.elements.size(); ++i) {
    const int32_t textId = route.elements[i].*textIdOf;
    // Ids naming no text are skipped entirely and do not count in named.
    if ((textId & kTextNumberMask) == 0) {
      continue;
    }
    const int64_t length = route.elementLength(i);
    pass.named += length;
    const auto known = groupOfId.find(textId);
    if (known != groupOfId.end()) {
      groups[known->second].length += length;
      continue;
    }
    std::string text;
    if (!textOf(textId, text)) {
      pass.complete = false;
      continue;
    }
    // Keeps only what precedes the first '|', so "A7|E45" becomes "A7". When there is no '|', find
    // returns npos and min turns the erase into a no-op.
    text.erase(std::min(text.find('|'), text.size()));
    if (text.empty()) {
      continue;
    }
    groupOfId.emplace(textId, groups.size());
    groups.push_back({length, groups.size(), std::move(text)});
  }

  // One street under two ids counts once, at its first place along the route.
  std::vector<Group> streets;
  std::unordered_map<std::string, std::size_t> streetOfText;
  for (Group& group : groups) {
    const auto known = streetOfText.find(group.text);
    if (known != streetOfText.end()) {
      streets[known->second].length += group.length;
    } else {
      streetOfText.emplace(group.text, streets.size());
      streets.push_back(std::move(group));
    }
  }
  // The stable sort keeps equal lengths in route order. For example, with A=500, B=2000, C=800 and
  // D=800 in that order, sorting gives B, C, D, A. Keeping three leaves B, C, D, and sorting by
  // creation returns them in route order.
  std::stable_sort(streets.begin(), streets.end(),
                   [](const Group& a, const Group& b) { return a.length > b.length; });
  streets.resize(std::min(streets.size(), kSummaryTextCount));
  std::sort(streets.begin(), streets.end(),
            [](const Group& a, const Group& b) { return a.creation < b.creation; });
  for (Group& street : streets) {
    pass.chosen += street.length;
    pass.texts.push_back(std::move(street.text));
  }
  return pass;
}

}  // namespace

// The folder name uses the id as unsigned, so -1 becomes 4294967295. If makeDirRecursive fails,
// tempFolder stays empty and the destructor removes nothing.
CRoute::CRoute(int32_t id, const std::string& tempRoot) : CRouterOutput(id) {
  engineLog(EngineLogModule::Router, "Create route object %p", static_cast<void*>(this));
  if (id != 0 && !tempRoot.empty()) {
    const std::string folder =
        ensureTrailingSlash(tempRoot) + std::to_string(static_cast<uint32_t>(id));
    if (makeDirRecursive(folder)) {
      tempFolder = folder;
    }
  }
}

CRoute::~CRoute() {
  engineLog(EngineLogModule::Router, "Destroy route object %p", static_cast<void*>(this));
  if (!tempFolder.empty()) {
    removeRecursive(tempFolder);
  }
}

int32_t CRoute::setInput(const SRouteSolverInput& newInput) {
  std::unique_lock guard(lock);
  CRouterOutput::setInput(newInput);
  destinationX = newInput.destinationMercator[0];
  destinationY = newInput.destinationMercator[1];
  // Route following starts again without a matched item for the new input.
  currentItem.reset();
  return 0;
}

void CRoute::reset(int32_t mode) {
  std::unique_lock guard(lock);
  CRouterOutput::reset(mode);
  // Other modes keep the content flags, so the next computation produces the same kinds of
  // content. Neither mode clears the missing-tile sets.
  if (mode == 1) {
    contentFlags = 0;
  }
  signalSuppressed = false;
  earlySignalled = false;
  completed = false;
  hasHighWays = 0;
  hasTolls = 0;
  hasFerries = 0;
  summaryComplete = 0;
  summary.clear();
  destinationX = 0;
  destinationY = 0;
  routeLength = 0.0f;
  duration = 0.0f;
  durationNoTraffic = 0.0f;
  elements.clear();
  pages.clear();
  mercatorPoints.clear();
  gpsPoints.clear();
  items.clear();
  currentItem.reset();
  viaInfo.clear();
  viaCount = 0;
  nextViaIndex = 0;
  unreachedVias.clear();
  unreachedViaCount = 0;
  advisorJson = Json::Value();
  incidentsJson = Json::Value();
  countryBits.reset();
  countryCodes.clear();
  corridorPages.clear();
  corridorPageSet.clear();
  pageSet.clear();
  // The listed-page cache is emptied together with pages, so addPage's count matches the empty
  // vector.
  listedPages_.clear();
  listedPagesCount_ = 0;
}

RouteStatus CRoute::preallocate() {
  std::unique_lock guard(lock);
  // Both flags and input are needed because the reserved sizes come from the input's ends.
  if (contentFlags == 0 || !hasInput) {
    return eINVALID_PARAMS;
  }
  const vec2<double> start = gpsToMercator(input.startGeo[0], input.startGeo[1]);
  const vec2<double> destination = gpsToMercator(input.destinationGeo[0], input.destinationGeo[1]);
  const int64_t metres =
      saturatingTruncate(greatCircleMetres(start.x, start.y, destination.x, destination.y));
  const auto pointValues =
      static_cast<std::size_t>(std::max(kMinimumPointValues, metres / kMetresPerPointValue));
  const auto pieces = static_cast<std::size_t>(std::max(kMinimumPieces, metres / kMetresPerPiece));
  // reserve may throw bad_alloc or length_error, and both are caught here. Vectors reserved before
  // the failure keep their capacity.
  try {
    if ((contentFlags & kElementsContent) != 0) {
      elements.reserve(pieces);
    }
    if ((contentFlags & kItemsContent) != 0) {
      items.reserve(pieces);
    }
    if ((contentFlags & kMercatorPointsContent) != 0) {
      mercatorPoints.reserve(pointValues);
    }
    if ((contentFlags & kGpsPointsContent) != 0) {
      gpsPoints.reserve(pointValues);
    }
    if ((contentFlags & kCountriesContent) != 0) {
      countryCodes.reserve(kCountryCodeRoom);
    }
  } catch (const std::exception& failure) {
    engineLog(EngineLogModule::Router, "PreAllocating memory for route, exception: %s",
              failure.what());
    return eNOT_ENOUGH_MEMORY;
  }
  return eSUCCESS;
}

// Every item must be non-null. Each total saturates at the int32 limits instead of overflowing.
void CRoute::offsetItemTotals(int32_t distanceOffset, int32_t timeOffset) {
  for (const std::shared_ptr<RouteItem>& item : items) {
    item->distanceToDestination = clampedSum(item->distanceToDestination, distanceOffset);
    item->timeToDestination = clampedSum(item->timeToDestination, timeOffset);
  }
}

void CRoute::finalize() {
  completed = true;
  // With no items, only completed changes.
  if (!items.empty()) {
    items.back()->setDestination(true);
    items.back()->setLegEnd(true);
  }
}

bool CRoute::getSummary(MapAccess& mapAccess) {
  return getSummary([&mapAccess](int32_t textId, std::string& text) {
    // A false return marks the pass that asked as incomplete.
    return mapAccess.isTextBucketReady(0, static_cast<uint32_t>(textId), kRouterComponent, text);
  });
}

bool CRoute::getSummary(const TextSource& textOf) {
  SummaryPass numbers = summarise(*this, &RouteElement::refTextId, textOf);
  SummaryPass names = summarise(*this, &RouteElement::nameTextId, textOf);
  summaryComplete = (numbers.complete && names.complete) ? 1 : 0;
  // Road numbers win only when they exceed the names in both chosen and total named length; ties
  // go to the names. For example, numbers 40 km chosen and 60 km named against names 30 km and 70
  // km keeps the names.
  const bool numbersCoverMore = names.chosen < numbers.chosen && names.named < numbers.named;
  summary = std::move(numbersCoverMore ? numbers.texts : names.texts);
  return !summary.empty();
}

// Element distances accumulate along the route. Distances 120, 450 and 900 give lengths 120, 330
// and 450. The difference saturates at the int32 limits.
int32_t CRoute::elementLength(std::size_t elementIndex) const {
  const int32_t distance = elements[elementIndex].distance;
  return elementIndex == 0 ? distance : clampedSum(distance, -elements[elementIndex - 1].distance);
}

int32_t CRoute::similarityTo(const CRoute* other, float& similarity) const {
  if (other == nullptr || elements.empty() || other->elements.empty()) {
    return eINVALID_PARAMS;
  }
  // erase succeeds only the first time an id is removed, so a shared segment is counted once
  // however often this route crosses it.
  std::unordered_set<int32_t> unshared;
  unshared.reserve(other->elements.size());
  for (const RouteElement& element : other->elements) {
    unshared.insert(element.globalSegmentId());
  }
  // Only segments of the other route count, and each once: a loop of this route over its
  // own segments adds nothing shared.
  double sharedLength = 0.0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (unshared.erase(elements[i].globalSegmentId()) != 0) {
      sharedLength += elementLength(i);
    }
  }
  const double bothLengths = static_cast<double>(other->routeLength) + routeLength;
  // With this route at 10 km, the other at 12 km and 8.8 km shared, the similarity is 2*8.8/22 =
  // 0.8. Two zero lengths give 0.
  similarity = bothLengths > 0.0 ? static_cast<float>(2.0 * sharedLength / bothLengths) : 0.0f;
  return eSUCCESS;
}

// Stops at the first route that fails or is too similar. An empty list succeeds, and a null entry
// returns eINVALID_PARAMS.
int32_t CRoute::checkAlternative(const std::vector<std::shared_ptr<CRoute>>& others) const {
  for (const std::shared_ptr<CRoute>& other : others) {
    float similarity = 0.0f;
    const int32_t status = similarityTo(other.get(), similarity);
    if (status != eSUCCESS) {
      return status;
    }
    if (similarity > kTooSimilar) {
      return eTOO_SIMILAR_ALTERNATIVE;
    }
  }
  return eSUCCESS;
}

void CRoute::addPage(const RoadPage& page, bool dedupe) {
  RoadPage added = page;
  if (dedupe) {
    // The tiles of the pages stored so far are gathered once, so that a route of many
    // pages adds each of them in time linear in its own cross pages.
    if (listedPagesCount_ > pages.size()) {
      listedPages_.clear();
      listedPagesCount_ = 0;
    }
    for (; listedPagesCount_ < pages.size(); ++listedPagesCount_) {
      const RoadPage& stored = pages[listedPagesCount_];
      listedPages_.insert(stored.page);
      listedPages_.insert(stored.crossPages.begin(), stored.crossPages.end());
    }
    added.crossPages.erase(added.page);
    std::erase_if(added.crossPages, [this](int32_t tile) { return listedPages_.contains(tile); });
    std::set<int32_t> newTerrain;
    // pageSet persists across calls, so a first page with terrain {5,6} followed by one with {6,7}
    // leaves the second page with {7}.
    for (const int32_t tile : added.terrain) {
      if (pageSet.insert(tile).second) {
        newTerrain.insert(tile);
      }
    }
    added.terrain = std::move(newTerrain);
  }
  // Without dedupe, the copy is stored unchanged and its terrain does not enter pageSet.
  pages.push_back(std::move(added));
}
