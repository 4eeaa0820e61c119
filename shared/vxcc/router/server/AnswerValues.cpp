/*
 * Converts jsoncpp values to typed fields without throwing: type checks run first, then integers
 * are widened to int64 and range-checked against the field, and reals are checked for finiteness
 * and float range before narrowing. answerMember returns the shared null value for anything
 * absent.
 */
#include "shared/vxcc/router/server/AnswerValues.h"

#include <cmath>
#include <limits>

namespace {

// The integer a value holds, in 64 bits wide enough for every integer jsoncpp parses
// except unsigned ones above the signed range, which fit no 32-bit field anyway.
bool integerOf(const Json::Value& value, int64_t& integer) {
  // Only exact integer types and booleans count; a real such as 3.0 is refused even when whole.
  switch (value.type()) {
    case Json::intValue:
      integer = value.asInt64();
      return true;
    case Json::uintValue:
      // An unsigned value above the int64 maximum, e.g. 2^63, cannot be widened and is refused.
      if (value.asUInt64() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return false;
      integer = static_cast<int64_t>(value.asUInt64());
      return true;
    case Json::booleanValue:
      integer = value.asBool() ? 1 : 0;
      return true;
    default:
      return false;
  }
}

template <typename Field>
bool fits(int64_t integer) {
  // Checks against the field's own limits, so -1 fails for uint32_t and 40000 for int16_t.
  return integer >= std::numeric_limits<Field>::min() &&
         integer <= std::numeric_limits<Field>::max();
}

template <typename Field>
bool readInteger(const Json::Value& value, Field& field) {
  int64_t integer = 0;
  if (!integerOf(value, integer) || !fits<Field>(integer))
    return false;
  field = static_cast<Field>(integer);
  return true;
}

bool readFloat(const Json::Value& value, float& field) {
  const double number = value.asDouble();
  // Rejects NaN, infinities and magnitudes such as 1e39 that would not survive narrowing to float.
  if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
    return false;
  field = static_cast<float>(number);
  return true;
}

}  // namespace

const Json::Value& answerMember(const Json::Value& object, const char* key) {
  if (!object.isObject())
    return Json::Value::nullSingleton();
  const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
  // A missing member yields the shared null, which is no object, so nested lookups chain into
  // null.
  return member != nullptr ? *member : Json::Value::nullSingleton();
}

bool isNonEmptyArray(const Json::Value& value) {
  return value.type() == Json::arrayValue && value.size() > 0;
}

bool isAnswerInt(const Json::Value& value) {
  return value.type() == Json::intValue;
}

bool isAnswerIntegral(const Json::Value& value) {
  return value.type() == Json::intValue || value.type() == Json::uintValue ||
         value.type() == Json::booleanValue;
}

bool isAnswerNumeric(const Json::Value& value) {
  return isAnswerIntegral(value) || value.type() == Json::realValue;
}

bool readAnswerInt(const Json::Value& value, int32_t& field) {
  return isAnswerInt(value) && readInteger(value, field);
}

bool readAnswerInt(const Json::Value& value, int16_t& field) {
  return isAnswerInt(value) && readInteger(value, field);
}

bool readAnswerInt(const Json::Value& value, uint32_t& field) {
  return isAnswerInt(value) && readInteger(value, field);
}

bool readAnswerIntegral(const Json::Value& value, int32_t& field) {
  return readInteger(value, field);
}

bool readAnswerIntegral(const Json::Value& value, uint32_t& field) {
  return readInteger(value, field);
}

bool readAnswerReal(const Json::Value& value, float& field) {
  return value.type() == Json::realValue && readFloat(value, field);
}

bool readAnswerNumeric(const Json::Value& value, float& field) {
  return isAnswerNumeric(value) && readFloat(value, field);
}

bool readAnswerTruncated(const Json::Value& value, int32_t& field) {
  // Non-reals take the integer path, so unsigned integers and booleans are accepted here too.
  if (value.type() != Json::realValue)
    return readInteger(value, field);
  const double whole = std::trunc(value.asDouble());
  // Written negated so a NaN, for which both comparisons are false, is refused; 2147483647.9
  // truncates to 2147483647 and fits.
  if (!(whole >= std::numeric_limits<int32_t>::min() &&
        whole <= std::numeric_limits<int32_t>::max()))
    return false;
  field = static_cast<int32_t>(whole);
  return true;
}
