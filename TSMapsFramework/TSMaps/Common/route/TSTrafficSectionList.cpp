/*
 * Pairs the engine's traffic class list and distance list by index into TSTrafficSection objects.
 */
#include "TSMapsFramework/TSMaps/Common/route/TSTrafficSectionList.h"

#include <algorithm>

std::vector<std::shared_ptr<TSTrafficSection>> tsTrafficSections(
    const std::vector<int32_t>& trafficClasses, const std::vector<float>& distances) {
  // Entries beyond the shorter list are dropped. For example, 3 classes and 2 distances give 2
  // sections, and an empty list gives none.
  const size_t count = std::min(trafficClasses.size(), distances.size());
  std::vector<std::shared_ptr<TSTrafficSection>> sections;
  sections.reserve(count);
  for (size_t index = 0; index < count; ++index) {
    auto section = TSTrafficSection::trafficSection();
    section->setTrafficClass(trafficClasses[index]);
    section->setDistance(distances[index]);
    sections.push_back(std::move(section));
  }
  return sections;
}
