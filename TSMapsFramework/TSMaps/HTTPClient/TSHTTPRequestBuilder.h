#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "TSMapsFramework/TSMaps/HTTPClient/TSRequestData.h"
#include "platform/http/HttpRequest.h"
#include "platform/plist/PlistValue.h"

// Turns request data into requests of the kit's search services, and makes the
// addresses of the search proxy and of the Roamwell entity search.
class TSHTTPRequestBuilder {
 public:
  static constexpr std::chrono::seconds kTimeout{15};

  // The request for the method and address with the data's query, headers and, for POST,
  // body. None, with an error line in the kit's log, for an empty method or an address
  // that is not an absolute "http" or "https" address.
  static std::optional<platform::HttpRequest> requestWithMethod(const std::string& method,
                                                                const std::string& urlString,
                                                                const TSRequestData& requestData);
  // None when the values cannot be written in that form.
  static std::optional<std::string> jsonStringFromParameters(
      const platform::PlistDictionary& parameters);
  static std::optional<std::string> propertyListStringFromParameters(
      const platform::PlistDictionary& parameters);
  // "k=v&k=v" of the texts and numbers among the values, keys and values percent-encoded.
  static std::string queryStringFromParameters(const platform::PlistDictionary& parameters);

  // ---- The search proxy's addresses.
  // "<proxy base>/gls/search/json/1.0/<locale>/<key>".
  static std::string glsSearchURLUsingLocaleCode(const std::string& localeCode,
                                                 const std::string& apiKey);
  // "<proxy base>/geocom/oneline/json/1.0/<locale>/<key>".
  static std::string geocomURLUsingLocaleCode(const std::string& localeCode,
                                              const std::string& apiKey);
  static std::string urlForComponent(const std::string& component, const std::string& method,
                                     const std::string& localeCode, const std::string& apiKey);
  // "1.0" for every component.
  static std::string versionForComponent(const std::string& component);

  // ---- The Roamwell entity search.
  // "<entity base>/v4/search/json".
  static std::string roamwellEntitySearchURL();
  static std::string roamwellEntitySignatureUsingApiKey(const std::string& apiKey,
                                                        const std::string& apiSecret);
  // "key:t:MD5(key:t:secret)" with t the current time in whole seconds since 1970.
  static std::string composeSignatureApiKey(const std::string& apiKey,
                                            const std::string& apiSecret);
};
