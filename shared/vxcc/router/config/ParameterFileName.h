#pragma once

#include <cstdint>
#include <string>

#include "shared/vxcc/router/vocabulary/RouteStatus.h"

// The parameter file of a route mode: 0 with its name for modes 0-11, 1 with the empty
// string for any other mode.
RouteStatus getParameterFileName(int32_t mode, std::string& name);
