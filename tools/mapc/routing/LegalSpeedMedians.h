#pragma once

#include <cstdint>
#include <map>

#include "tools/mapc/compile/MapCompiler.h"

namespace mapc {

// The median maxspeed in km/h (the lower middle one of an even count) of the roads of
// each type whose first point lies in the given country, for the types where at least
// three roads carry one. The country of a road is the compile's (MAPPING.md "Countries").
std::map<uint16_t, int> legalSpeedMedians(const CompileContext& context, int32_t country);

}  // namespace mapc
