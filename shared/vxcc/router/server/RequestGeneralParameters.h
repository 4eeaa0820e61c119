#pragma once

#include <cstdint>

#include "shared/vxcc/router/server/RequestQuery.h"
#include "shared/vxcc/router/server/SRouteServerInput.h"

// The keys every request may carry: "locale_code" (the input's language) and "format"
// (its answer format), both lower-cased, and "debug" ("yes" or "1" asks the answer for
// RouteAnswerFlags::kDebug). 600, or 611 for a "debug" value other than the flag words.
int32_t readGeneralParameters(const RequestParameters& parameters, SRouteServerInput& input,
                              uint32_t& answerFlags);
