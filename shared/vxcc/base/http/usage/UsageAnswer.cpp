/*
 * Parses a usage report answer with JsonCpp and confirms it only when the status object carries
 * apiCode 600 and httpCode 200 as integers.
 */
#include "shared/vxcc/base/http/usage/UsageAnswer.h"

#include <json/json.h>

#include <memory>

namespace {

constexpr int kConfirmedApiCode = 600;
constexpr int kConfirmedHttpCode = 200;

// isInt is tested before asInt, so strings, booleans and out-of-range numbers count as a mismatch
// instead of being converted.
bool isCode(const Json::Value& value, int code) {
  return value.isIntegral() && value.isInt() && value.asInt() == code;
}

}  // namespace

bool usageAnswerConfirms(const char* bytes, std::size_t length) {
  if (bytes == nullptr || length == 0) {
    return false;
  }
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  try {
    // Begin and end pointers are passed, so the bytes need no terminating NUL.
    if (!reader->parse(bytes, bytes + length, &root, &errors)) {
      return false;
    }
  } catch (const std::exception&) {
    // Nesting past the reader's depth limit is reported by an exception.
    return false;
  }
  if (!root.isObject()) {
    return false;
  }
  // Indexing a missing member yields a null value, which fails the isObject test.
  const Json::Value& status = root["status"];
  return status.isObject() && isCode(status["apiCode"], kConfirmedApiCode) &&
         isCode(status["httpCode"], kConfirmedHttpCode);
}
