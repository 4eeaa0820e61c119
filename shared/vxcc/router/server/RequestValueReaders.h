#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "shared/vxcc/router/server/RequestQuery.h"

// Readers of single request values. Each answers 600 when the value was read (or, for a
// key, is absent), 611 when its text is malformed, or the caller's range error code.
// A number is the whole value: nothing before or after it, no blanks; integers beyond
// their type and floats that are not finite or lie beyond the float range are malformed.

// "latitude,longitude" in degrees; the latitude within +-85.0512287798066, the longitude
// within -180.0001..360.0001 (bounds included), else rangeErrorCode.
int32_t readGeoCoordinate(std::string_view text, float& longitude, float& latitude,
                          int32_t rangeErrorCode);
// The Mercator point of a coordinate readGeoCoordinate gave. Peers send longitudes up to
// 360, which lie outside the world: above 180 a longitude is taken 360 lower.
std::array<int32_t, 2> mercatorOfRequestCoordinate(float longitude, float latitude);
// "x,y" in the Mercator world, each 0..2^25-1, else rangeErrorCode.
int32_t readMercatorCoordinate(std::string_view text, int32_t& x, int32_t& y,
                               int32_t rangeErrorCode);

// One whole signed 32-bit number.
int32_t readIntValue(std::string_view text, int32_t& value);

// "yes" or "1" true, "no" or "0" false; any other text leaves the value as it was.
int32_t readYesNo(const RequestParameters& parameters, std::string_view key, bool& value,
                  bool& present);
int32_t readFloatParameter(const RequestParameters& parameters, std::string_view key, float& value,
                           bool& present);
int32_t readIntParameter(const RequestParameters& parameters, std::string_view key, int32_t& value,
                         bool& present);
int32_t readUInt64Parameter(const RequestParameters& parameters, std::string_view key,
                            uint64_t& value, bool& present);
