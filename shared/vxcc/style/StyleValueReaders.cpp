/*
 * Typed readers that turn one jsoncpp value into a C++ field, built on two private checks.
 * readInRange admits only values jsoncpp typed as intValue and within the given bounds.
 * readDoubleAsFloat admits only finite doubles that a float can hold. Each public reader writes
 * its target only after every check has passed, so on false the field keeps its prior value.
 * readFloat and readIntOrTruncatedReal try the integer path first and fall back to the real path.
 */
#include "shared/vxcc/style/StyleValueReaders.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace StyleValue {

namespace {

bool readInRange(const Json::Value& value, int64_t low, int64_t high, int64_t& out) {
  // Only intValue counts: a uintValue, a real such as 2.0, a string or a bool is refused before
  // any range test.
  if (value.type() != Json::intValue) {
    return false;
  }
  const Json::Value::LargestInt number = value.asLargestInt();
  if (number < low || number > high) {
    return false;
  }
  out = number;
  return true;
}

bool readDoubleAsFloat(double number, float& out) {
  // Magnitudes above FLT_MAX are refused rather than cast, so 1e39 fails instead of becoming
  // infinity; NaN and the infinities fail too.
  if (!std::isfinite(number) || std::fabs(number) > FLT_MAX) {
    return false;
  }
  out = static_cast<float>(number);
  return true;
}

}  // namespace

bool readInt(const Json::Value& value, int32_t& out) {
  int64_t number = 0;
  if (!readInRange(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                   number)) {
    return false;
  }
  out = static_cast<int32_t>(number);
  return true;
}

bool readUInt(const Json::Value& value, uint32_t& out) {
  int64_t number = 0;
  // The upper bound is the int32 maximum, not the uint32 one, so 2147483648 and -1 both fail.
  if (!readInRange(value, 0, std::numeric_limits<int32_t>::max(), number)) {
    return false;
  }
  out = static_cast<uint32_t>(number);
  return true;
}

bool readU16(const Json::Value& value, uint16_t& out) {
  int64_t number = 0;
  if (!readInRange(value, 0, std::numeric_limits<uint16_t>::max(), number)) {
    return false;
  }
  out = static_cast<uint16_t>(number);
  return true;
}

bool readI16(const Json::Value& value, int16_t& out) {
  int64_t number = 0;
  if (!readInRange(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(),
                   number)) {
    return false;
  }
  out = static_cast<int16_t>(number);
  return true;
}

bool readFloat(const Json::Value& value, float& out) {
  int32_t number = 0;
  // 7 becomes 7.0f here; 7.5 fails this integer read and goes to readReal.
  if (readInt(value, number)) {
    out = static_cast<float>(number);
    return true;
  }
  return readReal(value, out);
}

bool readReal(const Json::Value& value, float& out) {
  return value.type() == Json::realValue && readDoubleAsFloat(value.asDouble(), out);
}

bool readIntOrTruncatedReal(const Json::Value& value, int32_t& out) {
  if (readInt(value, out)) {
    return true;
  }
  if (value.type() != Json::realValue) {
    return false;
  }
  // Truncation runs before the range test, so 2.9 gives 2, -2.9 gives -2, and 3e9 fails. An
  // intValue outside int32 has already failed readInt and is not a real, so it fails too.
  const double number = std::trunc(value.asDouble());
  if (!std::isfinite(number) || number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  out = static_cast<int32_t>(number);
  return true;
}

bool readString(const Json::Value& value, std::string& out) {
  if (value.type() != Json::stringValue) {
    return false;
  }
  out = value.asString();
  return true;
}

bool readBool(const Json::Value& value, bool& out) {
  if (value.type() != Json::booleanValue) {
    return false;
  }
  out = value.asBool();
  return true;
}

}  // namespace StyleValue
