// The search proxy's addresses.

#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "TSMapsFramework/TSMaps/HTTPClient/TSHTTPRequestBuilder.h"

std::string TSHTTPRequestBuilder::glsSearchURLUsingLocaleCode(const std::string& localeCode,
                                                              const std::string& apiKey) {
  // Component "gls" with method "search".
  return urlForComponent("gls", "search", localeCode, apiKey);
}

std::string TSHTTPRequestBuilder::geocomURLUsingLocaleCode(const std::string& localeCode,
                                                           const std::string& apiKey) {
  // Component "geocom" with method "oneline".
  return urlForComponent("geocom", "oneline", localeCode, apiKey);
}

std::string TSHTTPRequestBuilder::urlForComponent(const std::string& component,
                                                  const std::string& method,
                                                  const std::string& localeCode,
                                                  const std::string& apiKey) {
  return TSServiceHosts::current().searchProxyBase() + "/" + component + "/" + method + "/json/" +
         versionForComponent(component) + "/" + localeCode + "/" + apiKey;
}

// The component is ignored.
std::string TSHTTPRequestBuilder::versionForComponent(const std::string&) {
  return "1.0";
}
