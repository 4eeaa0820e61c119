/*
 * Converts a route profile between the numeric route mode, the request's flags and a packed 32-bit
 * code. fromRouteRequest goes through fromRouteModeAndFlags, which sets the mode fields and then
 * copies the flags. encodeProfileCode packs profile, option and speed kind in three bits each and
 * the flags from bit 9 on. decodeProfileCode unpacks that same layout, so the two must change
 * together.
 */
#include "shared/vxcc/router/vocabulary/SRouteProfile.h"

#include <iterator>

#include "shared/vxcc/router/vocabulary/VXRouteRequest.h"

namespace {

// The irrelevant option and unknown options have no bicycle mode and give -1.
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

// Profile, option and speed kind take three bits each.
constexpr uint32_t kFieldMask = 7;
constexpr int32_t kLargestOption = 7;
constexpr int kOptionShift = 3;
constexpr int kSpeedKindShift = 6;
constexpr int kFirstFlagBit = 9;
// Outside the code's own values: they decode to no known profile or speed kind.
constexpr uint32_t kNoField = 7;
constexpr int32_t kNoProfile = 6;
constexpr int32_t kNoSpeedKind = 3;

// Profile number by its code, and back; the code swaps pedestrian and bicycle(25).
constexpr int32_t kProfileOfCode[] = {kProfileCarFastest, kProfileCarShortest, kProfileBicycle25,
                                      kProfilePedestrian, kProfileBicycle45};
// The inverse of kProfileOfCode: profile 2 (pedestrian) encodes as 3, and profile 3 (bicycle(25))
// as 2.
constexpr uint32_t kCodeOfProfile[] = {0, 1, 3, 2, 4};

// The flags in the order of their bits from the first flag bit on.
constexpr bool SRouteProfile::*kCodeFlags[] = {
    &SRouteProfile::avoidTollRoads,   &SRouteProfile::avoidHighways,
    &SRouteProfile::avoidFerryLines,  &SRouteProfile::useLiveTraffic,
    &SRouteProfile::useSlopes,        &SRouteProfile::useLiveTrafficETA,
    &SRouteProfile::avoidBicycleWalk, &SRouteProfile::avoidBicycleCarry,
    &SRouteProfile::useIncidents,
};

// Negative or too-large values encode as 7; an option of -1, for example, sets bits 3 to 5.
uint32_t fieldOrNone(int32_t value, int32_t largest) {
  return value >= 0 && value <= largest ? static_cast<uint32_t>(value) : kNoField;
}

}  // namespace

// Resets every field to its in-class default, except the option, which becomes fast.
void SRouteProfile::reset() {
  *this = SRouteProfile{.option = kOptionFast};
}

void SRouteProfile::fromRouteMode(int32_t mode) {
  profile = routeProfileOfRouteMode(mode);
  option = routeOptionOfRouteMode(mode);
  // Only carEfficient gets measured average speeds; an invalid mode leaves profile and option at
  // -1.
  speedKind = isCarEfficientMode(mode) ? kSpeedKindAverage : kSpeedKindNo;
}

void SRouteProfile::fromRouteModeAndFlags(int32_t mode, const VXRouteFlags& flags) {
  fromRouteMode(mode);
  avoidTollRoads = flags.avoidTollRoads;
  avoidHighways = flags.avoidHighways;
  avoidFerryLines = flags.avoidFerryLines;
  useLiveTraffic = flags.useLiveTraffic;
  useSlopes = flags.useSlopes;
  useLiveTrafficETA = flags.useLiveTrafficETA;
  avoidBicycleWalk = flags.avoidBicycleWalk;
  avoidBicycleCarry = flags.avoidBicycleCarry;
  // useIncidents is not taken from the request flags and is always cleared here.
  useIncidents = false;
}

void SRouteProfile::fromRouteRequest(const VXRouteRequest& request) {
  fromRouteModeAndFlags(request.routeMode, request.options.routeFlags);
}

int32_t SRouteProfile::toRouteMode() const {
  switch (profile) {
    case kProfileCarFastest:
      if (speedKind == kSpeedKindAverage) {
        return kRouteModeCarEfficient;
      }
      // A free-flow or unknown speed kind has no car-fastest mode, so -1.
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

uint32_t SRouteProfile::encodeProfileCode() const {
  const bool knownProfile =
      profile >= 0 && profile < static_cast<int32_t>(std::size(kCodeOfProfile));
  // For example, carShortest (1) with option 0 and speed kind 0 encodes as 1; adding
  // avoidTollRoads sets bit 9, giving 513.
  uint32_t code = knownProfile ? kCodeOfProfile[profile] : kNoField;
  code |= fieldOrNone(option, kLargestOption) << kOptionShift;
  code |= fieldOrNone(speedKind, kSpeedKindFreeFlow) << kSpeedKindShift;
  for (std::size_t i = 0; i < std::size(kCodeFlags); ++i) {
    if (this->*kCodeFlags[i]) {
      code |= 1u << (kFirstFlagBit + i);
    }
  }
  return code;
}

void SRouteProfile::decodeProfileCode(uint32_t code) {
  const uint32_t profileCode = code & kFieldMask;
  // Profile codes 5 to 7 decode to 6, a number no profile has, so toRouteMode returns -1 for them.
  profile = profileCode < std::size(kProfileOfCode) ? kProfileOfCode[profileCode] : kNoProfile;
  option = static_cast<int32_t>((code >> kOptionShift) & kFieldMask);
  const auto kind = static_cast<int32_t>((code >> kSpeedKindShift) & kFieldMask);
  // Speed-kind values 3 to 7 decode to 3, while the option is taken unchecked, so an encoded 7
  // stays 7.
  speedKind = kind <= kSpeedKindFreeFlow ? kind : kNoSpeedKind;
  for (std::size_t i = 0; i < std::size(kCodeFlags); ++i) {
    this->*kCodeFlags[i] = ((code >> (kFirstFlagBit + i)) & 1u) != 0;
  }
}
