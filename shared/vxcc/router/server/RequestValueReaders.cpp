/*
 * Parses single request values with std::from_chars and requires the whole text to be consumed,
 * then maps each outcome to an api code. The coordinate readers split on the first comma and
 * range-check before writing, so their outputs change only on success. The per-key readers look
 * the key up and report its presence separately. They treat an absent key as success.
 */
#include "shared/vxcc/router/server/RequestValueReaders.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <type_traits>

#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/server/RequestApiCode.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

constexpr double kMaxLatitude = 85.0512287798066;
constexpr double kMinLongitude = -180.0001;
constexpr double kMaxLongitude = 360.0001;
// 2^25 - 1 = 33554431, the largest coordinate accepted on each axis.
constexpr uint32_t kMaxMercator = (1u << 25) - 1;

template <typename Number>
bool readWholeNumber(std::string_view text, Number& value) {
  // Parsing goes into a local, so a failed read leaves the caller's value untouched.
  Number read{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, read);
  // An integer beyond the type gives errc::result_out_of_range. Trailing text such as "12a" leaves
  // stop before end.
  if (error != std::errc() || stop != end) {
    return false;
  }
  if constexpr (std::is_floating_point_v<Number>) {
    // from_chars accepts "inf" and "nan" for floating types, so those are refused here.
    if (!std::isfinite(read)) {
      return false;
    }
  }
  value = read;
  return true;
}

// The two numbers of "first,second".
template <typename Number>
bool readNumberPair(std::string_view text, Number& first, Number& second) {
  // Only the first comma splits the text, so "1,2,3" fails because "2,3" is not a whole number.
  const std::size_t comma = text.find(',');
  return comma != std::string_view::npos && readWholeNumber(text.substr(0, comma), first) &&
         readWholeNumber(text.substr(comma + 1), second);
}

// The key's value, or null when the key is absent.
const std::string* valueOf(const RequestParameters& parameters, std::string_view key) {
  // A std::string is built because the map's find takes its own key type.
  const auto found = parameters.find(std::string(key));
  return found == parameters.end() ? nullptr : &found->second;
}

template <typename Number>
int32_t readNumberParameter(const RequestParameters& parameters, std::string_view key,
                            Number& value, bool& present) {
  const std::string* text = valueOf(parameters, key);
  present = text != nullptr;
  // An absent key succeeds and leaves the value as it was. A present but malformed value returns
  // 611, also with the value unchanged.
  if (!present || readWholeNumber(std::string_view(*text), value)) {
    return kApiCodeSuccess;
  }
  return kApiCodeInvalidValue;
}

}  // namespace

int32_t readGeoCoordinate(std::string_view text, float& longitude, float& latitude,
                          int32_t rangeErrorCode) {
  double readLatitude = 0.0;
  double readLongitude = 0.0;
  if (!readNumberPair(text, readLatitude, readLongitude)) {
    return kApiCodeInvalidValue;
  }
  // The check runs on the doubles, before they are narrowed to float.
  if (readLatitude < -kMaxLatitude || readLatitude > kMaxLatitude ||
      readLongitude < kMinLongitude || readLongitude > kMaxLongitude) {
    return rangeErrorCode;
  }
  longitude = static_cast<float>(readLongitude);
  latitude = static_cast<float>(readLatitude);
  return kApiCodeSuccess;
}

std::array<int32_t, 2> mercatorOfRequestCoordinate(float longitude, float latitude) {
  // For example, a longitude of 350 becomes -10, while 180 itself is kept.
  return inputMercatorOf(longitude > 180.0f ? longitude - 360.0f : longitude, latitude);
}

int32_t readMercatorCoordinate(std::string_view text, int32_t& x, int32_t& y,
                               int32_t rangeErrorCode) {
  int32_t readX = 0;
  int32_t readY = 0;
  if (!readNumberPair(text, readX, readY)) {
    return kApiCodeInvalidValue;
  }
  // The unsigned cast also rejects negatives: -1 becomes 4294967295, which is above the limit.
  if (static_cast<uint32_t>(readX) > kMaxMercator || static_cast<uint32_t>(readY) > kMaxMercator) {
    return rangeErrorCode;
  }
  x = readX;
  y = readY;
  return kApiCodeSuccess;
}

int32_t readIntValue(std::string_view text, int32_t& value) {
  return readWholeNumber(text, value) ? kApiCodeSuccess : kApiCodeInvalidValue;
}

int32_t readYesNo(const RequestParameters& parameters, std::string_view key, bool& value,
                  bool& present) {
  const std::string* text = valueOf(parameters, key);
  present = text != nullptr;
  if (!present) {
    return kApiCodeSuccess;
  }
  // Matching is exact and case-sensitive, so "Yes" is malformed.
  if (*text == "yes" || *text == "1") {
    value = true;
  } else if (*text == "no" || *text == "0") {
    value = false;
  } else {
    return kApiCodeInvalidValue;
  }
  return kApiCodeSuccess;
}

int32_t readFloatParameter(const RequestParameters& parameters, std::string_view key, float& value,
                           bool& present) {
  return readNumberParameter(parameters, key, value, present);
}

int32_t readIntParameter(const RequestParameters& parameters, std::string_view key, int32_t& value,
                         bool& present) {
  return readNumberParameter(parameters, key, value, present);
}

int32_t readUInt64Parameter(const RequestParameters& parameters, std::string_view key,
                            uint64_t& value, bool& present) {
  return readNumberParameter(parameters, key, value, present);
}
