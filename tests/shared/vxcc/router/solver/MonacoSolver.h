#pragma once

// Route solvers over the compiled Monaco (the monaco_maps build under YPK_DATA_DIR) with the
// kit bundle's routing files, loading tiles as the searches go like the route manager's.
// The routing map is one per process: an executable that uses this is Monaco's.
//
// Users define YPK_BUILT_ROUTING (the bundle's routing folder).

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/state/VXInitParameters.h"

namespace monaco_solver {

// Longitude and latitude of a place.
struct Place {
  double longitude = 0.0;
  double latitude = 0.0;

  std::array<int32_t, 2> mercator() const {
    const vec2<double> at = gpsToMercator(longitude, latitude);
    return {static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)};
  }
};

// Port Hercule, on the quay road.
inline constexpr Place kHarbour{7.4215, 43.7338};
// La Turbie, on the heights above Monaco.
inline constexpr Place kLaTurbie{7.4003, 43.7448};

class Monaco {
 public:
  Monaco() {
    const char* dataDir = std::getenv("YPK_DATA_DIR");
    VXInitParameters parameters;
    parameters.dataPaths[0] = std::string(dataDir == nullptr ? "" : dataDir) + "/maps";
    access = std::make_unique<MapAccess>(parameters, 102400, registry_);
    router.routingConfigPath = YPK_BUILT_ROUTING;
  }

  // A solver as the route manager makes it (no owner given here), without live traffic.
  std::unique_ptr<RouteSolver> makeSolver(CRouteClient* owner = nullptr) {
    return std::make_unique<RouteSolver>(access.get(), owner, 0, true, router, false);
  }

 private:
  MapVersionRegistry registry_;

 public:
  std::unique_ptr<MapAccess> access;
  VxRouterInitParameters router;
};

// The Monaco of this process.
inline Monaco& monaco() {
  static Monaco instance;
  return instance;
}

}  // namespace monaco_solver
