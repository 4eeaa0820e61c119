/*
 * Decides the two comparisons of a hybrid computation: route length against a detour limit that
 * shrinks as air distance grows, and server travel time against on-board time less a fixed minute.
 */
#include "shared/vxcc/router/vocabulary/HybridRouteRules.h"

#include <limits>

namespace {

struct DetourRow {
  float airDistanceBelow;
  float longestFactor;
};

constexpr DetourRow kDetours[] = {
    {5000.0f, 2.0f},
    {25000.0f, 1.6f},
    {std::numeric_limits<float>::infinity(), 1.4f},
};

constexpr float kServerSavingSeconds = 60.0f;

}  // namespace

bool isRouteTooLong(float airDistanceMetres, float routeLengthMetres) {
  for (const DetourRow& row : kDetours) {
    if (airDistanceMetres < row.airDistanceBelow) {
      // The first matching row wins: 10000 m of air distance picks factor 1.6, so a 17000 m route
      // (over 16000) is too long.
      return routeLengthMetres > row.longestFactor * airDistanceMetres;
    }
  }
  return false;
}

bool isServerRouteFaster(float serverSeconds, float onboardSeconds) {
  return onboardSeconds - kServerSavingSeconds > serverSeconds;
}
