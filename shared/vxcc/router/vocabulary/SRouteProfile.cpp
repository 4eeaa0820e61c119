#include "shared/vxcc/router/vocabulary/SRouteProfile.h"

namespace {

struct ModeRow {
  int32_t profile;
  int32_t option;
};

constexpr ModeRow kModeTable[] = {
    {kProfileCarShortest, kOptionIrrelevant}, {kProfileCarFastest, kOptionIrrelevant},
    {kProfileCarFastest, kOptionIrrelevant},  {kProfilePedestrian, kOptionIrrelevant},
    {kProfileBicycle25, kOptionFast},         {kProfileBicycle25, kOptionShort},
    {kProfileBicycle25, kOptionQuiet},        {kProfileBicycle45, kOptionFast},
    {kProfileBicycle45, kOptionShort},        {kProfileBicycle45, kOptionQuiet},
    {kProfileBicycle25, kOptionEnergy},       {kProfileBicycle45, kOptionEnergy},
};

int32_t bicycleMode(int32_t option, int32_t fast, int32_t shortMode, int32_t quiet, int32_t eco) {
  switch (option) {
    case kOptionFast:
      return fast;
    case kOptionShort:
      return shortMode;
    case kOptionQuiet:
      return quiet;
    case kOptionEnergy:
      return eco;
    default:
      return -1;
  }
}

}  // namespace

void SRouteProfile::reset() {
  *this = SRouteProfile{.option = kOptionFast};
}

void SRouteProfile::fromRouteMode(int32_t mode) {
  if (mode < 0 || mode > kRouteModeBicycleEco45) {
    profile = -1;
    option = -1;
    speedKind = kSpeedKindNo;
    return;
  }
  profile = kModeTable[mode].profile;
  option = kModeTable[mode].option;
  speedKind = mode == kRouteModeCarEfficient ? kSpeedKindAverage : kSpeedKindNo;
}

int32_t SRouteProfile::toRouteMode() const {
  switch (profile) {
    case kProfileCarFastest:
      if (speedKind == kSpeedKindAverage) {
        return kRouteModeCarEfficient;
      }
      return speedKind == kSpeedKindNo ? kRouteModeCarFastest : -1;
    case kProfileCarShortest:
      return kRouteModeCarShortest;
    case kProfilePedestrian:
      return kRouteModePedestrian;
    case kProfileBicycle25:
      return bicycleMode(option, kRouteModeBicycleFast25, kRouteModeBicycleShort25,
                         kRouteModeBicycleQuiet25, kRouteModeBicycleEco25);
    case kProfileBicycle45:
      return bicycleMode(option, kRouteModeBicycleFast45, kRouteModeBicycleShort45,
                         kRouteModeBicycleQuiet45, kRouteModeBicycleEco45);
    default:
      return -1;
  }
}
