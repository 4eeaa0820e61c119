/*
 * Reads the keys that all request kinds share into the input and the answer flags.
 */
#include "shared/vxcc/router/server/RequestGeneralParameters.h"

#include "shared/vxcc/base/text/AsciiLower.h"
#include "shared/vxcc/router/server/RequestValueReaders.h"
#include "shared/vxcc/router/server/RouteAnswerFlags.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

int32_t readGeneralParameters(const RequestParameters& parameters, SRouteServerInput& input,
                              uint32_t& answerFlags) {
  if (const auto locale = parameters.find("locale_code"); locale != parameters.end()) {
    input.language = asciiLowered(locale->second);
  }
  if (const auto format = parameters.find("format"); format != parameters.end()) {
    input.format = asciiLowered(format->second);
  }
  bool debug = false;
  bool present = false;
  // An absent "debug" leaves debug false. A bad value returns here with the flags untouched,
  // although locale and format are already stored in the input.
  const int32_t code = readYesNo(parameters, "debug", debug, present);
  if (code != kApiCodeSuccess) {
    return code;
  }
  if (debug) {
    answerFlags |= RouteAnswerFlags::kDebug;
  }
  return kApiCodeSuccess;
}
