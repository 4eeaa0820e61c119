// The Roamwell entity search's address and request signature.

#include <chrono>

#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "TSMapsFramework/TSMaps/HTTPClient/TSHTTPRequestBuilder.h"
#include "platform/clock/WallClock.h"
#include "platform/digest/Md5.h"

std::string TSHTTPRequestBuilder::roamwellEntitySearchURL() {
  // The host is read at each call, so hosts installed later take effect on the next address built.
  return TSServiceHosts::current().entityServiceBase() + "/v4/search/json";
}

std::string TSHTTPRequestBuilder::roamwellEntitySignatureUsingApiKey(const std::string& apiKey,
                                                                     const std::string& apiSecret) {
  // Same result as composeSignatureApiKey.
  return composeSignatureApiKey(apiKey, apiSecret);
}

std::string TSHTTPRequestBuilder::composeSignatureApiKey(const std::string& apiKey,
                                                         const std::string& apiSecret) {
  // duration_cast cuts off any fraction of a second.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           platform::WallClock::now().time_since_epoch())
                           .count();
  const std::string time = std::to_string(seconds);
  // The same time text is used in the visible part and inside the hash. With key "k", secret "s"
  // and time 100, the result is "k:100:" followed by md5Hex("k:100:s").
  return apiKey + ":" + time + ":" + platform::md5Hex(apiKey + ":" + time + ":" + apiSecret);
}
