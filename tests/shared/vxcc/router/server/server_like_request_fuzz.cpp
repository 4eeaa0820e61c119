// Bytes as a server-like request text: split into its path and query as the engine splits
// one, then read by the request's dialect as a route and as a reachable-area request. The
// readers may refuse anything but must never throw, crash or reserve beyond what the text
// holds; nothing is computed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/RequestDialect.h"
#include "shared/vxcc/router/server/RequestGeneralParameters.h"
#include "shared/vxcc/router/server/RequestKind.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view query = text;
  if (const std::size_t mark = text.rfind('?'); mark != std::string_view::npos) {
    requestKindOfPath(text.substr(0, mark));
    query = text.substr(mark + 1);
  }
  RequestParameters parameters;
  if (parseRequestQuery(query, parameters) != kApiCodeSuccess) {
    return 0;
  }
  uint32_t answerFlags = 0;
  SRouteServerInput route;
  if (readGeneralParameters(parameters, route, answerFlags) != kApiCodeSuccess) {
    return 0;
  }
  parseServerRouteRequest(parameters, route, answerFlags);
  SRouteServerInput area;
  int32_t answerForm = CRouteAsJson::kMercatorForm;
  parseServerDriveHullRequest(parameters, area, answerForm);
  return 0;
}
