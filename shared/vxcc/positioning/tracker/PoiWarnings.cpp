/*
 * Picks a place type's audio warning rule by the road's country, turns its distances into the list
 * the tracker warns at, and decides on each update whether one is due. warnOfNearest ties these
 * together. When the nearest place changes, it looks up the rule once and stores the drawn or
 * static distances and the advice name in the type's state. On every call it then checks the
 * current distance against that list and records the distance last warned.
 */
#include "shared/vxcc/positioning/tracker/PoiWarnings.h"

#include <cstdlib>
#include <utility>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/positioning/tracker/POITracker.h"

PoiWarningRule builtInGenericWarningRule() {
  return PoiWarningRule{{1000, 500, 300, 100}, false, "speed_cam_with_distance"};
}

std::string warningCountryKey(int32_t countryIndex) {
  // Index 0, negative indexes and any index past the table all map to the generic key, so codeOf
  // is only called with 1 to kCountryCount.
  if (countryIndex < 1 || countryIndex > CountryCodeTable::kCountryCount) {
    return kGenericCountryKey;
  }
  return std::string(CountryCodeTable::codeOf(countryIndex));
}

const PoiWarningRule& warningRuleFor(PoiWarningRules& rules, int32_t type, int32_t countryIndex) {
  if (const auto found = rules.find({type, warningCountryKey(countryIndex)});
      found != rules.end()) {
    engineLog(EngineLogModule::MapMatcher, "Found specific rule for Trackable POI country");
    return found->second;
  }
  engineLog(EngineLogModule::MapMatcher, "Generic rule for Trackable POI country");
  // try_emplace inserts the built-in rule only when the type has no generic line. The returned
  // reference lives in the map, so it stays valid while that entry stays.
  return rules.try_emplace({type, kGenericCountryKey}, builtInGenericWarningRule()).first->second;
}

int32_t drawWarningDistance(int32_t minimum, int32_t maximum, std::mt19937& random) {
  if (minimum == maximum) {
    return minimum;
  }
  if (minimum > maximum) {
    std::swap(minimum, maximum);
  }
  // The upper bound is excluded by drawing up to maximum - 1; for example, 400 and 600 give a
  // value from 400 to 599.
  return std::uniform_int_distribution<int32_t>(minimum, maximum - 1)(random);
}

std::vector<int32_t> drawWarningDistances(const std::vector<int32_t>& pairs, std::mt19937& random) {
  std::vector<int32_t> distances;
  // Requiring i + 1 < size leaves a trailing odd value out; pairs {400, 600, 200} yield one
  // distance.
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    distances.push_back(drawWarningDistance(pairs[i], pairs[i + 1], random));
  }
  return distances;
}

std::optional<int32_t> dueWarningDistance(int32_t distance,
                                          const std::vector<int32_t>& warningDistances,
                                          bool newNearest, int32_t lastWarnedDistance) {
  // Wide, so that no distance from outside can overflow the difference.
  const int64_t distanceForAdvice = int64_t{distance} - 50;
  for (const int32_t w : warningDistances) {
    // For the same place, distances at or above the last warned one are skipped, so a warning is
    // not repeated while the car stays inside its window.
    if (!newNearest && w >= lastWarnedDistance) {
      continue;
    }
    engineLog(EngineLogModule::MapMatcher, "CD:%d DFA:%lld DTS:%d", distance,
              static_cast<long long>(distanceForAdvice), w);
    // Example: at 379 m the advice position is 329, which is 29 from a warning distance of 300, so
    // it fires. At 380 m the gap is 30, and it does not.
    if (std::llabs(distanceForAdvice - w) < 30) {
      engineLog(EngineLogModule::MapMatcher,
                "AUDIO WARNING FOR pos:%d, adv_pos:%lld, DTA:%d meters", distance,
                static_cast<long long>(distanceForAdvice), w);
      return w;
    }
  }
  return std::nullopt;
}

void POITracker::warnOfNearest(PoiTypeState& state, const VXSignaledPOI& nearest,
                               const VXTrackablePOI& place) {
  engineLog(EngineLogModule::MapMatcher, "Rule says to play audio advice");
  const bool newNearest = nearest.poiID != state.signaledId;
  if (newNearest) {
    engineLog(EngineLogModule::MapMatcher,
              "Trackable POI changed, getting audio warning distances");
    const PoiWarningRule& rule =
        warningRuleFor(warningRules_, place.type, matchedSegment_.countryCode);
    state.randomDistances = rule.random;
    state.adviceName = rule.adviceName;
    if (rule.random) {
      engineLog(EngineLogModule::MapMatcher, "Generating random distances for Trackable POI");
      state.warningDistances = drawWarningDistances(rule.distances, random_);
    } else {
      engineLog(EngineLogModule::MapMatcher, "Getting static distances for Trackable POI");
      state.warningDistances = rule.distances;
    }
  }
  engineLog(EngineLogModule::MapMatcher, "POI warning advice distances size is: %ld",
            static_cast<long>(state.warningDistances.size()));
  const std::optional<int32_t> due = dueWarningDistance(nearest.distance, state.warningDistances,
                                                        newNearest, state.lastWarnedDistance);
  if (!due) {
    return;
  }
  // This is stored before the listeners run, so later updates for this place skip this distance
  // and every larger one.
  state.lastWarnedDistance = *due;
  notifyWarningListeners(*due);
  currentAdvisor()->buildPoiWarning(state.adviceName, *due);
}
