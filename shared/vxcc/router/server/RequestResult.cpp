/*
 * Fills a request's outcome in one of two ways. A finished route status is chained through result
 * class and api code to HTTP status, and a parse failure code is stored directly.
 */
#include "shared/vxcc/router/server/RequestResult.h"

#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"

RequestResult::RequestResult()
    : apiCode(kApiCodeSuccess), httpCode(apiCodeToHttpCode(kApiCodeSuccess)) {}

void RequestResult::setFromStatus(int32_t routeStatus) {
  resultClass = routeStatusToResultClass(routeStatus);
  apiCode = resultClassToApiCode(resultClass);
  httpCode = apiCodeToHttpCode(apiCode);
}

void RequestResult::setFromParseFailure(int32_t code) {
  resultClass = -1;
  apiCode = code;
  httpCode = apiCodeToHttpCode(code);
}
