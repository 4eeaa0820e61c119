#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSTrafficSection.h"

// The traffic sections of a route from the engine's two lists, paired by index: one
// section per index up to the shorter list's length.
std::vector<std::shared_ptr<TSTrafficSection>> tsTrafficSections(
    const std::vector<int32_t>& trafficClasses, const std::vector<float>& distances);
