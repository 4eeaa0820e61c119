/*
 * Tests the route profile record's conversions: route mode numbers to and from its profile, option
 * and speed-kind fields, the packed profile code in both directions, and filling it from a route
 * request. The expected codes show the layout: profile in bits 0–2, option in bits 3–5, speed kind
 * in bits 6–8, and the nine flags in bits 9–17, in the order of the member-pointer table below. A
 * field of -1, or one past its range such as a speed kind of 3 or an option of 8, is written as 7.
 * Decoding sets every field, which the tests check by decoding into a record already holding other
 * values.
 */
#include "shared/vxcc/router/vocabulary/SRouteProfile.h"

#include <gtest/gtest.h>

#include <iterator>

#include "shared/vxcc/router/vocabulary/VXRouteRequest.h"

namespace {

TEST(RouteProfileTest, EveryRouteModeRoundTrips) {
  // Modes 0 through 11 are the ones that map back. Setting useSlopes beforehand shows that
  // fromRouteMode leaves the flags alone.
  for (int32_t mode = 0; mode <= 11; ++mode) {
    SRouteProfile profile;
    profile.useSlopes = true;
    profile.fromRouteMode(mode);
    EXPECT_EQ(profile.toRouteMode(), mode) << mode;
    EXPECT_TRUE(profile.useSlopes);
  }
  SRouteProfile efficient;
  efficient.fromRouteMode(2);
  EXPECT_EQ(efficient.profile, 0);
  EXPECT_EQ(efficient.option, 0);
  EXPECT_EQ(efficient.speedKind, 1);
  // Mode 2 is profile 0, option 0, speed kind 1. Changing only the speed kind to 2 gives a
  // combination no mode has, so toRouteMode answers -1.
  efficient.speedKind = 2;
  EXPECT_EQ(efficient.toRouteMode(), -1);
  SRouteProfile outside;
  // Mode 12 is past the table, so profile and option become -1. reset then restores profile 0 and
  // option 1.
  outside.fromRouteMode(12);
  EXPECT_EQ(outside.profile, -1);
  EXPECT_EQ(outside.option, -1);
  EXPECT_EQ(outside.toRouteMode(), -1);
  outside.reset();
  EXPECT_EQ(outside.profile, 0);
  EXPECT_EQ(outside.option, 1);
}

// One record per mode, with every flag left at its default.
SRouteProfile profileOfMode(int32_t mode) {
  SRouteProfile profile;
  profile.fromRouteMode(mode);
  return profile;
}

TEST(RouteProfileTest, ProfileCodeOfRecords) {
  SRouteProfile defaults;
  defaults.reset();
  SRouteProfile pedestrianNoTolls = profileOfMode(3);
  pedestrianNoTolls.avoidTollRoads = true;
  SRouteProfile eco45 = profileOfMode(11);
  eco45.useSlopes = true;
  SRouteProfile everyFlag = profileOfMode(4);
  everyFlag.avoidTollRoads = everyFlag.avoidHighways = everyFlag.avoidFerryLines = true;
  everyFlag.useLiveTraffic = everyFlag.useSlopes = everyFlag.useLiveTrafficETA = true;
  everyFlag.avoidBicycleWalk = everyFlag.avoidBicycleCarry = everyFlag.useIncidents = true;
  // Mode 12 leaves profile and option at -1, and speed kind 3 is past 2, so all three fields
  // encode as 7.
  SRouteProfile outOfRange = profileOfMode(12);
  outOfRange.speedKind = 3;
  // An option of 8 does not fit three bits. It is written as 7 rather than spilling into the
  // speed-kind field, and useIncidents, the ninth flag, lands on bit 17.
  SRouteProfile wideOption = profileOfMode(1);
  wideOption.option = 8;
  wideOption.useIncidents = true;
  // Worked example: "defaults" is profile 0 and option 1, so 0 + (1 << 3) = 8. Mode 11 is profile
  // 4 and option 4, and useSlopes, the fifth flag, adds 1 << (9 + 4).
  const struct {
    const char* what;
    SRouteProfile profile;
    uint32_t code;
  } cases[] = {
      {"defaults", defaults, 8},
      {"pedestrian avoiding tolls", pedestrianNoTolls, 3 + 512},
      {"bicycle(25) fast", profileOfMode(4), 2 + (1 << 3)},
      {"car efficient", profileOfMode(2), 1 << 6},
      {"car shortest", profileOfMode(0), 1},
      {"eco 45 with slopes", eco45, 4 + (4 << 3) + (1 << 13)},
      {"every flag", everyFlag, 2 + (1 << 3) + (0x1FF << 9)},
      {"nothing in range", outOfRange, 7 + (7 << 3) + (7 << 6)},
      {"an option past three bits", wideOption, 0 + (7 << 3) + (1 << 17)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.profile.encodeProfileCode(), c.code) << c.what;
  }
}

TEST(RouteProfileTest, RecordOfProfileCodes) {
  SRouteProfile pedestrianNoTolls = profileOfMode(3);
  pedestrianNoTolls.avoidTollRoads = true;
  SRouteProfile unknownProfile;
  unknownProfile.profile = 6;
  SRouteProfile unknownSpeedKind;
  unknownSpeedKind.speedKind = 3;
  SRouteProfile highBitsIgnored;
  highBitsIgnored.option = 7;
  highBitsIgnored.useIncidents = true;
  // Code 515 is 3 + 512: profile 3 with avoidTollRoads. A profile field of 5 decodes to profile 6
  // and a speed-kind field of 4 to speed kind 3, both named "error!". Bits 18 and up are dropped,
  // while an option field of 7 stays 7.
  const struct {
    uint32_t code;
    SRouteProfile profile;
    const char* profileName;
    const char* speedKindName;
  } cases[] = {
      {515, pedestrianNoTolls, "pedestrian", "no"},
      {5, unknownProfile, "error!", "no"},
      {4 << 6, unknownSpeedKind, "carFastest", "error!"},
      {(7 << 3) | (1 << 17) | 0xFFFC0000u, highBitsIgnored, "carFastest", "no"},
  };
  for (const auto& c : cases) {
    // Decoding starts from mode 7 with avoidHighways set, so any field the code left unwritten
    // would make the comparison fail.
    SRouteProfile decoded = profileOfMode(7);
    decoded.avoidHighways = true;
    decoded.decodeProfileCode(c.code);
    EXPECT_EQ(decoded, c.profile) << c.code;
    EXPECT_STREQ(getRouteProfileName(decoded.profile), c.profileName) << c.code;
    EXPECT_STREQ(getSpeedKindName(decoded.speedKind), c.speedKindName) << c.code;
  }
}

TEST(RouteProfileTest, EveryRecordInRangeDecodesBack) {
  // Member pointers let the loop set flag i from bit i of flagBits, in the same order as the bits
  // the code packs them into.
  bool SRouteProfile::*const flags[] = {
      &SRouteProfile::avoidTollRoads,   &SRouteProfile::avoidHighways,
      &SRouteProfile::avoidFerryLines,  &SRouteProfile::useLiveTraffic,
      &SRouteProfile::useSlopes,        &SRouteProfile::useLiveTrafficETA,
      &SRouteProfile::avoidBicycleWalk, &SRouteProfile::avoidBicycleCarry,
      &SRouteProfile::useIncidents,
  };
  for (int32_t kind = 0; kind <= 4; ++kind) {
    for (int32_t option = 0; option <= 7; ++option) {
      for (int32_t speedKind = 0; speedKind <= 2; ++speedKind) {
        // 5 profiles × 8 options × 3 speed kinds × 512 flag sets gives 61 440 round trips. ASSERT
        // stops at the first mismatch instead of reporting thousands.
        for (uint32_t flagBits = 0; flagBits < (1u << std::size(flags)); ++flagBits) {
          SRouteProfile profile{.profile = kind, .option = option, .speedKind = speedKind};
          for (std::size_t i = 0; i < std::size(flags); ++i) {
            profile.*flags[i] = ((flagBits >> i) & 1u) != 0;
          }
          SRouteProfile decoded;
          decoded.decodeProfileCode(profile.encodeProfileCode());
          ASSERT_EQ(decoded, profile)
              << kind << " " << option << " " << speedKind << " " << flagBits;
        }
      }
    }
  }
}

TEST(RouteProfileTest, RequestFlagsTakeTheProfileFlagsOfTheirNames) {
  VXRouteRequest request;
  request.routeMode = 2;
  request.options.routeFlags.useSlopes = true;
  SRouteProfile profile;
  profile.useLiveTrafficETA = true;
  profile.useIncidents = true;
  // fromRouteRequest replaces every flag, so useLiveTrafficETA and useIncidents, set beforehand,
  // end false. Only useSlopes, taken from the request, stays set.
  profile.fromRouteRequest(request);
  SRouteProfile expected = profileOfMode(2);
  expected.useSlopes = true;
  EXPECT_EQ(profile, expected);

  request.routeMode = 10;
  request.options.routeFlags = {.avoidTollRoads = true,
                                .avoidHighways = false,
                                .avoidFerryLines = true,
                                .useLiveTraffic = false,
                                .useLiveTrafficETA = true,
                                .useSlopes = false,
                                .avoidBicycleWalk = true,
                                .avoidBicycleCarry = false};
  profile.fromRouteRequest(request);
  expected = profileOfMode(10);
  expected.avoidTollRoads = expected.avoidFerryLines = true;
  expected.useLiveTrafficETA = expected.avoidBicycleWalk = true;
  EXPECT_EQ(profile, expected);

  // An unmapped mode still copies the flags and leaves profile at -1.
  request.routeMode = 12;
  request.options.routeFlags = {};
  request.options.routeFlags.avoidBicycleCarry = true;
  profile.fromRouteRequest(request);
  expected = profileOfMode(12);
  expected.avoidBicycleCarry = true;
  EXPECT_EQ(profile, expected);
  EXPECT_EQ(expected.profile, -1);
}

}  // namespace
