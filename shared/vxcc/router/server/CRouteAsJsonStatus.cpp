#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/RequestResult.h"

// Writes the request's api and HTTP codes under "status"; both message fields are always empty
// strings.
void CRouteAsJson::writeStatus(const RequestResult& result, Json::Value& root) const {
  Json::Value& status = root["status"];
  status["apiCode"] = result.apiCode;
  status["apiMessage"] = "";
  status["httpCode"] = static_cast<Json::UInt>(result.httpCode);
  status["httpMessage"] = "";
}
