#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "shared/vxcc/positioning/tracker/PoiTrackerRecords.h"
#include "shared/vxcc/positioning/tracker/PoiWarningRulesFile.h"

// How the tracker decides when the nearest place of a type is due an audio warning.

inline constexpr const char* kGenericCountryKey = "GENERIC";

// The rule a type warns by when the warning rules hold neither its country's line nor a
// generic one.
PoiWarningRule builtInGenericWarningRule();

// The warning rules key of a road's country index: the country's code for 1 to 247,
// "GENERIC" for any other index.
std::string warningCountryKey(int32_t countryIndex);

// The type's warning rule for a road of the country index: its country's, else its generic
// one, which the built-in generic rule becomes when missing.
const PoiWarningRule& warningRuleFor(PoiWarningRules& rules, int32_t type, int32_t countryIndex);

// One distance drawn from [minimum, maximum): equal bounds give the minimum, and bounds
// given the wrong way round are swapped.
int32_t drawWarningDistance(int32_t minimum, int32_t maximum, std::mt19937& random);

// One distance drawn from each full pair of minimum and maximum; an odd last value is
// ignored.
std::vector<int32_t> drawWarningDistances(const std::vector<int32_t>& pairs, std::mt19937& random);

// The warning distance due when the nearest place is `distance` metres along the road:
// the first of `warningDistances` (for a place that was already the nearest, only those
// below `lastWarnedDistance`) within 30 m of the distance less 50 m, so that a warning
// distance w fires between w + 20 and w + 80 m. Nothing when none is due.
std::optional<int32_t> dueWarningDistance(int32_t distance,
                                          const std::vector<int32_t>& warningDistances,
                                          bool newNearest, int32_t lastWarnedDistance);
