#include "shared/vxcc/router/route/SRouteSolverInput.h"

namespace {

constexpr int32_t kTransportCar = 0;
constexpr int32_t kTransportBike = 1;
constexpr int32_t kTransportBike45 = 3;
constexpr int32_t kUnitTime = 0;
constexpr int32_t kUnitDistance = 1;
constexpr int32_t kUnitEnergy = 2;

}  // namespace

SRouteSolverInput::SRouteSolverInput()
    : energyWeights(kEnergyWeightCount, 1.0f), normalisedEnergyWeights(kEnergyWeightCount, 1.0f) {
  bothWayFactors.max_load_factor(1.0f);
  oneWayFactors.max_load_factor(1.0f);
}

ViaPointEntry SRouteSolverInput::worldCentreEntry() {
  ViaPointEntry entry;
  entry.mercatorX = kWorldCentre;
  entry.mercatorY = kWorldCentre;
  return entry;
}

void SRouteSolverInput::reset() {
  const ViaPointEntry keptLegStart = legStart;
  const ViaPointEntry keptLegDestination = legDestination;
  const int32_t keptTrackIndex = trackIndex;
  const std::size_t weightCount = energyWeights.size();
  const std::size_t normalisedCount = normalisedEnergyWeights.size();

  *this = SRouteSolverInput();
  routeProfile.reset();
  energyWeights.assign(weightCount, 1.0f);
  normalisedEnergyWeights.assign(normalisedCount, 1.0f);
  legStart = keptLegStart;
  legDestination = keptLegDestination;
  trackIndex = keptTrackIndex;
}

bool selectRoutingProfile(SRouteSolverInput& input, int32_t transport, int32_t unit) {
  input.unit = unit;
  input.transport = transport;
  SRouteProfile& profile = input.routeProfile;
  profile.profile = -1;
  if (unit == kUnitEnergy) {
    switch (transport) {
      case kTransportCar:
        profile.profile = kProfileCarShortest;
        break;
      case kTransportBike:
        profile.profile = kProfileBicycle25;
        break;
      case kTransportBike45:
        profile.profile = kProfileBicycle45;
        break;
      default:
        return false;
    }
    profile.option = kOptionEnergy;
    profile.speedKind = kSpeedKindNo;
    profile.useSlopes = true;
    return true;
  }
  static constexpr int32_t kTimeModes[] = {kRouteModeCarFastest, kRouteModeBicycleFast25,
                                           kRouteModePedestrian, kRouteModeBicycleFast45};
  static constexpr int32_t kDistanceModes[] = {kRouteModeCarShortest, kRouteModeBicycleShort25,
                                               kRouteModePedestrian, kRouteModeBicycleShort45};
  if (transport < kTransportCar || transport > kTransportBike45 ||
      (unit != kUnitTime && unit != kUnitDistance)) {
    return false;
  }
  profile.fromRouteMode(unit == kUnitTime ? kTimeModes[transport] : kDistanceModes[transport]);
  return profile.profile != -1;
}
