#pragma once

#include <cstdint>

// Api codes the route management gives routes besides those of the result classes.
inline constexpr int32_t kApiCodeSuccess = 600;
inline constexpr int32_t kApiCodeCanceled = 901;
// Identical with its reference or too similar to another route.
inline constexpr int32_t kApiCodeIdentical = 907;
inline constexpr int32_t kApiCodeAppOffline = 909;
inline constexpr int32_t kApiCodeInternetOff = 910;

// The api code of a route result class (see routeStatusToResultClass); 690 for any value
// outside 0..9.
int32_t resultClassToApiCode(int32_t resultClass);
// The HTTP status a route answer computed on board is sent with: success and route
// failures are answers (200), bad requests 400, an unknown path 404, a wrong method 405,
// everything else 500.
int32_t apiCodeToHttpCode(int32_t apiCode);
