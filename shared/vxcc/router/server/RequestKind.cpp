#include "shared/vxcc/router/server/RequestKind.h"

#include <array>

namespace {

struct ServiceName {
  std::string_view name;
  int32_t kind;
};

// Searched in this order, so a path naming two services is the earlier one's.
constexpr std::array<ServiceName, 5> kServiceNames{{
    {"calcroute", RequestKind::kRoute},
    {"echo", RequestKind::kEcho},
    {"mapPoint", RequestKind::kMapPoint},
    {"osmPlus", RequestKind::kOsmPlus},
    {"DriveHull", RequestKind::kDriveHull},
}};

}  // namespace

int32_t requestKindOfPath(std::string_view path) {
  for (const ServiceName& service : kServiceNames) {
    if (path.find(service.name) != std::string_view::npos) {
      return service.kind;
    }
  }
  return RequestKind::kUnknown;
}
