/*
 * Builds platform requests from TSRequestData. The query is appended to the address, the address
 * is checked, the headers are copied, and POST requests get a body. The body is either the
 * ready-made bodyData or bodyInfo encoded as a form, JSON or an XML property list, with a matching
 * Content-Type. The three encoders are public and also usable on their own.
 */
#include "TSMapsFramework/TSMaps/HTTPClient/TSHTTPRequestBuilder.h"

#include <strings.h>

#include <cmath>
#include <cstdio>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "platform/json/JsonValue.h"
#include "platform/plist/PlistXmlWriter.h"
#include "platform/text/PercentEncoding.h"

namespace {

// Appended to every Content-Type that addBody sets.
constexpr const char* kCharset = "utf-8";

// An absolute "http" or "https" address with a host and nothing an address cannot hold.
bool isRequestAddress(std::string_view url) {
  std::string_view rest;
  if (url.size() >= 7 && ::strncasecmp(url.data(), "http://", 7) == 0) {
    rest = url.substr(7);
  } else if (url.size() >= 8 && ::strncasecmp(url.data(), "https://", 8) == 0) {
    rest = url.substr(8);
  } else {
    return false;
  }
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') {
    return false;
  }
  // Scans the whole address, the query included, so a single space or control byte anywhere
  // rejects the request.
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) {
      return false;
    }
  }
  return true;
}

// The text of a form value; none for values a form cannot carry.
std::optional<std::string> formText(const platform::PlistValue& value) {
  if (const auto* text = value.get<std::string>()) {
    return *text;
  }
  if (const auto* integer = value.get<std::int64_t>()) {
    return std::to_string(*integer);
  }
  if (const auto* real = value.get<double>()) {
    // NaN and infinities have no form text, so their keys are left out.
    if (!std::isfinite(*real)) {
      return std::nullopt;
    }
    char buffer[32];
    // %.15g gives 3.0 as "3", 0.1 as "0.1" and 1e20 as "1e+20".
    std::snprintf(buffer, sizeof buffer, "%.15g", *real);
    return std::string(buffer);
  }
  if (const auto* flag = value.get<bool>()) {
    // Booleans are written as "1" and "0", not "true" and "false".
    return std::string(*flag ? "1" : "0");
  }
  return std::nullopt;
}

void addBody(platform::HttpRequest& request, const TSRequestData& data) {
  // A ready-made body is sent as it is, with no Content-Type added.
  if (data.bodyData()) {
    request.body = *data.bodyData();
    return;
  }
  if (!data.bodyInfo()) {
    return;
  }
  const platform::PlistDictionary& parameters = *data.bodyInfo();
  const char* type = nullptr;
  std::optional<std::string> body;
  // An unknown encoding adds neither a body nor a Content-Type.
  switch (data.bodyEncoding()) {
    case TSRequestData::kFormEncoded:
      type = "application/x-www-form-urlencoded";
      body = TSHTTPRequestBuilder::queryStringFromParameters(parameters);
      break;
    case TSRequestData::kJson:
      type = "application/json";
      body = TSHTTPRequestBuilder::jsonStringFromParameters(parameters);
      break;
    case TSRequestData::kPropertyList:
      type = "application/x-plist";
      body = TSHTTPRequestBuilder::propertyListStringFromParameters(parameters);
      break;
    default:
      return;
  }
  request.headers.emplace_back("Content-Type", std::string(type) + "; charset=" + kCharset);
  // When the JSON or plist encoding fails, the Content-Type is still sent, with an empty body.
  request.body = body.value_or(std::string());
}

}  // namespace

std::optional<platform::HttpRequest> TSHTTPRequestBuilder::requestWithMethod(
    const std::string& method, const std::string& urlString, const TSRequestData& requestData) {
  // Each rejected input logs which parameter failed and returns none instead of a request.
  if (method.empty()) {
    tsLog(TSLogLevelError, "Invalid parameter not satisfying: %s", "method");
    return std::nullopt;
  }
  if (urlString.empty()) {
    tsLog(TSLogLevelError, "Invalid parameter not satisfying: %s", "URLString");
    return std::nullopt;
  }
  std::string url = urlString;
  if (const auto query = requestData.querryString()) {
    url += "?" + *query;
  }
  if (!isRequestAddress(url)) {
    tsLog(TSLogLevelError, "Invalid parameter not satisfying: %s", "url");
    return std::nullopt;
  }
  platform::HttpRequest request;
  request.method = method;
  request.url = std::move(url);
  request.timeout = kTimeout;
  for (const auto& [name, value] : requestData.headerInfo()) {
    request.headers.emplace_back(name, value);
  }
  // The comparison is exact, so "post" gets no body.
  if (method == "POST") {
    addBody(request, requestData);
  }
  return request;
}

std::optional<std::string> TSHTTPRequestBuilder::jsonStringFromParameters(
    const platform::PlistDictionary& parameters) {
  return platform::serializeJson(platform::PlistValue(parameters));
}

std::optional<std::string> TSHTTPRequestBuilder::propertyListStringFromParameters(
    const platform::PlistDictionary& parameters) {
  return platform::writePlistXml(platform::PlistValue(parameters));
}

std::string TSHTTPRequestBuilder::queryStringFromParameters(
    const platform::PlistDictionary& parameters) {
  std::map<std::string, std::string> texts;
  for (const auto& [key, value] : parameters) {
    // Values that formText cannot carry, such as arrays, dictionaries and non-finite numbers, are
    // dropped without failing the whole string.
    if (auto text = formText(value)) {
      texts.emplace(key, std::move(*text));
    }
  }
  return platform::queryString(texts);
}
