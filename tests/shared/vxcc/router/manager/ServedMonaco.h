#pragma once

// A scratch copy of the compiled Monaco version whose road tiles the map data stand-in serves
// (ServedMapVersion.h), with the kit bundle's routing files. The routing map is one per
// process: an executable that uses this is Monaco's.
//
// Users define YPK_BUILT_ROUTING (the bundle's routing folder).

#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/router/manager/ServedMapVersion.h"

namespace served_monaco {

// The copy is made before the map access opens it.
struct MonacoCopy {
  MonacoMapCopy copy;
};

struct ServedMonaco : MonacoCopy, served_map::ServedMapVersion {
  ServedMonaco()
      : served_map::ServedMapVersion(copy.parameters.dataPaths[0], MonacoMapCopy::kVersion) {
    router.routingConfigPath = YPK_BUILT_ROUTING;
  }

  VxRouterInitParameters router;
};

inline ServedMonaco& servedMonaco() {
  static ServedMonaco instance;
  return instance;
}

}  // namespace served_monaco
