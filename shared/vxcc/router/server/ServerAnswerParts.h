#pragma once

#include <cstdint>

// The parts of a route server answer that a route query asked for, and so the parts its
// reader takes from the answer.
namespace ServerAnswerParts {
inline constexpr uint32_t kContextAndPages = 0x1;
inline constexpr uint32_t kCorridorPages = 0x2;
inline constexpr uint32_t kMercatorPoints = 0x4;
inline constexpr uint32_t kCountries = 0x8;
inline constexpr uint32_t kAdvisor = 0x10;
inline constexpr uint32_t kIncidents = 0x20;
}  // namespace ServerAnswerParts
