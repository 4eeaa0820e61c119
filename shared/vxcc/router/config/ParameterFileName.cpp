/*
 * Maps a route mode number to its parameter file name through a table indexed by mode. The
 * static_assert ties the table length to the last mode. Modes outside the range clear the name and
 * return eINVALID_ROUTE_MODE.
 */
#include "shared/vxcc/router/config/ParameterFileName.h"

#include <array>
#include <string_view>

#include "shared/vxcc/router/vocabulary/SRouteProfile.h"

namespace {

// Indexed by RouteMode.
constexpr std::array<std::string_view, 12> kParameterFileNames{
    "tsCarParamsShort.txt",       "tsCarParamsFast.txt",       "tsCarParamsEfficient.txt",
    "tsPedestrianParams.txt",     "tsBicycleParamsFast.txt",   "tsBicycleParamsShort.txt",
    "tsBicycleParamsQuiet.txt",   "tsBicycleParamsFast45.txt", "tsBicycleParamsShort45.txt",
    "tsBicycleParamsQuiet45.txt", "tsBicycleParamsEco.txt",    "tsBicycleParamsEco45.txt",
};
static_assert(kRouteModeBicycleEco45 + 1 == kParameterFileNames.size());

}  // namespace

RouteStatus getParameterFileName(int32_t mode, std::string& name) {
  if (mode < kRouteModeCarShortest || mode > kRouteModeBicycleEco45) {
    name.clear();
    return eINVALID_ROUTE_MODE;
  }
  // For example, mode 1 gives "tsCarParamsFast.txt".
  name = kParameterFileNames[static_cast<std::size_t>(mode)];
  return eSUCCESS;
}
