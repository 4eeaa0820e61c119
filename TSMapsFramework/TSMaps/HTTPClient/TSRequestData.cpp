/*
 * Renders the stored query parameters with the platform's query-string encoder, or none when they
 * are unset.
 */
#include "TSMapsFramework/TSMaps/HTTPClient/TSRequestData.h"

#include "platform/text/PercentEncoding.h"

std::optional<std::string> TSRequestData::querryString() const {
  if (!querryStringParams_) {
    return std::nullopt;
  }
  return platform::queryString(*querryStringParams_);
}
