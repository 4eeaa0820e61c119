#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TSRouteInformation;
class TSRoutingService;

// The receiver of route results. Every method is optional: a delegate overrides the ones it
// wants and answers true to respondsTo for each of them. The service asks respondsTo before
// every call and logs a missing method.
class TSRoutingDelegate {
 public:
  enum class Method {
    DidFinishRouteCalculationWithInfo,
    DidCalculateAllRoutes,
    DidFailWithErrorCode,
    DidFinishRouteRequestWithJSONResponse,
    ShouldRetryCalculatingRouteWithRouteHangingTime,
  };

  virtual ~TSRoutingDelegate() = default;

  virtual bool respondsTo(Method /*method*/) const { return false; }

  // A route was computed.
  virtual void routingServiceDidFinishRouteCalculationWithInfo(
      TSRoutingService&, const std::shared_ptr<TSRouteInformation>& /*information*/) {}
  // The engine finished every route it was asked for.
  virtual void routingServiceDidCalculateAllRoutes(TSRoutingService&) {}
  // A calculation failed or was refused, with the kit's error code.
  virtual void routingServiceDidFailWithErrorCode(TSRoutingService&, int32_t /*errorCode*/) {}
  // A server-like request was answered with this JSON text.
  virtual void routingServiceDidFinishRouteRequestWithJSONResponse(TSRoutingService&,
                                                                   const std::string& /*json*/) {}
  // An online calculation hangs; the answer says whether the engine keeps trying. Asked on
  // the engine's thread, which waits for the answer.
  virtual bool routingServiceShouldRetryCalculatingRouteWithRouteHangingTime(
      TSRoutingService&, int32_t /*hangingTime*/) {
    return false;
  }
};
