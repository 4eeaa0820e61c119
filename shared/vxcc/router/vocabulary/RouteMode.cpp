/*
 * Maps route modes, profiles, options and speed kinds to each other and to printable names through
 * constant tables. Modes index the mode table directly. Profile and option names start at index -1
 * and speed-kind names at 0, so nameAt shifts by the table's first index before checking bounds.
 * Each lookup returns -1 or "error!" for values outside its table.
 */
#include "shared/vxcc/router/vocabulary/RouteMode.h"

#include <iterator>

namespace {

struct ModeRow {
  const char* name;
  int32_t profile;
  int32_t option;
};

// Row position is the mode number: row 2, carEfficient, shares carFastest's profile and option and
// differs only by the speed kind that SRouteProfile derives from isCarEfficientMode.
constexpr ModeRow kModes[] = {
    {"carShortest", kProfileCarShortest, kOptionIrrelevant},
    {"carFastest", kProfileCarFastest, kOptionIrrelevant},
    {"carEfficient", kProfileCarFastest, kOptionIrrelevant},
    {"pedestrian", kProfilePedestrian, kOptionIrrelevant},
    {"bicycle(Fast25)", kProfileBicycle25, kOptionFast},
    {"bicycleShort(25)", kProfileBicycle25, kOptionShort},
    {"bicycleQuiet(25)", kProfileBicycle25, kOptionQuiet},
    {"bicycleFast45", kProfileBicycle45, kOptionFast},
    {"bicycleShort45", kProfileBicycle45, kOptionShort},
    {"bicycleQuiet45", kProfileBicycle45, kOptionQuiet},
    {"bicycleEco(25)", kProfileBicycle25, kOptionEnergy},
    {"bicycleEco45", kProfileBicycle45, kOptionEnergy},
};

constexpr const char* kUndefined = "undefined";
constexpr const char* kNoName = "error!";

// Index -1 first.
constexpr const char* kProfileNames[] = {kUndefined,   "carFastest",  "carShortest",
                                         "pedestrian", "bicycle(25)", "bicycle45"};
// Option -1 reads "undefined", 0 "irrelevant" and so on up to 4, "energy".
constexpr const char* kOptionNames[] = {kUndefined, "irrelevant", "fast",
                                        "short",    "quiet",      "energy"};
// Index 0 first.
constexpr const char* kSpeedKindNames[] = {"no", "Average", "FreeFlow"};

// The table row of a mode, or null for anything outside 0..11.
const ModeRow* modeRow(int32_t mode) {
  if (mode < 0 || mode >= static_cast<int32_t>(std::size(kModes))) {
    return nullptr;
  }
  return &kModes[mode];
}

template <std::size_t N>
const char* nameAt(const char* const (&names)[N], int32_t firstIndex, int32_t index) {
  // Widened to 64 bits so that subtracting a negative first index cannot overflow int32: profile 4
  // with first index -1 reads entry 5, "bicycle45".
  const int64_t at = static_cast<int64_t>(index) - firstIndex;
  return at >= 0 && at < static_cast<int64_t>(N) ? names[at] : kNoName;
}

}  // namespace

int32_t routeProfileOfRouteMode(int32_t mode) {
  const ModeRow* row = modeRow(mode);
  return row != nullptr ? row->profile : -1;
}

int32_t routeOptionOfRouteMode(int32_t mode) {
  const ModeRow* row = modeRow(mode);
  return row != nullptr ? row->option : -1;
}

bool isCarEfficientMode(int32_t mode) {
  return mode == kRouteModeCarEfficient;
}

bool isCarFastestProfile(int32_t profile) {
  return profile == kProfileCarFastest;
}

bool isCarProfile(int32_t profile) {
  return profile == kProfileCarFastest || profile == kProfileCarShortest;
}

bool isPedestrianProfile(int32_t profile) {
  return profile == kProfilePedestrian;
}

bool isBicycleProfile(int32_t profile) {
  return profile == kProfileBicycle25 || profile == kProfileBicycle45;
}

const char* getRouteModeName(int32_t mode) {
  // -1 is checked before the table because it has no row there; other negative modes give
  // "error!".
  if (mode == -1) {
    return kUndefined;
  }
  const ModeRow* row = modeRow(mode);
  return row != nullptr ? row->name : kNoName;
}

const char* getRouteProfileName(int32_t profile) {
  return nameAt(kProfileNames, -1, profile);
}

const char* getRouteOptionName(int32_t option) {
  return nameAt(kOptionNames, -1, option);
}

const char* getSpeedKindName(int32_t speedKind) {
  return nameAt(kSpeedKindNames, 0, speedKind);
}
