/*
 * Checks the result record of a route request and the defaults of the route server's input. A
 * fresh RequestResult is class 0 with API code 600 and HTTP 200. A parse failure gives class -1,
 * the refusal code itself and an HTTP code chosen by that code, and a later routing status
 * replaces all three. SRouteServerInput starts with timeout 20, the json format and no context
 * records, and reset clears the records and viaType.
 */
#include <gtest/gtest.h>

#include "shared/vxcc/router/server/RequestResult.h"
#include "shared/vxcc/router/server/SRouteServerInput.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"

namespace {

TEST(RequestResultTest, StartsAsSuccessAndFollowsStatusesAndRefusals) {
  const RequestResult fresh;
  EXPECT_EQ(fresh.resultClass, 0);
  EXPECT_EQ(fresh.apiCode, 600);
  EXPECT_EQ(fresh.httpCode, 200);
  EXPECT_FALSE(fresh.failed());

  const struct {
    int32_t code;
    int32_t httpCode;
  } refusals[] = {{610, 400}, {611, 400}, {621, 404}, {681, 200}};
  for (const auto& c : refusals) {
    RequestResult result;
    result.setFromParseFailure(c.code);
    EXPECT_EQ(result.resultClass, -1);
    EXPECT_EQ(result.apiCode, c.code);
    EXPECT_EQ(result.httpCode, c.httpCode) << c.code;
    EXPECT_TRUE(result.failed());
  }

  RequestResult routed;
  routed.setFromParseFailure(611);
  routed.setFromStatus(eSUCCESS);
  EXPECT_EQ(routed.resultClass, 0);
  EXPECT_EQ(routed.apiCode, 600);
  EXPECT_EQ(routed.httpCode, 200);

  RequestResult failedRoute;
  failedRoute.setFromStatus(eINVALID_SOURCE);
  EXPECT_TRUE(failedRoute.failed());
  // Only the range 680 to 690 is fixed for a failed route, not the exact code.
  EXPECT_GE(failedRoute.apiCode, 680);
  EXPECT_LE(failedRoute.apiCode, 690);
  EXPECT_EQ(failedRoute.httpCode, 200);
}

TEST(SRouteServerInputTest, StartsWithTheRequestDefaultsAndResetDropsReferenceRoutes) {
  SRouteServerInput input;
  EXPECT_FLOAT_EQ(input.timeout, 20.0f);
  EXPECT_EQ(input.format, "json");
  EXPECT_TRUE(input.contextRecords.empty());

  input.contextRecords.push_back(RouteReference{});
  input.viaType = 3;
  input.reset();
  EXPECT_TRUE(input.contextRecords.empty());
  EXPECT_EQ(input.viaType, 0);
}

}  // namespace
