/*
 * Gathers the numeric maxspeeds of each mapped road type within one country and reduces each list
 * to its median in km/h.
 */
#include "tools/mapc/routing/LegalSpeedMedians.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/mapc/compile/RoadAttributes.h"

namespace mapc {

namespace {

constexpr size_t kFewestSpeeds = 3;
constexpr double kKilometresPerMile = 1.609344;

}  // namespace

std::map<uint16_t, int> legalSpeedMedians(const CompileContext& context, int32_t country) {
  std::map<uint16_t, std::vector<int>> speeds;
  for (const MapWay& way : context.features.ways) {
    const TagLookup tags = [&way](const char* key) { return way.tags.get(key); };
    const MappingRule* rule = context.mapping.road(tags);
    if (rule == nullptr ||
        context.countries.smallestContaining(toMercator(way.locations.front()), 0) != country) {
      continue;
    }
    RoadContext road;
    road.type = rule->code;
    const RoadAttributes attributes = roadAttributesOf(way.tags, road);
    // Record slot 2 holds the parsed maxspeed. Miles per hour are converted and rounded: 30 mph
    // gives lround(48.28) = 48.
    const int speed = attributes.record[2];
    if (speed == 0) {
      continue;  // no maxspeed, or none that is a number
    }
    speeds[rule->code].push_back(
        attributes.speedInMph ? static_cast<int>(std::lround(speed * kKilometresPerMile)) : speed);
  }
  std::map<uint16_t, int> medians;
  for (auto& [type, values] : speeds) {
    if (values.size() >= kFewestSpeeds) {
      // (size-1)/2 picks the lower middle: four values give index 1 and five give index 2.
      // nth_element puts only that element in sorted position, which is all the median needs.
      const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
      std::nth_element(values.begin(), middle, values.end());
      medians[type] = *middle;
    }
  }
  return medians;
}

}  // namespace mapc
