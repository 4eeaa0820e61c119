#pragma once

#include <cstdint>

#include "shared/vxcc/router/server/CRouteServerRequest.h"

// The dialect a request is written in: the engine's own without "apiMode"; otherwise its
// value in any case, "ts" the own and "inrix" the Inrix dialect. Null for any other value.
const CRouteServerRequest* selectRequestDialect(const RequestParameters& parameters);

// A route request read by its dialect; 611 when it names none.
int32_t parseServerRouteRequest(const RequestParameters& parameters, SRouteServerInput& input,
                                uint32_t& answerFlags);
// A reachable-area request read by its dialect; 611 when it names none.
int32_t parseServerDriveHullRequest(const RequestParameters& parameters, SRouteServerInput& input,
                                    int32_t& answerForm);
